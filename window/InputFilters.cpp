/*
 * Three event filters: one lets only digits reach a field, one swallows user input aimed at the
 * form or windows parented under it, and one turns a single dropped local folder into a line
 * edit's text. Each filter returns true to consume an event and otherwise falls back to QObject's
 * default, which lets the event through.
 */
#include "InputFilters.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

bool IsDigitsOnly(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Only events a user produces are listed, so paint, timer and resize events still reach the form
// while it discards input.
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

// The folder a drag carries: one local folder and nothing else.
std::optional<QString> DraggedFolder(const QMimeData* data) {
    // More than one URL, or a non-local one, is refused, and so is a path that is not a directory,
    // so a dropped file never fills the field.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    const QString path = QDir::cleanPath(urls.front().toLocalFile());
    if (!QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(path);
}

// A link where the source offers one, else a copy; nothing when it offers neither.
std::optional<Qt::DropAction> HarmlessAction(const QDropEvent* drop) {
    // Move is never offered, so the drop never asks the source to give up its folder.
    for (const Qt::DropAction action : {Qt::LinkAction, Qt::CopyAction}) {
        if (drop->possibleActions().testFlag(action)) {
            return action;
        }
    }
    return std::nullopt;
}

} // namespace

bool DigitsOnlyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With Ctrl, Alt or Meta a key is a shortcut and types nothing.
        const bool shortcut =
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        // Backspace, the arrows and Enter carry no printable text and pass, so editing still
        // works; any typed text holding a non-digit is eaten.
        const QString typed = key->text();
        const bool printable = std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
        if (!shortcut && printable && !IsDigitsOnly(typed)) {
            return true;
        }
    } else if (event->type() == QEvent::InputMethod) {
        // Only ASCII 0 to 9 count, so a commit of full-width digits is refused whole, while an
        // empty commit passes because all_of holds on nothing.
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
    const QWidget* window = nullptr;
    // A QWindow is matched to the top-level widget it backs; when none matches, window stays null
    // and the event passes.
    if (const auto* widget = qobject_cast<QWidget*>(watched)) {
        window = widget->window();
    } else if (const auto* handle = qobject_cast<QWindow*>(watched)) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto shown = std::find_if(windows.begin(), windows.end(), [&](const QWidget* candidate) {
            return candidate->windowHandle() == handle;
        });
        window = shown != windows.end() ? *shown : nullptr;
    }
    // Walking up the parents lets a dialog parented under the form count as part of it.
    for (; window != nullptr; window = window->parentWidget()) {
        if (window == form) {
            return true;
        }
    }
    return false;
}

bool FolderDropFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QObject::eventFilter(watched, event);
    }
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls()) {
        return QObject::eventFilter(watched, event);
    }
    const std::optional<QString> folder = DraggedFolder(drop->mimeData());
    const std::optional<Qt::DropAction> action = HarmlessAction(drop);
    auto* field = qobject_cast<QLineEdit*>(watched);
    // A drag that is not one folder, offers neither link nor copy, or lands on anything but a line
    // edit is ignored and still consumed, so the widget's own drop handling never sees it.
    if (!folder || !action || field == nullptr) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(*action);
    drop->accept();
    // Enter and move events only accept the drag, so the cursor shows it is allowed; the text
    // changes on the drop alone.
    if (type == QEvent::Drop) {
        field->setText(*folder);
    }
    return true;
}
