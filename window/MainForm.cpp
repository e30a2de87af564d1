/*
 * Drives the main window: the folder fields, the page and name lists, the naming and gutter
 * options, and the join button that runs the engine. Every connected handler goes through
 * RunHandler, so an exception escaping it becomes an error dialog. A source folder change rebuilds
 * the page list, then the name list, whose count comes from the current settings, then the preview
 * that the print settings window (TForm2) shows while visible. A join runs on a worker thread
 * under a nested event loop, while InputDiscarder drops user input and closeEvent refuses to
 * close. Window sizes follow the window manager's frame, so that the outer size keeps fixed
 * targets.
 */
#include "MainForm.h"
#include "ui_MainForm.h"

#include "Error.h"
#include "ErrorDisplay.h"
#include "Fonts.h"
#include "InputFilters.h"
#include "ListBox.h"
#include "PrintForm.h"
#include "QueuedJoinObserver.h"
#include "SheetLabels.h"
#include "WindowTexts.h"
#include "codecs/Formats.h"
#include "lists/NameList.h"
#include "lists/PageList.h"
#include "run/JoinRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using vornalis::JoinOutcome;
using vornalis::JoinSettings;

namespace {

// The outer height the window opens at, frame included; ShownClientSize takes the frame off.
constexpr int kShownOuterHeight = 440;
// An outer minimum; FollowWindowFrame turns it into a client minimum by subtracting the frame
// margins.
constexpr QSize kMinimumOuterSize{550, 440};
// The lists start 26 pixels down the panel and end 4 pixels above its bottom.
constexpr int kPanelHeightBesideLists = 30;
// FormCreate places the progress bar 20 pixels in from the status bar's right edge and 3 pixels
// below its top.
constexpr int kProgressBarRightGap = 20;
constexpr int kProgressBarTop = 3;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The binding combo box lists right binding first; any other item binds left.
vornalis::Binding BindingOfItem(int itemIndex) {
    return itemIndex == 0 ? vornalis::Binding::right : vornalis::Binding::left;
}

// The format combo box offers the option texts of the format table.
vornalis::SpreadFormat FormatOfItem(const QString& itemText) {
    // The lookup goes by the combo box's shown text, so a text missing from the format table
    // throws an EngineError, which RunHandler shows as an error.
    const vornalis::FileFormat* format = vornalis::FormatByOptionText(itemText.toStdString());
    if (format == nullptr) {
        throw vornalis::EngineError("no such format: " + itemText.toStdString());
    }
    return format->format;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), systemDialogs(std::make_unique<SystemDialogs>()),
      dialogs(systemDialogs.get()), joinRunner(vornalis::RunJoin),
      digitsOnlyFilter(std::make_unique<DigitsOnlyFilter>()),
      inputDiscarder(std::make_unique<InputDiscarder>(this)),
      folderDropFilter(std::make_unique<FolderDropFilter>()) {
    ui->setupUi(this);
    // The width the form design gives, taken before the font changes; ShownClientSize opens the
    // window at this width unless the minimum is wider.
    laidOutWidth = width();
    setFont(FormFont());
    ui->Button3->setFont(JoinButtonFont());
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7,
                          ui->Label8, ui->Label_Version}) {
        // Labels are refitted to their text under the new form font.
        FitLabelWidth(label);
    }
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        // Lifts any length cap set in the form design, so every field takes text of any length.
        field->setMaxLength(std::numeric_limits<int>::max());
        // Fields with the dynamic property digitsOnly set get the digit filter.
        if (field->property("digitsOnly").toBool()) {
            field->installEventFilter(digitsOnlyFilter.get());
        }
    }
    ConnectHandlers();
    FormCreate();
    // Called after FormCreate, so the progress bar is already a child of the status bar when the
    // controls are registered.
    anchoredControls.Register(this);
}

TForm1::~TForm1() = default;

