#include "MainForm.h"
#include "ui_MainForm.h"

#include "ErrorDisplay.h"
#include "lists/NameList.h"
#include "lists/PageList.h"
#include "run/JoinRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <limits>
#include <thread>

using vornalis::JoinObserver;
using vornalis::JoinOutcome;
using vornalis::JoinSettings;

namespace {

constexpr int kListItemHeight = 19;
constexpr int kFormFontPixels = 16;
constexpr int kJoinButtonFontPixels = 27;
constexpr int kShownOuterHeight = 440;
constexpr QSize kMinimumOuterSize{550, 440};
// The lists start 26 pixels down the panel and end 4 pixels above its bottom.
constexpr int kPanelHeightBesideLists = 30;
constexpr int kProgressBarRightGap = 20;
constexpr int kProgressBarTop = 3;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A family that shows Japanese. The proportional gothic faces come first: their
// kana are about as narrow as those the layout was measured with.
QString JapaneseFamily() {
    const QStringList installed = QFontDatabase::families();
    for (const char* preferred : {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP", "IPAGothic"}) {
        if (installed.contains(QLatin1String(preferred), Qt::CaseInsensitive)) {
            return QLatin1String(preferred);
        }
    }
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    return japanese.isEmpty() ? QApplication::font().family() : japanese.front();
}

// Tahoma where the system has it, with Japanese characters from a family that
// has them; that family alone otherwise.
QFont FormFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), JapaneseFamily()});
    font.setPixelSize(kFormFontPixels);
    return font;
}

QFont JoinButtonFont() {
    QFont font(QApplication::font().family());
    font.setPixelSize(kJoinButtonFontPixels);
    return font;
}

// Labels size themselves to their text: one whose text needs more room in the
// font at hand grows to the right.
void FitLabelWidth(QLabel* label) {
    const int needed = label->sizeHint().width();
    if (needed > label->width()) {
        label->resize(needed, label->height());
    }
}

Qt::Edges AnchorsOf(const QWidget* control) {
    const QString letters = control->property("anchors").toString();
    Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge;
    if (letters.isEmpty()) {
        return anchors;
    }
    anchors = {};
    anchors.setFlag(Qt::LeftEdge, letters.contains(QLatin1Char('L')));
    anchors.setFlag(Qt::TopEdge, letters.contains(QLatin1Char('T')));
    anchors.setFlag(Qt::RightEdge, letters.contains(QLatin1Char('R')));
    anchors.setFlag(Qt::BottomEdge, letters.contains(QLatin1Char('B')));
    return anchors;
}

// Keeps each anchored distance of the layout for the parent's present size. A
// stretched side can fall to nothing; it comes back as the parent grows.
QRect AnchoredGeometry(const QRect& laidOut, Qt::Edges anchors, QSize parentLaidOut, QSize parentNow) {
    const int grownWidth = parentNow.width() - parentLaidOut.width();
    const int grownHeight = parentNow.height() - parentLaidOut.height();
    QRect geometry = laidOut;
    if (anchors.testFlag(Qt::RightEdge)) {
        if (anchors.testFlag(Qt::LeftEdge)) {
            geometry.setWidth(std::max(0, laidOut.width() + grownWidth));
        } else {
            geometry.moveLeft(laidOut.left() + grownWidth);
        }
    }
    if (anchors.testFlag(Qt::BottomEdge)) {
        if (anchors.testFlag(Qt::TopEdge)) {
            geometry.setHeight(std::max(0, laidOut.height() + grownHeight));
        } else {
            geometry.moveTop(laidOut.top() + grownHeight);
        }
    }
    return geometry;
}

class FixedRowHeightDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight};
    }
};

bool IsDigitsOnly(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Typed characters other than "0" to "9" never reach a digits-only field; editing
// and cursor keys and shortcuts (paste among them) still do.
class DigitsOnlyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // With Ctrl, Alt or Meta a key is a shortcut and types nothing.
            const bool shortcut =
                (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
            const QString typed = key->text();
            const bool printable =
                std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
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
};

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

// Installed on the application while a join runs: everything the user does to
// the window is dropped, at the window before it reaches a control and at each
// control, so that nothing is acted on then or replayed afterwards. Painting,
// moves and resizes still go through.
class InputDiscarder final : public QObject {
public:
    explicit InputDiscarder(QWidget* window) : form(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsUserInput(event->type()) && BelongsToForm(watched)) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool BelongsToForm(QObject* watched) const {
        if (watched == form->windowHandle()) {
            return true;
        }
        const auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && widget->window() == form;
    }

    QWidget* form;
};

class SystemDialogs final : public WindowDialogs {
public:
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& instruction) override {
        const QString folder =
            QFileDialog::getExistingDirectory(parent, instruction, QString(), QFileDialog::ShowDirsOnly);
        if (folder.isEmpty()) {
            return std::nullopt;
        }
        return folder;
    }

    void ShowMessage(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                        parent);
        box.exec();
    }

    void ShowError(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                        QMessageBox::Ok, parent);
        box.exec();
    }
};

