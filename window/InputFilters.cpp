#include "InputFilters.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

bool IsDigitsOnly(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

bool DigitsOnlyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With Ctrl, Alt or Meta a key is a shortcut and types nothing.
        const bool shortcut =
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        const QString typed = key->text();
        const bool printable = std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
        if (!shortcut && printable && !IsDigitsOnly(typed)) {
            return true;
        }
    } else if (event->type() == QEvent::InputMethod) {
        if (!IsDigitsOnly(static_cast<QInputMethodEvent*>(event)->commitString())) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool InputDiscarder::eventFilter(QObject* watched, QEvent* event) {
    if (IsUserInput(event->type()) && BelongsToForm(watched)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool InputDiscarder::BelongsToForm(QObject* watched) const {
    if (watched == form->windowHandle()) {
        return true;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && widget->window() == form;
}