void TForm1::SetDialogs(WindowDialogs* replacement) {
    // dialogs is never null: a null replacement falls back to the system dialogs, which live as
    // long as the window. An open print window is told too, so both windows use the same dialogs.
    dialogs = replacement != nullptr ? replacement : systemDialogs.get();
    if (printForm != nullptr) {
        printForm->SetDialogs(dialogs);
    }
}

void TForm1::SetJoinRunner(JoinRunner runner) {
    joinRunner = std::move(runner);
}

QString TForm1::StatusPanelText(int panel) const {
    // Panel 0 is the status text; any other number means panel 1.
    return (panel == 0 ? ui->StatusBar1Panel0 : ui->StatusBar1Panel1)->text();
}

void TForm1::SetStatusPanelText(int panel, const QString& text) {
    (panel == 0 ? ui->StatusBar1Panel0 : ui->StatusBar1Panel1)->setText(text);
}

void TForm1::ConnectHandlers() {
    // Wraps a member function in a slot that runs it through RunHandler. The handler pointer is
    // copied into the slot, so it stays valid after this lambda returns.
    const auto handle = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunHandler([&] { (this->*handler)(); }); };
    };
    connect(ui->Button1, &QPushButton::clicked, this, handle(&TForm1::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, handle(&TForm1::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this, handle(&TForm1::Button3Click));
    connect(ui->Button4, &QPushButton::clicked, this, handle(&TForm1::Button4Click));
    connect(ui->Edit_Moto, &QLineEdit::textChanged, this, handle(&TForm1::Edit_MotoChange));
    for (QLineEdit* folderField : {ui->Edit_Moto, ui->Edit_Saki}) {
        folderField->installEventFilter(folderDropFilter.get());
    }
    // Binding changes only the preview, not the name list.
    connect(ui->Cmb_Toji, &QComboBox::currentIndexChanged, this, handle(&TForm1::UpdatePreview));
    for (QCheckBox* box : {ui->Box_Zero, ui->Box_Name, ui->Box_Nodo}) {
        // Naming options rebuild the name list, and GetList_A then updates the preview.
        connect(box, &QCheckBox::toggled, this, handle(&TForm1::GetList_A));
    }
    for (QLineEdit* field : {ui->Edit_Name, ui->Edit_Keta, ui->Edit_Nodo}) {
        connect(field, &QLineEdit::textChanged, this, handle(&TForm1::GetList_A));
        // The form watches these fields so that eventFilter can run their exit handlers on
        // focus-out.
        field->installEventFilter(this);
    }
    // Resizes of the panel and the status bar are watched to reapply anchoring within them and to
    // fit the lists' heights.
    ui->Panel1->installEventFilter(this);
    ui->StatusBar1->installEventFilter(this);
}

// EngineError is caught first and shown by its Reason(); any other std::exception is shown by its
// what().
void TForm1::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const vornalis::EngineError& error) {
        dialogs->ShowError(this, QString::fromStdString(vornalis::ErrorDisplayText(error.Reason())));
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
            anchoredControls.Apply(ui->Panel1);
            RunHandler([this] { Panel1Resize(); });
        } else if (watched == ui->StatusBar1) {
            anchoredControls.Apply(ui->StatusBar1);
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // The focus widget is already the one taking the focus.
            QWidget* next = QApplication::focusWidget();
            // Exit handlers run only when the focus moves to another widget of this same window;
            // focus going to another window, or to nothing, runs none.
            if (next != nullptr && next != field && next->window() == this) {
                const bool byMouse = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
                // Set only for the length of the handler, so that CheckFromExit can tell whether
                // the box about to receive a mouse click is the one it checks.
                boxTakingFocusByMouse = byMouse ? next : nullptr;
                FieldLeft(field);
                boxTakingFocusByMouse = nullptr;
            }
        }
    }
    // Events are never consumed here, so the fields and panels still get their own handling.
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
    // Reparented into the status bar so it draws over it. It is placed from the bar's right edge
    // using the widths setupUi has given.
    ui->ProgressBar1->setParent(ui->StatusBar1);
    ui->ProgressBar1->move(ui->StatusBar1->width() - ui->ProgressBar1->width() - kProgressBarRightGap,
                           kProgressBarTop);
}

