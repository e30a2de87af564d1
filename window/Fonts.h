#pragma once

#include <QFont>

class QLabel;

// Tahoma where the system has it, with Japanese characters from a family that
// has them; that family alone otherwise.
QFont FormFont();

// The join button's larger face of the application's font.
QFont JoinButtonFont();

// Labels size themselves to their text: one whose text needs more room in the
// font at hand grows to the right.
void FitLabelWidth(QLabel* label);