// Hands the run's reports, made on the run's thread, to the window's thread in
// the order they were made.
class QueuedJoinObserver final : public JoinObserver {
public:
    QueuedJoinObserver(QObject* receiver, std::function<void(const QString&)> spreadStarted,
                       std::function<void()> spreadWritten)
        : receiver(receiver), started(std::move(spreadStarted)), written(std::move(spreadWritten)) {}

    void SpreadStarted(std::size_t, const std::string& tmpFileName) override {
        QMetaObject::invokeMethod(
            receiver, [this, name = QString::fromStdString(tmpFileName)] { started(name); },
            Qt::QueuedConnection);
    }

    void SpreadWritten(std::size_t) override {
        QMetaObject::invokeMethod(
            receiver, [this] { written(); }, Qt::QueuedConnection);
    }

private:
    QObject* receiver;
    std::function<void(const QString&)> started;
    std::function<void()> written;
};

// Each item keeps the bytes it was made from, so that a file name which is not
// valid UTF-8 still names its file when the run reads the list back; an item
// whose text no longer shows those bytes is read as it shows.
std::vector<std::string> ItemTexts(const QListWidget* list) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const QByteArray bytes = item->data(Qt::UserRole).toByteArray();
        texts.push_back(QString::fromUtf8(bytes) == item->text() ? bytes.toStdString()
                                                                 : item->text().toStdString());
    }
    return texts;
}

// The binding combo box lists right binding first; any other item binds left.
vornalis::Binding BindingOfItem(int itemIndex) {
    return itemIndex == 0 ? vornalis::Binding::right : vornalis::Binding::left;
}

void ReplaceItems(QListWidget* list, const std::vector<std::string>& texts) {
    list->clear();
    for (const std::string& text : texts) {
        auto* item = new QListWidgetItem(QString::fromStdString(text), list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(text));
    }
}

} // namespace

QString ApplicationTitle(const QString& executableFileName) {
    const QString name = executableFileName.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowHeightDelegate(this));
}

void ListBox::keyboardSearch(const QString&) {}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), systemDialogs(std::make_unique<SystemDialogs>()),
      dialogs(systemDialogs.get()), joinRunner(vornalis::RunJoin),
      digitsOnlyFilter(std::make_unique<DigitsOnlyFilter>()),
      inputDiscarder(std::make_unique<InputDiscarder>(this)) {
    ui->setupUi(this);
    laidOutWidth = width();
    setFont(FormFont());
    ui->Button3->setFont(JoinButtonFont());
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7,
                          ui->Label8, ui->Label_Version}) {
        FitLabelWidth(label);
    }
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        field->setMaxLength(std::numeric_limits<int>::max());
        if (field->property("digitsOnly").toBool()) {
            field->installEventFilter(digitsOnlyFilter.get());
        }
    }
    ConnectHandlers();
    FormCreate();
    RegisterAnchoredControls();
}

TForm1::~TForm1() = default;

void TForm1::SetDialogs(WindowDialogs* replacement) {
    dialogs = replacement != nullptr ? replacement : systemDialogs.get();
}

void TForm1::SetJoinRunner(JoinRunner runner) {
    joinRunner = std::move(runner);
}

QString TForm1::StatusPanelText(int panel) const {
    return (panel == 0 ? ui->StatusBar1Panel0 : ui->StatusBar1Panel1)->text();
}

void TForm1::SetStatusPanelText(int panel, const QString& text) {
    (panel == 0 ? ui->StatusBar1Panel0 : ui->StatusBar1Panel1)->setText(text);
}

void TForm1::ConnectHandlers() {
    const auto handle = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunHandler([&] { (this->*handler)(); }); };
    };
    connect(ui->Button1, &QPushButton::clicked, this, handle(&TForm1::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, handle(&TForm1::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this, handle(&TForm1::Button3Click));
    connect(ui->Edit_Moto, &QLineEdit::textChanged, this, handle(&TForm1::Edit_MotoChange));
    for (QCheckBox* box : {ui->Box_Zero, ui->Box_Name, ui->Box_Nodo}) {
        connect(box, &QCheckBox::toggled, this, handle(&TForm1::GetList_A));
    }
    for (QLineEdit* field : {ui->Edit_Name, ui->Edit_Keta, ui->Edit_Nodo}) {
        connect(field, &QLineEdit::textChanged, this, handle(&TForm1::GetList_A));
        field->installEventFilter(this);
    }
    ui->Panel1->installEventFilter(this);
    ui->StatusBar1->installEventFilter(this);
}

void TForm1::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        dialogs->ShowError(this, QString::fromStdString(vornalis::ErrorDisplayText(error.what())));
    }
}