void TForm1::FormShow() {
    // Done here so that the size counts any frame already known.
    resize(ShownClientSize());
    // VORNALIS_VERSION is joined to the literal at compile time; the label is then refitted to the
    // longer text.
    ui->Label_Version->setText(QStringLiteral("Ver " VORNALIS_VERSION));
    FitLabelWidth(ui->Label_Version);
}

void TForm1::Button1Click() {
    if (const std::optional<QString> folder =
            dialogs->ChooseFolder(this, Text(vornalis::kChooseSourceTitle))) {
        // Setting the source text fires textChanged, which runs Edit_MotoChange.
        ui->Edit_Moto->setText(*folder);
    }
}

void TForm1::Button2Click() {
    if (const std::optional<QString> folder = dialogs->ChooseFolder(this, Text(vornalis::kChooseDestTitle))) {
        ui->Edit_Saki->setText(*folder);
    }
}

void TForm1::Edit_MotoChange() {
    // Rebuilt on every text change, half-typed paths included, from the folder text exactly as
    // typed.
    const std::vector<std::string> pages = vornalis::BuildPageList(ui->Edit_Moto->text().toStdString());
    ReplaceItems(ui->List_B, pages);
    ui->List_B->setVisible(true);
    GetList_A();
}

void TForm1::GetList_A() {
    // Clearing first means the settings handed to BookletPageCount carry an empty name list.
    ui->List_A->clear();
    vornalis::NamingOptions options;
    options.fixedName = ui->Box_Name->isChecked();
    options.prefix = ui->Edit_Name->text().toStdString();
    options.fixedDigits = ui->Box_Zero->isChecked();
    options.digitsText = ui->Edit_Keta->text().toStdString();
    // The count depends on List_B, which is why Edit_MotoChange replaces the page list before
    // calling this.
    ReplaceItems(ui->List_A, vornalis::BuildNameList(BookletPageCount(JoinSettingsFromControls()), options));
    UpdatePreview();
}

// Checking a box counts as its click, except for a box that a mouse press is
// focusing: the click that follows the press toggles that box back.
void TForm1::CheckFromExit(QCheckBox* box) {
    if (box == boxTakingFocusByMouse) {
        // With the signal blocked, this change does not run GetList_A.
        const QSignalBlocker noClick(box);
        box->setChecked(true);
    } else {
        // toggled fires only if the box was unchecked, and that runs GetList_A.
        box->setChecked(true);
    }
}

void TForm1::Edit_NameExit() {
    // A non-empty prefix turns the fixed-name box on; clearing the text never turns it off.
    if (!ui->Edit_Name->text().isEmpty()) {
        CheckFromExit(ui->Box_Name);
    }
}

void TForm1::Edit_KetaExit() {
    // Any text other than exactly "0", empty text included, checks the box.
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
    // Example: a 230-pixel panel gives 200-pixel lists; a panel under 30 pixels gives 0 rather
    // than a negative height.
    const int listHeight = std::max(0, ui->Panel1->height() - kPanelHeightBesideLists);
    for (QListWidget* list : {static_cast<QListWidget*>(ui->List_B), static_cast<QListWidget*>(ui->List_A)}) {
        list->resize(list->width(), listHeight);
    }
}

JoinSettings TForm1::JoinSettingsFromControls() const {
    JoinSettings settings;
    // Read back through ItemTexts, so file names keep their original bytes.
    settings.pageList = ItemTexts(ui->List_B);
    settings.nameList = ItemTexts(ui->List_A);
    settings.sourceFolderText = ui->Edit_Moto->text().toStdString();
    settings.destFolderText = ui->Edit_Saki->text().toStdString();
    settings.binding = BindingOfItem(ui->Cmb_Toji->currentIndex());
    settings.format = FormatOfItem(ui->Cmb_Opt->currentText());
    // printSettings keeps its defaults until the print window reports a change.
    ApplyPrintSettings(printSettings, settings);
    return settings;
}

