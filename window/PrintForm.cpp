#include "PrintForm.h"
#include "ui_PrintForm.h"

#include "Fonts.h"
#include "SheetsView.h"
#include "run/PrintSteps.h"

#include <QHideEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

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
    return std::llround(shown * 10) * (vornalis::kUnitsPerMillimetre / 10);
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
    return itemIndex == 1 ? vornalis::BackOrder::same : vornalis::BackOrder::reverse;
}

// The printing steps of the run, or nothing when it cannot be planned.
QString StepsText(const vornalis::JoinSettings& settings) {
    try {
        return QString::fromStdString(
            vornalis::PrintStepsJapaneseText(vornalis::PlanPrintSteps(vornalis::PrintRunOf(settings))));
    } catch (const std::exception&) {
        return QString();
    }
}

std::vector<SpreadLabels> Slice(const std::vector<SpreadLabels>& labels, std::size_t first,
                                std::size_t count) {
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
    sheets = new SheetsView(kSmallPictureHeight);
    sheets->setObjectName(QStringLiteral("Preview_Sheets"));
    ui->Scroll_Preview->setWidget(sheets);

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

    FollowDuplex();
    picturesDelay.setSingleShot(true);
    picturesDelay.setInterval(kPicturesDelayMilliseconds);
    ConnectHandlers();
}

TForm2::~TForm2() = default;

void TForm2::SetDialogs(WindowDialogs* replacement) {
    dialogs = replacement;
}

void TForm2::ConnectHandlers() {
    const auto changed = [this] { emit SettingsChanged(); };
    for (QComboBox* combo : {ui->Cmb_Hakushi, ui->Cmb_Ryomen, ui->Cmb_Uramen}) {
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    }
    for (QCheckBox* box : {ui->Box_UraKaiten, ui->Box_Nombre}) {
        connect(box, &QCheckBox::toggled, this, changed);
    }
    connect(ui->Edit_Creep, &QDoubleSpinBox::valueChanged, this, changed);
    connect(ui->Edit_Pdf, &QLineEdit::textChanged, this, changed);
    connect(ui->Cmb_Ryomen, &QComboBox::currentIndexChanged, this, [this] { FollowDuplex(); });
    connect(ui->Button_Pdf, &QPushButton::clicked, this, [this] { Button_PdfClick(); });
    connect(sheets, &SheetsView::SheetClicked, this, [this](std::size_t sheet) { SheetClick(sheet); });
    connect(&picturesDelay, &QTimer::timeout, this, [this] { MakeSmallPictures(); });
    connect(smallPictures.get(), &SpreadPictures::PictureMade, sheets, &SheetsView::SetPicture);
    connect(largePictures.get(), &SpreadPictures::PictureMade, this,
            [this](std::size_t spreadIndex, const QImage& picture, const QString& failure) {
                if (largeSheetIndex && spreadIndex >= 2 * *largeSheetIndex) {
                    largeSheet->SetPicture(spreadIndex - 2 * *largeSheetIndex, picture, failure);
                }
            });
}

// The backs' order and turn matter only to sides printed by hand.
void TForm2::FollowDuplex() {
    const bool manual = DuplexOfItem(ui->Cmb_Ryomen->currentIndex()) == Duplex::manual;
    for (QWidget* control : {static_cast<QWidget*>(ui->Label_Uramen), static_cast<QWidget*>(ui->Cmb_Uramen),
                             static_cast<QWidget*>(ui->Box_UraKaiten)}) {
        control->setEnabled(manual);
    }
}

PrintSettings TForm2::Settings() const {
    PrintSettings settings;
    settings.padding = PaddingOfItem(ui->Cmb_Hakushi->currentIndex());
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
    if (dialogs == nullptr) {
        return;
    }
    if (const auto file = dialogs->ChooseSaveFile(this, Text("冊子のPDFの保存先"), Text("PDF (*.pdf)"))) {
        ui->Edit_Pdf->setText(*file);
    }
}

TForm2::PictureKey TForm2::KeyOf(const SpreadPictureRequest& run) const {
    PictureKey key{run.settings.pageList, run.settings.sourceFolderText, run.settings.binding, run.Nodo,
                   Settings()};
    key.settings.pdfFile.clear();
    return key;
}

void TForm2::ShowNoSheets(const QString& why) {
    picturesDelay.stop();
    smallPictures->Cancel();
    shownKey.reset();
    shownLabels.clear();
    sheets->SetSpreads({}, false);
    sheets->SetMessage(why);
    ui->Memo_Tejun->setPlainText(QString());
    largeWindow->hide();
}

void TForm2::PreviewRun(const SpreadPictureRequest& run, const QString& refusal) {
    if (!refusal.isEmpty()) {
        ShowNoSheets(refusal);
        return;
    }
    try {
        shownLabels = LabelsOfSpreads(run.settings);
    } catch (const std::exception& error) {
        ShowNoSheets(QString::fromStdString(error.what()));
        return;
    }
    const PictureKey key = KeyOf(run);
    const bool picturesHold = shownKey == key;
    shownRun = run;
    shownKey = key;
    sheets->SetMessage(QString());
    sheets->SetSpreads(shownLabels, picturesHold);
    ui->Memo_Tejun->setPlainText(StepsText(run.settings));
    if (!picturesHold) {
        smallPictures->Cancel();
        picturesDelay.start();
    }
    if (largeSheetIndex && largeWindow->isVisible()) {
        if (2 * *largeSheetIndex < shownLabels.size()) {
            largeSheet->SetSpreads(Slice(shownLabels, 2 * *largeSheetIndex, 2), picturesHold);
            if (!picturesHold) {
                MakeLargePictures();
            }
        } else {
            largeWindow->hide();
        }
    }
}

void TForm2::MakeSmallPictures() {
    std::vector<std::size_t> spreads(shownLabels.size());
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        spreads[i] = i;
    }
    smallPictures->Request(shownRun, std::move(spreads));
}

void TForm2::MakeLargePictures() {
    const std::size_t first = 2 * *largeSheetIndex;
    std::vector<std::size_t> spreads;
    for (std::size_t i = first; i < std::min(first + 2, shownLabels.size()); ++i) {
        spreads.push_back(i);
    }
    largePictures->Request(shownRun, std::move(spreads));
}

void TForm2::SheetClick(std::size_t sheet) {
    largeSheetIndex = sheet;
    largeSheet->SetSpreads(Slice(shownLabels, 2 * sheet, 2), false);
    MakeLargePictures();
    largeWindow->show();
    largeWindow->raise();
    largeWindow->activateWindow();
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
    shownKey.reset();
    largeWindow->hide();
}
