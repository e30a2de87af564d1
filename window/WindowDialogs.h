#pragma once

#include <QString>

#include <optional>

class QWidget;

// The window's folder dialog and message boxes. Tests put their own in place so
// that nothing waits for a person.
class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;
    // The chosen folder's full path; nothing when the user cancels.
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& instruction) = 0;
    // The plain message box: no icon, one OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The error display: the error icon, one OK button.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // The file to write, chosen or typed, with the filter's files shown;
    // nothing when the user cancels. A stand-in without a file dialog answers
    // as if cancelled.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& caption,
                                                  const QString& filter);
};

// The system's folder dialog and message boxes, titled with the application's name.
class SystemDialogs final : public WindowDialogs {
public:
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& instruction) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& caption,
                                          const QString& filter) override;
};