void TForm1::Button3Click() {
    // A click reaching here while a run's nested event loop is spinning is ignored.
    if (joinRunning) {
        return;
    }
    const JoinSettings settings = JoinSettingsFromControls();
    // The refusal is checked before the gutter text is parsed, so a refused count shows its
    // message rather than a gutter error.
    if (const std::optional<std::string> refusal = vornalis::JoinRefusal(BookletPageCount(settings))) {
        ShowMessage(QString::fromStdString(*refusal));
        return;
    }
    // GutterWidth may throw; the EngineError then leaves through RunHandler before the cursor or
    // the progress bar are touched.
    const std::int32_t Nodo =
        vornalis::GutterWidth(ui->Box_Nodo->isChecked(), ui->Edit_Nodo->text().toStdString());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The maximum is the name count; the observer's progress callback adds one per report.
    ui->ProgressBar1->setMaximum(ui->List_A->count());
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->setVisible(true);

    lastFailureCause.clear();
    // If the run throws, RunJoinOffThread has already hidden the bar and restored the cursor; the
    // exception skips the rest of this method and RunHandler shows it.
    const JoinOutcome outcome = RunJoinOffThread(settings, Nodo);
    // Kept, so that a print window made later still shows the cause (Button4Click).
    lastFailureCause = FailureCauseText(settings, outcome);
    if (printForm != nullptr) {
        printForm->ShowFailureCause(lastFailureCause);
    }
    // On failure both messages appear, the failure first and then the done message.
    if (outcome.failure || outcome.pdfFailure) {
        ShowMessage(Text(vornalis::kRunFailedText));
    }

    ui->ProgressBar1->setVisible(false);
    SetStatusPanelText(0, Text(vornalis::kFinishedStatusText));
    SetStatusPanelText(1, QString());
    QApplication::restoreOverrideCursor();
    ShowMessage(Text(vornalis::kRunDoneText));
    ui->ProgressBar1->setVisible(false);
}

void TForm1::Button4Click() {
    if (printForm == nullptr) {
        // Owned by the main window through its parent, so it is destroyed with it.
        printForm = new TForm2(this);
        printForm->SetDialogs(dialogs);
        printForm->ShowFailureCause(lastFailureCause);
        connect(printForm, &TForm2::SettingsChanged, this,
                [this] { RunHandler([this] { PrintSettingsChange(); }); });
    }
    printForm->show();
    printForm->raise();
    printForm->activateWindow();
    UpdatePreview();
}

// Padding and split double-page spreads change the number of spreads and so the name list.
void TForm1::PrintSettingsChange() {
    // Only padding and wide-spread splitting are compared; any other change just refreshes the
    // preview.
    const PrintSettings chosen = printForm->Settings();
    const bool namesChange =
        chosen.padding != printSettings.padding || chosen.splitWide != printSettings.splitWide;
    printSettings = chosen;
    if (namesChange) {
        GetList_A();
    } else {
        UpdatePreview();
    }
}

// The preview shows why a join would be refused instead of sheets; a gutter
// text the run would reject is said there rather than in an error box, since
// the text may be half typed.
void TForm1::UpdatePreview() {
    // Nothing is built while the print window is hidden; Button4Click calls this again after
    // showing it.
    if (printForm == nullptr || !printForm->isVisible()) {
        return;
    }
    SpreadPictureRequest run;
    run.settings = JoinSettingsFromControls();
    if (const std::optional<std::string> refusal = vornalis::JoinRefusal(BookletPageCount(run.settings))) {
        // An empty request goes with the refusal, and the refusal text is what the print window
        // shows.
        printForm->PreviewRun(SpreadPictureRequest(), QString::fromStdString(*refusal));
        return;
    }
    try {
        run.Nodo = vornalis::GutterWidth(ui->Box_Nodo->isChecked(), ui->Edit_Nodo->text().toStdString());
    } catch (const vornalis::EngineError& error) {
        printForm->PreviewRun(SpreadPictureRequest(),
                              QString::fromStdString(vornalis::ErrorDisplayText(error.Reason())));
        return;
    }
    printForm->PreviewRun(run, QString());
}

