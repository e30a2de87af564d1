/*
 * Implements the system dialogs with Qt's folder, save-file and modal message-box dialogs, and
 * gives the base class a save-file choice that always answers as if cancelled.
 */
#include "WindowDialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

std::optional<QString> SystemDialogs::ChooseFolder(QWidget* parent, const QString& instruction) {
    const QString folder =
        QFileDialog::getExistingDirectory(parent, instruction, QString(), QFileDialog::ShowDirsOnly);
    // Qt returns an empty path when the user cancels, so empty becomes nothing here.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

void SystemDialogs::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent);
    // Blocks until the user presses OK or closes the box.
    box.exec();
}

void SystemDialogs::ShowError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

std::optional<QString> WindowDialogs::ChooseSaveFile(QWidget*, const QString&, const QString&) {
    return std::nullopt;
}

std::optional<QString> SystemDialogs::ChooseSaveFile(QWidget* parent, const QString& caption,
                                                     const QString& filter) {
    const QString file = QFileDialog::getSaveFileName(parent, caption, QString(), filter);
    // As with the folder dialog, an empty name means the user cancelled.
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}