void TForm1::ShowMessage(const QString& text) {
    dialogs->ShowMessage(this, text);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == ui->Panel1) {
            ApplyAnchors(ui->Panel1);
            RunHandler([this] { Panel1Resize(); });
        } else if (watched == ui->StatusBar1) {
            ApplyAnchors(ui->StatusBar1);
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // The focus widget is already the one taking the focus.
            QWidget* next = QApplication::focusWidget();
            if (next != nullptr && next != field && next->window() == this) {
                const bool byMouse = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
                boxTakingFocusByMouse = byMouse ? next : nullptr;
                FieldLeft(field);
                boxTakingFocusByMouse = nullptr;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::FieldLeft(QLineEdit* field) {
    if (field == ui->Edit_Name) {
        RunHandler([this] { Edit_NameExit(); });
    } else if (field == ui->Edit_Keta) {
        RunHandler([this] { Edit_KetaExit(); });
    } else if (field == ui->Edit_Nodo) {
        RunHandler([this] { Edit_NodoExit(); });
    }
}

void TForm1::FormCreate() {
    ui->ProgressBar1->setParent(ui->StatusBar1);
    ui->ProgressBar1->move(ui->StatusBar1->width() - ui->ProgressBar1->width() - kProgressBarRightGap,
                           kProgressBarTop);
}

void TForm1::FormShow() {
    resize(ShownClientSize());
    ui->Label_Version->setText(QStringLiteral("Ver " VORNALIS_VERSION));
    FitLabelWidth(ui->Label_Version);
}

void TForm1::Button1Click() {
    if (const std::optional<QString> folder = dialogs->ChooseFolder(this, Text("元フォルダの選択"))) {
        ui->Edit_Moto->setText(*folder);
    }
}

void TForm1::Button2Click() {
    if (const std::optional<QString> folder = dialogs->ChooseFolder(this, Text("先フォルダの選択"))) {
        ui->Edit_Saki->setText(*folder);
    }
}

void TForm1::Edit_MotoChange() {
    const std::vector<std::string> pages = vornalis::BuildPageList(ui->Edit_Moto->text().toStdString());
    ReplaceItems(ui->List_B, pages);
    ui->List_B->setVisible(true);
    GetList_A();
}

void TForm1::GetList_A() {
    ui->List_A->clear();
    vornalis::NamingOptions options;
    options.fixedName = ui->Box_Name->isChecked();
    options.prefix = ui->Edit_Name->text().toStdString();
    options.fixedDigits = ui->Box_Zero->isChecked();
    options.digitsText = ui->Edit_Keta->text().toStdString();
    ReplaceItems(ui->List_A, vornalis::BuildNameList(static_cast<std::size_t>(ui->List_B->count()), options));
}

// Checking a box counts as its click, except for a box that a mouse press is
// focusing: the click that follows the press toggles that box back.
void TForm1::CheckFromExit(QCheckBox* box) {
    if (box == boxTakingFocusByMouse) {
        const QSignalBlocker noClick(box);
        box->setChecked(true);
    } else {
        box->setChecked(true);
    }
}

void TForm1::Edit_NameExit() {
    if (!ui->Edit_Name->text().isEmpty()) {
        CheckFromExit(ui->Box_Name);
    }
}

void TForm1::Edit_KetaExit() {
    if (ui->Edit_Keta->text() != QLatin1String("0")) {
        CheckFromExit(ui->Box_Zero);
    }
}

void TForm1::Edit_NodoExit() {
    if (ui->Edit_Nodo->text() != QLatin1String("0")) {
        CheckFromExit(ui->Box_Nodo);
    }
}

void TForm1::Panel1Resize() {
    const int listHeight = std::max(0, ui->Panel1->height() - kPanelHeightBesideLists);
    for (QListWidget* list : {static_cast<QListWidget*>(ui->List_B), static_cast<QListWidget*>(ui->List_A)}) {
        list->resize(list->width(), listHeight);
    }
}

JoinSettings TForm1::JoinSettingsFromControls() const {
    JoinSettings settings;
    settings.pageList = ItemTexts(ui->List_B);
    settings.nameList = ItemTexts(ui->List_A);
    settings.sourceFolderText = ui->Edit_Moto->text().toStdString();
    settings.destFolderText = ui->Edit_Saki->text().toStdString();
    settings.binding = BindingOfItem(ui->Cmb_Toji->currentIndex());
    settings.formatText = ui->Cmb_Opt->currentText().toStdString();
    return settings;
}

void TForm1::Button3Click() {
    if (joinRunning) {
        return;
    }
    if (const std::optional<std::string> refusal =
            vornalis::JoinRefusal(static_cast<std::size_t>(ui->List_B->count()))) {
        ShowMessage(QString::fromStdString(*refusal));
        return;
    }
    const std::int32_t Nodo =
        vornalis::GutterWidth(ui->Box_Nodo->isChecked(), ui->Edit_Nodo->text().toStdString());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui->ProgressBar1->setMaximum(ui->List_A->count());
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->setVisible(true);

    const JoinOutcome outcome = RunJoinOffThread(JoinSettingsFromControls(), Nodo);
    if (outcome.failure) {
        ShowMessage(Text(vornalis::kRunFailedText));
    }

    ui->ProgressBar1->setVisible(false);
    SetStatusPanelText(0, Text(vornalis::kFinishedStatusText));
    SetStatusPanelText(1, QString());
    QApplication::restoreOverrideCursor();
    ShowMessage(Text(vornalis::kRunDoneText));
    ui->ProgressBar1->setVisible(false);
}

// The run works on a thread of its own while this thread keeps the window painted
// and answering the window manager; the user's input to the window is dropped
// meanwhile and closing it is refused (closeEvent).
JoinOutcome TForm1::RunJoinOffThread(const JoinSettings& settings, std::int32_t Nodo) {
    QueuedJoinObserver observer(
        this,
        [this](const QString& tmpFileName) {
            SetStatusPanelText(0, Text(vornalis::kWorkingStatusText));
            SetStatusPanelText(1, tmpFileName);
            ui->StatusBar1->repaint();
        },
        [this] { ui->ProgressBar1->setValue(ui->ProgressBar1->value() + 1); });

    QEventLoop waitForRun;
    JoinOutcome outcome;
    std::exception_ptr runError;
    joinRunning = true;
    qApp->installEventFilter(inputDiscarder.get());

    std::thread run([&] {
        try {
            outcome = joinRunner(settings, Nodo, observer);
        } catch (...) {
            runError = std::current_exception();
        }
        QMetaObject::invokeMethod(&waitForRun, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waitForRun.exec();
    run.join();
    // The loop also ends when the application is told to quit; the run's last
    // reports must still reach the window while the observer lives.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    qApp->removeEventFilter(inputDiscarder.get());
    joinRunning = false;
    if (runError) {
        ui->ProgressBar1->setVisible(false);
        QApplication::restoreOverrideCursor();
        std::rethrow_exception(runError);
    }
    return outcome;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (joinRunning) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::RegisterAnchoredControls() {
    for (QWidget* control : findChildren<QWidget*>()) {
        if (control->property("anchors").isValid()) {
            anchoredControls.push_back(
                {control, AnchorsOf(control), control->geometry(), control->parentWidget()->size()});
        }
    }
}

void TForm1::ApplyAnchors(const QWidget* parent) {
    for (const AnchoredControl& anchored : anchoredControls) {
        if (anchored.control->parentWidget() == parent) {
            anchored.control->setGeometry(
                AnchoredGeometry(anchored.laidOut, anchored.anchors, anchored.parentLaidOut, parent->size()));
        }
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyAnchors(this);
    FollowWindowFrame();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FollowWindowFrame();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window manager may finish framing the window only after placing it; it
    // has by the time it hands the window the focus.
    if (event->type() == QEvent::ActivationChange) {
        FollowWindowFrame();
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce) {
        return;
    }
    shownOnce = true;
    FollowWindowFrame();
    RunHandler([this] { FormShow(); });
    PlaceAtShownSize();
    // On X11 the window manager's frame is known only once the window is mapped.
    placementAwaitsFrame = knownFrame.isNull();
}

// The outer sizes count the window manager's frame; without a frame the client
// area takes them.
void TForm1::FollowWindowFrame() {
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    if (frame == knownFrame && !minimumSize().isNull()) {
        return;
    }
    knownFrame = frame;
    setMinimumSize(kMinimumOuterSize.width() - frame.left() - frame.right(),
                   kMinimumOuterSize.height() - frame.top() - frame.bottom());
    if (placementAwaitsFrame && !frame.isNull()) {
        placementAwaitsFrame = false;
        resize(ShownClientSize());
        PlaceAtShownSize();
    }
}

// The laid-out width and the shown outer height, within the minimum.
QSize TForm1::ShownClientSize() const {
    return {std::max(laidOutWidth, minimumWidth()),
            kShownOuterHeight - knownFrame.top() - knownFrame.bottom()};
}

// Centres the window at its shown size. The size is worked out rather than read
// back: a window manager confirms a resize only some time later.
void TForm1::PlaceAtShownSize() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return;
    }
    QRect outer(QPoint(), ShownClientSize().grownBy(knownFrame));
    outer.moveCenter(primary->availableGeometry().center());
    move(outer.topLeft());
}
