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
// the window is dropped, at the window before it reaches a control and at each
// control, so that nothing is acted on then or replayed afterwards. Painting,
// moves and resizes still go through.
class InputDiscarder final : public QObject {
public:
    explicit InputDiscarder(QWidget* window) : form(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToForm(QObject* watched) const;

    QWidget* form;
};