// The run works on a thread of its own while this thread keeps the window painted
// and answering the window manager; the user's input to the window is dropped
// meanwhile and closing it is refused (closeEvent).
JoinOutcome TForm1::RunJoinOffThread(const JoinSettings& settings, std::int32_t Nodo) {
    // The two callbacks update the status bar and the progress bar on this thread as the event
    // loop below delivers them; repaint draws the status bar at once rather than later.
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
    // The worker catches everything and carries it here, because an exception escaping a
    // std::thread function calls std::terminate.
    std::exception_ptr runError;
    joinRunning = true;
    // Installed before the thread starts, so no input slips in between.
    qApp->installEventFilter(inputDiscarder.get());

    // Captures the locals by reference; they outlive the thread because run.join() comes before
    // this method returns.
    std::thread run([&] {
        try {
            outcome = joinRunner(settings, Nodo, observer);
        } catch (...) {
            runError = std::current_exception();
        }
        // Queued, so quit runs on this thread inside exec(). A run that ends before exec starts
        // leaves the call waiting, and the loop ends as soon as it begins.
        QMetaObject::invokeMethod(&waitForRun, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waitForRun.exec();
    // Waits for the worker to finish, even when the loop ended for the application's quit.
    run.join();
    // The loop also ends when the application is told to quit; the run's last
    // reports must still reach the window while the observer lives.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    // Removed only after the join, so input stays blocked for the whole run.
    qApp->removeEventFilter(inputDiscarder.get());
    joinRunning = false;
    if (runError) {
        // Button3Click's own clean-up is skipped by the rethrow, so the bar and the cursor are
        // reset here.
        ui->ProgressBar1->setVisible(false);
        QApplication::restoreOverrideCursor();
        std::rethrow_exception(runError);
    }
    return outcome;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (joinRunning) {
        // Closing is refused while a run is in progress.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (printForm != nullptr) {
        // The print window closes with the main window.
        printForm->close();
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Anchored controls are placed again for the new client size before the frame is checked.
    anchoredControls.Apply(this);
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
    // Only the first show sizes and places the window; later shows keep where the user left it.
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
    // Returns early when nothing changed. The minimum size check makes the first call set the
    // minimum even without a frame, since null margins equal the default knownFrame.
    if (frame == knownFrame && !minimumSize().isNull()) {
        return;
    }
    knownFrame = frame;
    // Example: margins of 1, 30, 1 and 1 (left, top, right, bottom) give a client minimum of 548
    // by 409.
    setMinimumSize(kMinimumOuterSize.width() - frame.left() - frame.right(),
                   kMinimumOuterSize.height() - frame.top() - frame.bottom());
    // A frame that arrives after the first show makes the window resized and centred once more, at
    // sizes that now count the frame.
    if (placementAwaitsFrame && !frame.isNull()) {
        placementAwaitsFrame = false;
        resize(ShownClientSize());
        PlaceAtShownSize();
    }
}

// The laid-out width and the shown outer height, within the minimum.
QSize TForm1::ShownClientSize() const {
    // Example: a 30-pixel top and a 5-pixel bottom give a client height of 405.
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
    // The frame is added back, so the whole framed window is centred on the primary screen's
    // available area.
    QRect outer(QPoint(), ShownClientSize().grownBy(knownFrame));
    outer.moveCenter(primary->availableGeometry().center());
    move(outer.topLeft());
}
