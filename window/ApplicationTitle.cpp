/*
 * Makes a title from an executable name: "EDITOR.EXE" gives "Editor", and a name that starts with
 * "." gives an empty title.
 */
#include "ApplicationTitle.h"

QString ApplicationTitle(const QString& executableFileName) {
    const QString name = executableFileName.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}
