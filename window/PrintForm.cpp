/*
 * Runs the print settings window. Its combo boxes, check boxes and length fields are read into
 * PrintSettings, which the main window fetches each time SettingsChanged is emitted. The main
 * window pushes each run through PreviewRun, which shows the spread labels, printing steps and
 * warning at once and starts the pictures after a short delay, keeping them when the picture key
 * is unchanged. One SpreadPictures paints the thumbnails; another paints the two spreads of a
 * clicked sheet for a separate enlargement window. The window also picks the booklet PDF path and
 * writes a duplex test sheet PDF.
 */
#include "PrintForm.h"
#include "ui_PrintForm.h"

#include "Error.h"
#include "Fonts.h"
#include "SheetsView.h"
#include "paper/SheetSize.h"
#include "run/PrintSteps.h"
#include "text/TextDrawing.h"
#include "write/SpreadWrite.h"
#include "write/TestSheetPdf.h"

#include <QApplication>
#include <QHideEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <string>

namespace {

// Thumbnails are 150 pixels high; the enlargement window is sized 110 pixels taller than its
// 480-pixel pictures.
constexpr int kSmallPictureHeight = 150;
constexpr int kLargePictureHeight = 480;
// Changes that come in quick succession (typing, a spin box held) make one
// preview; well within a second of the last of them.
constexpr int kPicturesDelayMilliseconds = 150;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The padding combo box lists none, at the end, then before the back cover.
vornalis::PagePadding PaddingOfItem(int itemIndex) {
    switch (itemIndex) {
    case 1:
        return vornalis::PagePadding::End;
    case 2:
        return vornalis::PagePadding::BeforeLast;
    default:
        return vornalis::PagePadding::None;
    }
}

// A length shown in millimetres, to the tenth the field shows.
vornalis::PaperUnits Millimetres(double shown) {
    // Example: 12.34 shown rounds to 123 tenths, then takes a tenth of kUnitsPerMillimetre for
    // each.
    return std::llround(shown * 10) * (vornalis::kUnitsPerMillimetre / 10);
}

// The paper combo box lists none, then the sheets by the names the engine knows them by.
std::string PaperOfItem(int itemIndex) {
    static const char* const names[] = {"",   "A4",     "A3",    "A5",      "B4",
                                        "B5", "letter", "legal", "tabloid", "half-letter"};
    // Index 0 and any index past the table give an empty name, which Settings reads as no paper.
    return itemIndex > 0 && itemIndex < int(std::size(names)) ? names[itemIndex] : "";
}

// The scale combo box lists fit, shrink only, then actual size.
vornalis::SheetScale ScaleOfItem(int itemIndex) {
    switch (itemIndex) {
    case 1:
        return vornalis::SheetScale::Shrink;
    case 2:
        return vornalis::SheetScale::Actual;
    default:
        return vornalis::SheetScale::Fit;
    }
}

// The duplex combo box lists the short edge, the long edge, then by hand.
Duplex DuplexOfItem(int itemIndex) {
    switch (itemIndex) {
    case 1:
        return Duplex::longEdge;
    case 2:
        return Duplex::manual;
    default:
        return Duplex::shortEdge;
    }
}

// The backs' order combo box lists the reverse order first, the printers' usual need.
vornalis::BackOrder BackOrderOfItem(int itemIndex) {
    // Any item other than 1 gives reverse.
    return itemIndex == 1 ? vornalis::BackOrder::same : vornalis::BackOrder::reverse;
}

// The printing steps of the run, or nothing when it cannot be planned.
QString StepsText(const vornalis::JoinSettings& settings) {
    try {
        // A planning error leaves the steps box empty; PreviewRun has already shown any error from
        // building the labels.
        return QString::fromStdString(
            vornalis::PrintStepsJapaneseText(vornalis::PlanPrintSteps(vornalis::PrintRunOf(settings))));
    } catch (const std::exception&) {
        return QString();
    }
}

std::vector<SpreadLabels> Slice(const std::vector<SpreadLabels>& labels, std::size_t first,
                                std::size_t count) {
    // Both ends are clamped to the size, so a slice past the end is empty and one that overlaps
    // the end is short. Example: with 5 labels, first 4 and count 2 give only label 4.
    const auto begin = labels.begin() + static_cast<std::ptrdiff_t>(std::min(first, labels.size()));
    const auto end = labels.begin() + static_cast<std::ptrdiff_t>(std::min(first + count, labels.size()));
    return {begin, end};
}

} // namespace

