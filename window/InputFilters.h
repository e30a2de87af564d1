#pragma once

#include <QObject>

class QWidget;

// Typed characters other than "0" to "9" never reach a digits-only field; editing
// and cursor keys and shortcuts (paste among them) still do.
class DigitsOnlyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installed on the application while a join runs: everything the user does to
// the window, and to the windows it owns (the print settings), is dropped, at
// the window before it reaches a control and at each control, so that nothing
// is acted on then or replayed afterwards. Painting, moves and resizes still
// go through.
class InputDiscarder final : public QObject {
public:
    explicit InputDiscarder(QWidget* window) : form(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToForm(QObject* watched) const;

    QWidget* form;
};

// On a folder field: a folder dragged from a file manager and dropped sets the
// field's text to its path, as the browse button beside the field would. Other
// files are refused; dragged text drops in as the field takes any text. The
// drop is taken as a link or a copy, never a move, so that the file manager
// leaves the folder where it is.
class FolderDropFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
