#pragma once

#include <QString>

// The application's title: the executable's file name up to its first ".", the
// first character as it is and every later one in lower case.
QString ApplicationTitle(const QString& executableFileName);