TForm2::TForm2(QWidget* owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TForm2>()),
      smallPictures(std::make_unique<SpreadPictures>(PaintThumbnail)),
      largePictures(
          std::make_unique<SpreadPictures>([](const vornalis::SpreadRecipe& recipe, std::size_t spreadIndex) {
              return PaintLarge(recipe, spreadIndex, kLargePictureHeight);
          })) {
    ui->setupUi(this);
    setFont(FormFont());
    // Made without a parent; setWidget hands it to the scroll area.
    sheets = new SheetsView(kSmallPictureHeight);
    sheets->setObjectName(QStringLiteral("Preview_Sheets"));
    ui->Scroll_Preview->setWidget(sheets);

    // A separate top-level window that this window owns, so it is destroyed with it but shown and
    // moved on its own.
    largeWindow = new QWidget(this, Qt::Window);
    largeWindow->setObjectName(QStringLiteral("Form2_Large"));
    largeWindow->setWindowTitle(Text("シートの拡大"));
    auto* largeScroll = new QScrollArea(largeWindow);
    largeScroll->setWidgetResizable(true);
    largeSheet = new SheetsView(kLargePictureHeight);
    largeSheet->setObjectName(QStringLiteral("Preview_Large"));
    largeScroll->setWidget(largeSheet);
    (new QVBoxLayout(largeWindow))->addWidget(largeScroll);
    largeWindow->resize(1020, kLargePictureHeight + 110);

    // Enablement is set once to match the designed starting values; the connections below keep it
    // in step afterwards.
    FollowPaper();
    FollowDuplex();
    FollowSplit();
    // Single-shot; each restart pushes the delayed painting back.
    picturesDelay.setSingleShot(true);
    picturesDelay.setInterval(kPicturesDelayMilliseconds);
    ConnectHandlers();
}

TForm2::~TForm2() = default;

void TForm2::SetDialogs(WindowDialogs* replacement) {
    dialogs = replacement;
}

void TForm2::ConnectHandlers() {
    // Every settings control emits SettingsChanged; the main window then reads Settings() and
    // decides whether the name list must change.
    const auto changed = [this] { emit SettingsChanged(); };
    for (QComboBox* combo :
         {ui->Cmb_Yoshi, ui->Cmb_Bairitsu, ui->Cmb_Hakushi, ui->Cmb_Ryomen, ui->Cmb_Uramen}) {
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    }
    for (QCheckBox* box : {ui->Box_Iro, ui->Box_UraKaiten, ui->Box_Nombre, ui->Box_Bunkatsu}) {
        connect(box, &QCheckBox::toggled, this, changed);
    }
    for (QDoubleSpinBox* length : {ui->Edit_Yohaku, ui->Edit_Creep, ui->Edit_Kasane}) {
        connect(length, &QDoubleSpinBox::valueChanged, this, changed);
    }
    connect(ui->Edit_Oricho, &QSpinBox::valueChanged, this, changed);
    // Qt calls slots in the order they were connected, so the paper change is emitted before the
    // dependent controls are enabled or disabled.
    connect(ui->Cmb_Yoshi, &QComboBox::currentIndexChanged, this, [this] { FollowPaper(); });
    connect(ui->Box_Bunkatsu, &QCheckBox::toggled, this, [this] { FollowSplit(); });
    // The PDF path also emits a change, but KeyOf leaves it out, so the pictures are kept.
    connect(ui->Edit_Pdf, &QLineEdit::textChanged, this, changed);
    connect(ui->Cmb_Ryomen, &QComboBox::currentIndexChanged, this, [this] { FollowDuplex(); });
    connect(ui->Button_Pdf, &QPushButton::clicked, this, [this] { Button_PdfClick(); });
    connect(ui->Button_RyomenTest, &QPushButton::clicked, this, [this] { Button_RyomenTestClick(); });
    connect(sheets, &SheetsView::SheetClicked, this, [this](std::size_t sheet) { SheetClick(sheet); });
    connect(&picturesDelay, &QTimer::timeout, this, [this] { MakeSmallPictures(); });
    connect(smallPictures.get(), &SpreadPictures::PictureMade, sheets, &SheetsView::SetPicture);
    connect(largePictures.get(), &SpreadPictures::PictureMade, this,
            [this](std::size_t spreadIndex, const QImage& picture, const QString& failure) {
                // Large pictures carry spread indices of the whole run; sheet n shows spreads 2n
                // and 2n+1 at positions 0 and 1. Example: for sheet 3, spread 7 goes to position
                // 1.
                if (largeSheetIndex && spreadIndex >= 2 * *largeSheetIndex) {
                    largeSheet->SetPicture(spreadIndex - 2 * *largeSheetIndex, picture, failure);
                }
            });
}

