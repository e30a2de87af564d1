/*
 * Starts the window program: names the application after its executable, sets its desktop file
 * name and a multi-size window icon, then shows the main form and runs the event loop.
 */
#include "ApplicationTitle.h"
#include "MainForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // This display name later titles every message box that SystemDialogs shows.
    QApplication::setApplicationDisplayName(
        ApplicationTitle(QFileInfo(QApplication::applicationFilePath()).fileName()));
    QGuiApplication::setDesktopFileName(QStringLiteral(VORNALIS_APP_ID));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/vornalis/icons/icon-%1.png").arg(size));
    }
    QApplication::setWindowIcon(icon);

    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
