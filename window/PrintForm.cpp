#include "PrintForm.h"
#include "ui_PrintForm.h"

#include "Fonts.h"
#include "SheetsView.h"

#include <QHideEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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

std::vector<SpreadLabels> LabelsOfSpreads(const vornalis::JoinSettings& settings, std::size_t first,
                                          std::size_t end) {
    std::vector<SpreadLabels> labels;
    for (std::size_t i = first; i < end; ++i) {
        labels.push_back(LabelsOfSpread(settings, i));
    }
    return labels;
}

std::size_t SpreadCount(const vornalis::JoinSettings& settings) {
    return vornalis::PaddedPageCount(settings.pageList.size(), settings.print.padding) / 2;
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
    connect(ui->Cmb_Hakushi, &QComboBox::currentIndexChanged, this, changed);
    connect(ui->Cmb_Ryomen, &QComboBox::currentIndexChanged, this, changed);
    connect(ui->Edit_Creep, &QDoubleSpinBox::valueChanged, this, changed);
    connect(ui->Edit_Pdf, &QLineEdit::textChanged, this, changed);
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

PrintSettings TForm2::Settings() const {
    PrintSettings settings;
    settings.padding = PaddingOfItem(ui->Cmb_Hakushi->currentIndex());
    settings.creep = Millimetres(ui->Edit_Creep->value());
    settings.turnBacks = ui->Cmb_Ryomen->currentIndex() == 1;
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

void TForm2::PreviewRun(const SpreadPictureRequest& run, const QString& refusal) {
    if (!refusal.isEmpty()) {
        picturesDelay.stop();
        smallPictures->Cancel();
        shownKey.reset();
        sheets->SetSpreads({}, false);
        sheets->SetMessage(refusal);
        largeWindow->hide();
        return;
    }
    const PictureKey key = KeyOf(run);
    const bool picturesHold = shownKey == key;
    shownRun = run;
    shownKey = key;
    sheets->SetMessage(QString());
    sheets->SetSpreads(LabelsOfSpreads(run.settings, 0, SpreadCount(run.settings)), picturesHold);
    if (!picturesHold) {
        smallPictures->Cancel();
        picturesDelay.start();
    }
    if (largeSheetIndex && largeWindow->isVisible()) {
        if (2 * *largeSheetIndex < SpreadCount(run.settings)) {
            largeSheet->SetSpreads(
                LabelsOfSpreads(run.settings, 2 * *largeSheetIndex,
                                std::min(2 * *largeSheetIndex + 2, SpreadCount(run.settings))),
                picturesHold);
            if (!picturesHold) {
                MakeLargePictures();
            }
        } else {
            largeWindow->hide();
        }
    }
}

void TForm2::MakeSmallPictures() {
    std::vector<std::size_t> spreads(SpreadCount(shownRun.settings));
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        spreads[i] = i;
    }
    smallPictures->Request(shownRun, std::move(spreads));
}

void TForm2::MakeLargePictures() {
    const std::size_t first = 2 * *largeSheetIndex;
    std::vector<std::size_t> spreads;
    for (std::size_t i = first; i < std::min(first + 2, SpreadCount(shownRun.settings)); ++i) {
        spreads.push_back(i);
    }
    largePictures->Request(shownRun, std::move(spreads));
}

void TForm2::SheetClick(std::size_t sheet) {
    largeSheetIndex = sheet;
    const std::size_t first = 2 * sheet;
    largeSheet->SetSpreads(
        LabelsOfSpreads(shownRun.settings, first, std::min(first + 2, SpreadCount(shownRun.settings))),
        false);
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