// The scale and the margin matter only to spreads put on paper.
void TForm2::FollowPaper() {
    // Item 0 is no paper.
    const bool onPaper = ui->Cmb_Yoshi->currentIndex() > 0;
    for (QWidget* control :
         {static_cast<QWidget*>(ui->Label_Bairitsu), static_cast<QWidget*>(ui->Cmb_Bairitsu),
          static_cast<QWidget*>(ui->Label_Yohaku), static_cast<QWidget*>(ui->Edit_Yohaku)}) {
        control->setEnabled(onPaper);
    }
}

// The backs' order and turn matter only to sides printed by hand.
void TForm2::FollowDuplex() {
    const bool manual = DuplexOfItem(ui->Cmb_Ryomen->currentIndex()) == Duplex::manual;
    for (QWidget* control : {static_cast<QWidget*>(ui->Label_Uramen), static_cast<QWidget*>(ui->Cmb_Uramen),
                             static_cast<QWidget*>(ui->Box_UraKaiten)}) {
        control->setEnabled(manual);
    }
}

// The overlap matters only to double-page spreads that are split.
void TForm2::FollowSplit() {
    const bool split = ui->Box_Bunkatsu->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(ui->Label_Kasane), static_cast<QWidget*>(ui->Edit_Kasane)}) {
        control->setEnabled(split);
    }
}

PrintSettings TForm2::Settings() const {
    PrintSettings settings;
    settings.paper = PaperOfItem(ui->Cmb_Yoshi->currentIndex());
    // With no paper, scale and margin keep their PrintSettings defaults, matching their disabled
    // controls; the split overlap and the manual duplex fields below work the same way.
    if (!settings.paper.empty()) {
        settings.scale = ScaleOfItem(ui->Cmb_Bairitsu->currentIndex());
        settings.margin = Millimetres(ui->Edit_Yohaku->value());
    }
    settings.keepColour = ui->Box_Iro->isChecked();
    settings.padding = PaddingOfItem(ui->Cmb_Hakushi->currentIndex());
    settings.splitWide = ui->Box_Bunkatsu->isChecked();
    if (settings.splitWide) {
        settings.splitOverlap = Millimetres(ui->Edit_Kasane->value());
    }
    // The spin box's value is taken as the number of sheets per signature.
    settings.signatureSheets = static_cast<std::size_t>(ui->Edit_Oricho->value());
    settings.creep = Millimetres(ui->Edit_Creep->value());
    settings.duplex = DuplexOfItem(ui->Cmb_Ryomen->currentIndex());
    if (settings.duplex == Duplex::manual) {
        settings.backs = BackOrderOfItem(ui->Cmb_Uramen->currentIndex());
        settings.turnBacks = ui->Box_UraKaiten->isChecked();
    }
    settings.pageNumbers = ui->Box_Nombre->isChecked();
    settings.pdfFile = ui->Edit_Pdf->text().toStdString();
    return settings;
}

void TForm2::Button_PdfClick() {
    // Until the main window hands over its dialogs, both file buttons do nothing.
    if (dialogs == nullptr) {
        return;
    }
    if (const auto file = dialogs->ChooseSaveFile(this, Text("冊子のPDFの保存先"), Text("PDF (*.pdf)"))) {
        ui->Edit_Pdf->setText(*file);
    }
}

// The printer's test sheet on the chosen paper (A4 without one), written where
// the user says; it never replaces one of the pages shown.
void TForm2::Button_RyomenTestClick() {
    if (dialogs == nullptr) {
        return;
    }
    const auto file =
        dialogs->ChooseSaveFile(this, Text("両面印刷のテスト用紙の保存先"), Text("PDF (*.pdf)"));
    if (!file) {
        return;
    }
    const std::string paper = PaperOfItem(ui->Cmb_Yoshi->currentIndex());
    // The dereference assumes every name in the paper table, and A4, parses.
    const vornalis::SheetSize sheet = *vornalis::ParseSheetSize(paper.empty() ? std::string("A4") : paper);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Inside the try, so an EngineError from it or from the writing restores the cursor and is
        // shown.
        vornalis::RequireTextFont();
        vornalis::WriteFileAt(
            file->toStdString(), "PDF",
            [&](vornalis::ByteSink& sink) { vornalis::EncodeTestSheetPdf(sheet, sink); },
            vornalis::PageFiles(shownRun.settings));
        QApplication::restoreOverrideCursor();
    } catch (const vornalis::EngineError& error) {
        QApplication::restoreOverrideCursor();
        dialogs->ShowError(this, Text("両面印刷のテスト用紙を書き出せませんでした: %1").arg(error.what()));
    }
}

TForm2::PictureKey TForm2::KeyOf(const SpreadPictureRequest& run) const {
    // Settings() is read live from the controls; the key holds what the pictures depend on.
    PictureKey key{run.settings.pageList, run.settings.sourceFolderText, run.settings.binding, run.Nodo,
                   Settings()};
    // Cleared, so that typing a PDF path never repaints the pictures.
    key.settings.pdfFile.clear();
    return key;
}

void TForm2::ShowNoSheets(const QString& why) {
    // Stops pending and running thumbnail work and forgets the key, so the next run with sheets
    // makes its pictures anew.
    picturesDelay.stop();
    smallPictures->Cancel();
    shownKey.reset();
    shownLabels.clear();
    sheets->SetSpreads({}, false);
    sheets->SetMessage(why);
    ShowWarning(QString());
    ui->Memo_Tejun->setPlainText(QString());
    largeWindow->hide();
}

void TForm2::PreviewRun(const SpreadPictureRequest& run, const QString& refusal) {
    if (!refusal.isEmpty()) {
        ShowNoSheets(refusal);
        return;
    }
    try {
        // Anything thrown while building the labels or the warning is shown in place of the
        // sheets.
        shownLabels = LabelsOfSpreads(run.settings);
        ShowWarning(UnfacedHalvesText(run.settings));
    } catch (const std::exception& error) {
        ShowNoSheets(QString::fromStdString(error.what()));
        return;
    }
    const PictureKey key = KeyOf(run);
    // With an equal key the views keep their pictures (SetSpreads's second argument) and no new
    // ones are requested.
    const bool picturesHold = shownKey == key;
    shownRun = run;
    shownKey = key;
    sheets->SetMessage(QString());
    sheets->SetSpreads(shownLabels, picturesHold);
    ui->Memo_Tejun->setPlainText(StepsText(run.settings));
    if (!picturesHold) {
        // Work in progress is cancelled and the delay restarted, so quick changes make a single
        // set of thumbnails.
        smallPictures->Cancel();
        picturesDelay.start();
    }
    // A visible enlargement follows the new run; if its sheet no longer exists, the window is
    // hidden. Example: with 3 spreads, sheet 1 shows spread 2 alone.
    if (largeSheetIndex && largeWindow->isVisible()) {
        if (2 * *largeSheetIndex < shownLabels.size()) {
            largeSheet->SetSpreads(Slice(shownLabels, 2 * *largeSheetIndex, 2), picturesHold);
            if (!picturesHold) {
                // Large pictures are requested at once, without the delay.
                MakeLargePictures();
            }
        } else {
            largeWindow->hide();
        }
    }
}

void TForm2::MakeSmallPictures() {
    // Every spread of the run, indices 0 to n-1, is requested.
    std::vector<std::size_t> spreads(shownLabels.size());
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        spreads[i] = i;
    }
    smallPictures->Request(shownRun, std::move(spreads));
}

void TForm2::MakeLargePictures() {
    const std::size_t first = 2 * *largeSheetIndex;
    std::vector<std::size_t> spreads;
    // Two spreads per sheet, one for the last sheet of an odd count.
    for (std::size_t i = first; i < std::min(first + 2, shownLabels.size()); ++i) {
        spreads.push_back(i);
    }
    largePictures->Request(shownRun, std::move(spreads));
}

void TForm2::SheetClick(std::size_t sheet) {
    largeSheetIndex = sheet;
    // Pictures are never kept here, since a click may name a different sheet.
    largeSheet->SetSpreads(Slice(shownLabels, 2 * sheet, 2), false);
    MakeLargePictures();
    largeWindow->show();
    largeWindow->raise();
    largeWindow->activateWindow();
}

void TForm2::ShowWarning(const QString& warning) {
    ui->Label_Chui->setText(warning);
    // Hidden when empty, so no blank row is left.
    ui->Label_Chui->setVisible(!warning.isEmpty());
}

void TForm2::ShowFailureCause(const QString& cause) {
    ui->Label_Genin->setText(cause);
}

// A window minimised keeps its preview; one closed makes it anew when shown again.
void TForm2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    picturesDelay.stop();
    smallPictures->Cancel();
    largePictures->Cancel();
    // Forgetting the key makes the next PreviewRun paint every picture again.
    shownKey.reset();
    largeWindow->hide();
}
