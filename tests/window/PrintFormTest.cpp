/*
 * Tests the print settings window (TForm2) that the main window's Button4 opens, using the Window
 * fixture, page images written into temporary folders, and stubbed dialogs. Each test sets
 * controls by object name and then checks what reaches the join runner, the preview SheetsView,
 * the steps memo, the message and error lists and the written files. SetControls turns
 * "NAME=VALUE" strings into control changes. PrintOptionsOfRun captures the PrintOptions that a
 * replacement runner receives without writing anything. HeldPainter and the fixture runner's gate
 * let a test stop background work part way, so it can check what happens while that work waits.
 */
#include "PrintForm.h"
#include "SheetsView.h"
#include "WindowFixtures.h"

#include "Error.h"
#include "compose/Preview.h"
#include "fixtures/PdfReading.h"
#include "paper/SheetSize.h"
#include "run/JoinRun.h"
#include "run/PrintSteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <map>
#include <optional>

namespace {

// Looks the control up by object name among all descendants, since findChild searches recursively
// by default. qFatal ends the whole test process rather than the current test, so a renamed
// control stops the run and prints its name.
template <class Control> Control* Find(QWidget* parent, const char* name) {
    auto* control = parent->findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}

// The print settings window, opened with the main window's button.
TForm2* OpenPrintForm(Window& window) {
    // The click opens the window or shows it again. findChild then returns the first TForm2 under
    // the main form, or nullptr when none was made, which the callers check.
    QTest::mouseClick(window.Get<QPushButton>("Button4"), Qt::LeftButton);
    return window.form.findChild<TForm2*>();
}

// Reads every regular file in the folder, skipping subfolders and hidden files, keyed by file
// name. A file that cannot be opened is left out rather than failing. The std::map orders entries
// by name, so two results compare equal only when both the names and the bytes match.
std::map<QString, QByteArray> FileBytes(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            files[name] = file.readAll();
        }
    }
    return files;
}

// Returns the spread names in the preview's order, for example 1a, 1b, 2a, 2b for two sheets.
QStringList Names(const SheetsView* sheets) {
    QStringList names;
    for (const PreviewSpread& spread : sheets->Spreads()) {
        names << spread.labels.name;
    }
    return names;
}

// This is false for an empty list, so QTRY_VERIFY(AllMade(...)) waits until spreads exist and each
// is made. A preview with no sheets never passes it.
bool AllMade(const SheetsView* sheets) {
    const auto& spreads = sheets->Spreads();
    return !spreads.empty() && std::all_of(spreads.begin(), spreads.end(),
                                           [](const PreviewSpread& spread) { return spread.made; });
}

// A painter whose pictures say which binding they were made for (red for
// right, blue for left), and that waits for the test's word while it is held.
struct HeldPainter {
    // The test thread keeps running while a held call waits on the gate, so the calls run on
    // another thread. That is why held and calls are atomic. The index argument is ignored.
    QImage operator()(const vornalis::SpreadRecipe& recipe, std::size_t) {
        ++calls;
        // While held, each picture waits for one permit from gate.release(). Releasing n permits
        // lets n calls finish.
        if (held) {
            gate.acquire();
        }
        // Only the colour matters here, and tests read it at pixel (0, 0). The 20 x 10 size is
        // never checked.
        QImage picture(20, 10, QImage::Format_RGB888);
        picture.fill(recipe.binding == vornalis::Binding::right ? Qt::red : Qt::blue);
        return picture;
    }

    std::atomic<bool> held = false;
    std::atomic<int> calls = 0;
    QSemaphore gate;
};

// A drag from a file manager carrying these local paths.
struct FileDrag {
    // Carries the paths both as file URLs and as newline-joined text, so a field that reads either
    // form sees the same drag.
    explicit FileDrag(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data.setUrls(urls);
        data.setText(paths.join(QLatin1Char('\n')));
    }

    // True when the field takes the drag and then the drop; the drop's action is kept.
    bool DropOn(QWidget* field, Qt::DropActions offered) {
        // Both events use the same point. The drop is sent even when the enter event was refused,
        // so the result needs both to be accepted.
        QDragEnterEvent enter(QPoint(4, 4), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QDropEvent drop(QPointF(4, 4), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        // Kept so a test can check which action the field chose from those offered.
        action = drop.dropAction();
        return enter.isAccepted() && drop.isAccepted();
    }

    QMimeData data;
    Qt::DropAction action = Qt::IgnoreAction;
};

} // namespace

// Slots run in declaration order. Each test builds its own Window, so no state is shared between
// tests apart from the application settings made in initTestCase.
class PrintFormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void printButtonIsAnchoredAtTheLeftAndBottom();
    void printButtonOpensOneWindowThatClosesWithTheMainWindow();
    void defaultsGiveTodaysFiles();
    void eachSettingReachesTheRun_data();
    void eachSettingReachesTheRun();
    void paperReachesTheRunAndThePreview();
    void manualDuplexOffersItsBacksAndShowsItsSteps();
    void paddingGivesTheNamesOfThePaddedBooklet();
    void pageArrangementReachesTheRun_data();
    void pageArrangementReachesTheRun();
    void splitDoublePageSpreadsMakeTheirOwnSheets();
    void halvesThatDoNotFaceAreWarnedOf();
    void signaturesPairThePagesOfEachGroup();
    void testSheetButtonWritesTheTestSheet();
    void cancelledPdfBrowseChangesNothing();
    void printSettingsTakeNoInputDuringARun();

    void previewShowsEverySheetWithItsPages();
    void previewFollowsTheListsAndSettings();
    void previewOfAnOutdatedRequestIsDropped();
    void previewSaysWhyThereAreNoSheets();
    void clickOnASheetShowsItLarge();

    void droppedFolderFillsItsField_data();
    void droppedFolderFillsItsField();

    void failedRunShowsItsCause();
    void failedPageIsNamedWithItsSpread();
};

// Runs once before every other slot.
void PrintFormTest::initTestCase() {
    QApplication::setApplicationDisplayName(QStringLiteral("Vornalis"));
    // The geometry checks compare client sizes directly. A window manager frame would shift them,
    // so other platforms are refused up front.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("offscreen"),
             "run under QT_QPA_PLATFORM=offscreen: the window sizes assume no window frame");
}

// The button must keep its place in the bottom-left corner as the form grows and shrinks.
void PrintFormTest::printButtonIsAnchoredAtTheLeftAndBottom() {
    Window window;
    QVERIFY(window.Show());
    auto* button = window.Get<QPushButton>("Button4");
    // At 632 pixels high, the check below needs the button's bottom row at 595, which is rows 571
    // to 595 for a 25-pixel button. That leaves 36 rows below it, and the same gap must hold at
    // 700 and 436.
    for (const QSize& clientSize : {QSize(550, 632), QSize(800, 700), QSize(546, 436)}) {
        window.form.resize(clientSize);
        QCOMPARE(button->x(), 26);
        QCOMPARE(window.form.height() - button->geometry().bottom() - 1, 632 - 596);
        QCOMPARE(button->size(), QSize(120, 25));
    }
}

// Checks one shared, non-modal window that uses the main window's font and hides with the main
// window.
void PrintFormTest::printButtonOpensOneWindowThatClosesWithTheMainWindow() {
    Window window;
    QVERIFY(window.Show());
    TForm2* printForm = OpenPrintForm(window);
    QVERIFY(printForm != nullptr);
    QCOMPARE(printForm->objectName(), QStringLiteral("Form2"));
    QVERIFY(printForm->isWindow());
    QVERIFY(printForm->isVisible());
    QCOMPARE(printForm->windowModality(), Qt::NonModal);
    QCOMPARE(printForm->font(), window.form.font());

    // The main window still takes input while the print settings are open.
    auto* prefix = window.Get<QLineEdit>("Edit_Name");
    // Typing into the main window while the settings window is still visible proves it is not
    // modal.
    window.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    window.Type(prefix, QStringLiteral("x"));
    QCOMPARE(prefix->text(), QStringLiteral("x"));

    printForm->close();
    QVERIFY(!printForm->isVisible());
    // A second click returns the same object and makes no new child, so the window is kept and
    // shown again, not rebuilt.
    QCOMPARE(OpenPrintForm(window), printForm);
    QCOMPARE(window.form.findChildren<TForm2*>().size(), 1);
    QVERIFY(printForm->isVisible());

    // close() returning true means the main form accepted the close, and that takes the settings
    // window down too.
    QVERIFY(window.form.close());
    QVERIFY(!printForm->isVisible());
}

// The same run twice, once with the print settings never opened and once with
// them opened and left as they are: the same files, byte for byte.
void PrintFormTest::defaultsGiveTodaysFiles() {
    // The source folder is shared by both passes, so only the opening of the settings window
    // differs between the two runs.
    QTemporaryDir source;
    WritePages(source.path(), 8);
    std::map<QString, QByteArray> written[2];
    for (int opened = 0; opened < 2; ++opened) {
        Window window;
        // RunJoin is the real join, so real files are written and compared.
        window.form.SetJoinRunner(vornalis::RunJoin);
        QVERIFY(window.Show());
        QTemporaryDir destination;
        // Button1 takes the first answer as the source folder, and Button2 takes the second as the
        // destination.
        window.dialogs.folderAnswers = {source.path(), destination.path()};
        QTest::mouseClick(window.Get<QPushButton>("Button1"), Qt::LeftButton);
        QTest::mouseClick(window.Get<QPushButton>("Button2"), Qt::LeftButton);
        if (opened == 1) {
            QVERIFY(OpenPrintForm(window) != nullptr);
        }
        QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
        // The only message is the done text, so the run ended without a failure box.
        QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kRunDoneText)));
        written[opened] = FileBytes(destination.path());
    }
    // Eight pages make two sheets with two sides each, so four files are written.
    QCOMPARE(written[0].size(), std::size_t{4});
    QVERIFY(written[0] == written[1]);
}

namespace {

// Sets the print settings' controls as "NAME=VALUE" says: a combo box's item,
// a check box's state (0 or 1), a length field's or count's figure, or the PDF
// chosen with its browse button (Button_Pdf=FILE).
void SetControls(Window& window, TForm2* printForm, const QStringList& settings) {
    // section(1) keeps everything after the first '=', so a value may itself contain '='.
    for (const QString& setting : settings) {
        const QString name = setting.section(QLatin1Char('='), 0, 0);
        const QString value = setting.section(QLatin1Char('='), 1);
        // Button_Pdf is matched by name before any type checks. The PDF is chosen through the
        // stubbed save dialog, just as a user would choose it.
        if (name == QLatin1String("Button_Pdf")) {
            window.dialogs.saveFileAnswers = {value};
            QTest::mouseClick(Find<QPushButton>(printForm, "Button_Pdf"), Qt::LeftButton);
        } else if (auto* combo = printForm->findChild<QComboBox*>(name)) {
            combo->setCurrentIndex(value.toInt());
        } else if (auto* box = printForm->findChild<QCheckBox*>(name)) {
            // Only "1" checks the box. Any other value clears it.
            box->setChecked(value == QLatin1String("1"));
        } else if (auto* length = printForm->findChild<QDoubleSpinBox*>(name)) {
            length->setValue(value.toDouble());
        } else if (auto* count = printForm->findChild<QSpinBox*>(name)) {
            count->setValue(value.toInt());
        } else {
            QFAIL(qPrintable(QStringLiteral("no control %1").arg(name)));
        }
    }
}

// Makes the page file record that resolution.
void RecordResolution(const QString& file, int dotsPerMetre) {
    // Loads and saves the image in place, so the file keeps its pixels and gains the stated dots
    // per metre. For example, 23622 per metre is 600 dpi, 10000 is 254 dpi, and 7874 is 200 dpi.
    QImage page(file);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    QVERIFY(page.save(file));
}

// The print options a join receives from the window with those controls set,
// for four pages in the folder, the first recording 600 dots per inch: lengths
// on paper, page numbers and the PDF are measured at it.
std::optional<vornalis::PrintOptions> PrintOptionsOfRun(const QString& folder, const QStringList& settings) {
    // The replacement runner stores the options and returns a default outcome, so nothing is
    // written. received stays empty when the window refuses the run before calling the runner.
    Window window;
    std::optional<vornalis::PrintOptions> received;
    window.form.SetJoinRunner([&](const vornalis::JoinSettings& run, std::int32_t, vornalis::JoinObserver&) {
        received = run.print;
        return vornalis::JoinOutcome{};
    });
    if (!window.Show()) {
        return std::nullopt;
    }
    // The pages are written after the window is shown and before the folder is chosen. Only p01
    // gets the 600 dpi resolution, since lengths are measured at the first page's resolution.
    WritePages(folder, 4);
    RecordResolution(QDir(folder).filePath(QStringLiteral("p01.png")), 23622);
    window.ChooseSource(folder);
    SetControls(window, OpenPrintForm(window), settings);
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    return received;
}

} // namespace

// Enum values are stored as ints so QFETCH can compare them.
void PrintFormTest::eachSettingReachesTheRun_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("rotateBacks");
    QTest::addColumn<int>("creep");
    // -1 here means the run must receive no manualDuplex at all.
    QTest::addColumn<int>("manualBacks"); // -1 when the printer prints both sides
    QTest::addColumn<bool>("manualTurn");
    QTest::addColumn<int>("pageNumbers");
    QTest::addColumn<bool>("pdf");
    const int none = int(vornalis::PagePadding::None);
    const int noNumbers = int(vornalis::PageNumbers::none);
    const int reverse = int(vornalis::BackOrder::reverse);
    // With nothing changed, every option stays at its default and no length is measured on paper.
    QTest::newRow("nothing changed") << QStringList() << none << false << 0 << -1 << false << noNumbers
                                     << false;
    // Cmb_Hakushi index 1 is padding at the end, and index 2 is padding before the last page.
    QTest::newRow("blank pages at the end") << QStringList{"Cmb_Hakushi=1"} << int(vornalis::PagePadding::End)
                                            << false << 0 << -1 << false << noNumbers << false;
    QTest::newRow("blank pages before the back cover")
        << QStringList{"Cmb_Hakushi=2"} << int(vornalis::PagePadding::BeforeLast) << false << 0 << -1 << false
        << noNumbers << false;
    // 2.5 mm at the first page's 600 dpi is 59.06 pixels.
    QTest::newRow("creep in mm") << QStringList{"Edit_Creep=2.5"} << none << false << 59 << -1 << false
                                 << noNumbers << false;
    // Cmb_Ryomen index 1 turns the backs without manual duplex. Index 2 is manual duplex, whose
    // backs default to reverse order.
    QTest::newRow("duplex bound at the long edge")
        << QStringList{"Cmb_Ryomen=1"} << none << true << 0 << -1 << false << noNumbers << false;
    QTest::newRow("manual duplex") << QStringList{"Cmb_Ryomen=2"} << none << false << 0 << reverse << false
                                   << noNumbers << false;
    QTest::newRow("manual duplex, backs in order and turned")
        << QStringList{"Cmb_Ryomen=2", "Cmb_Uramen=1", "Box_UraKaiten=1"} << none << false << 0
        << int(vornalis::BackOrder::same) << true << noNumbers << false;
    // The back settings are chosen under manual duplex and then Cmb_Ryomen goes back to 0. None of
    // them may reach the run.
    QTest::newRow("backs' settings without manual duplex")
        << QStringList{"Cmb_Ryomen=2", "Cmb_Uramen=1", "Box_UraKaiten=1", "Cmb_Ryomen=0"} << none << false
        << 0 << -1 << false << noNumbers << false;
    // Box_Nombre gives page numbers of the fold kind.
    QTest::newRow("page numbers") << QStringList{"Box_Nombre=1"} << none << false << 0 << -1 << false
                                  << int(vornalis::PageNumbers::fold) << false;
    // The file name is turned into a path inside the test's temporary folder before the controls
    // are set.
    QTest::newRow("booklet PDF") << QStringList{"Button_Pdf=booklet.pdf"} << none << false << 0 << -1 << false
                                 << noNumbers << true;
}

// One row per setting, with every other option checked to still hold its default.
void PrintFormTest::eachSettingReachesTheRun() {
    QFETCH(QStringList, settings);
    QFETCH(int, padding);
    QFETCH(bool, rotateBacks);
    QFETCH(int, creep);
    QFETCH(int, manualBacks);
    QFETCH(bool, manualTurn);
    QFETCH(int, pageNumbers);
    QFETCH(bool, pdf);
    QTemporaryDir source;
    // replaceInStrings makes the PDF answer an absolute path, so it matches the pdfFile built the
    // same way below.
    settings.replaceInStrings(QStringLiteral("booklet.pdf"), QDir(source.path()).filePath("booklet.pdf"));
    const std::optional<vornalis::PrintOptions> received = PrintOptionsOfRun(source.path(), settings);
    QVERIFY(received.has_value());
    QCOMPARE(int(received->padding), padding);
    QCOMPARE(received->rotateBacks, rotateBacks);
    QCOMPARE(received->creep, creep);
    // manualDuplex is present exactly when the row expects a back order.
    QCOMPARE(received->manualDuplex.has_value(), manualBacks >= 0);
    if (received->manualDuplex) {
        QCOMPARE(int(received->manualDuplex->backs), manualBacks);
        QCOMPARE(received->manualDuplex->turnBacks, manualTurn);
    }
    QCOMPARE(int(received->pageNumbers), pageNumbers);
    const std::string pdfFile = QDir(source.path()).filePath("booklet.pdf").toStdString();
    QCOMPARE(received->pdfFile, pdf ? pdfFile : std::string());
    // The first page's 600 dpi is handed to the run only when a setting is measured on paper: a
    // PDF, a nonzero creep or page numbers. In every other case the default resolution is kept.
    const bool onPaper = pdf || creep != 0 || pageNumbers != int(vornalis::PageNumbers::none);
    QCOMPARE(received->bookletDotsPerInch, onPaper ? 600u : vornalis::PrintOptions().bookletDotsPerInch);
    // The settings window never asks the run for a preview file or a spread resolution.
    QVERIFY(received->previewFile.empty());
    QVERIFY(!received->spreadResolution);
}

// B5 pages onto B4 sheets at their own size, within a margin, in full colour;
// the preview then shows each spread on its sheet.
void PrintFormTest::paperReachesTheRunAndThePreview() {
    // Captures the options as PrintOptionsOfRun does, but keeps the window so the preview can be
    // inspected afterwards.
    Window window;
    std::optional<vornalis::PrintOptions> received;
    window.form.SetJoinRunner([&](const vornalis::JoinSettings& run, std::int32_t, vornalis::JoinObserver&) {
        received = run.print;
        return vornalis::JoinOutcome{};
    });
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 4);
    // All four pages record 7874 dots per metre, which is 200 dpi. Paper lengths are measured at
    // that resolution.
    for (int page = 1; page <= 4; ++page) {
        const QString file =
            QDir(source.path()).filePath(QStringLiteral("p%1.png").arg(page, 2, 10, QLatin1Char('0')));
        QImage image(file);
        image.setDotsPerMeterX(7874);
        image.setDotsPerMeterY(7874);
        QVERIFY(image.save(file));
    }
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    // Scale and margin stay disabled until a paper size is chosen.
    for (const char* name : {"Cmb_Bairitsu", "Edit_Yohaku"}) {
        QVERIFY2(!Find<QWidget>(printForm, name)->isEnabled(), name);
    }
    // Cmb_Yoshi index 4 must be B4, Cmb_Bairitsu index 2 must be the actual-size scale, and
    // Box_Iro keeps colour, as the checks below confirm.
    SetControls(window, printForm, {"Cmb_Bairitsu=2", "Edit_Yohaku=3", "Cmb_Yoshi=4", "Box_Iro=1"});
    for (const char* name : {"Cmb_Bairitsu", "Edit_Yohaku"}) {
        QVERIFY2(Find<QWidget>(printForm, name)->isEnabled(), name);
    }

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QVERIFY(received.has_value());
    QVERIFY(received->sheet == vornalis::ParseSheetSize("B4"));
    QCOMPARE(int(received->sheetScale), int(vornalis::SheetScale::Actual));
    // 3 mm at the pages' 200 dpi is 23.6 pixels.
    QCOMPARE(received->sheetMargin, 24);
    // The pages' 200 dpi reaches the run because the margin is measured on paper.
    QCOMPARE(received->bookletDotsPerInch, 200u);
    QVERIFY(received->keepColour);

    // The preview's pictures are the sheets: B4 landscape, white around the spread.
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");
    QTRY_VERIFY(AllMade(sheets));
    const QImage& picture = sheets->Spreads()[0].picture;
    QVERIFY2(sheets->Spreads()[0].failure.isEmpty(), qPrintable(sheets->Spreads()[0].failure));
    QCOMPARE(picture.height(), vornalis::kThumbnailHeight);
    const vornalis::SheetPixels b4 = vornalis::SheetSizeInPixels(*vornalis::ParseSheetSize("B4"), 200);
    // (2hT + w) / (2w) is T·h/w rounded to the nearest integer. The thumbnail is T high and h/w
    // times as wide, which is the B4 sheet turned landscape.
    QCOMPARE(picture.width(), int((2 * b4.height * vornalis::kThumbnailHeight + b4.width) / (2 * b4.width)));
    // The corner pixel lies in the margin, outside the spread, so it shows the white sheet.
    QCOMPARE(picture.pixelColor(1, 1), QColor(Qt::white));

    // Without paper, neither scale nor margin reaches the run.
    SetControls(window, printForm, {"Cmb_Yoshi=0"});
    received.reset();
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QVERIFY(received.has_value());
    QVERIFY(!received->sheet);
    QCOMPARE(received->sheetMargin, 0);
    QCOMPARE(int(received->sheetScale), int(vornalis::SheetScale::Fit));
}

// The backs' order and turn are offered only for sides printed by hand; the
// steps below the preview are the engine's for the settings of the moment.
void PrintFormTest::manualDuplexOffersItsBacksAndShowsItsSteps() {
    // Eight pages give a booklet that can be made, so the memo has steps to show.
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    auto* duplex = Find<QComboBox>(printForm, "Cmb_Ryomen");
    QCOMPARE(duplex->count(), 3);
    auto* steps = Find<QPlainTextEdit>(printForm, "Memo_Tejun");
    QVERIFY(steps->isReadOnly());
    // Rebuilds the expected text from the form's current Settings() and the same names and pages
    // the window has, then asks the engine for its steps. The memo must match it exactly after
    // each change.
    const auto expectedSteps = [&] {
        vornalis::JoinSettings run;
        run.pageList = {"p01.png", "p02.png", "p03.png", "p04.png",
                        "p05.png", "p06.png", "p07.png", "p08.png"};
        run.nameList = {"1a", "1b", "2a", "2b"};
        run.sourceFolderText = source.path().toStdString();
        ApplyPrintSettings(printForm->Settings(), run);
        return QString::fromStdString(
            vornalis::PrintStepsJapaneseText(vornalis::PlanPrintSteps(vornalis::PrintRunOf(run))));
    };
    QVERIFY(!steps->toPlainText().isEmpty());
    QCOMPARE(steps->toPlainText(), expectedSteps());

    // The two back controls are enabled only for index 2, which is manual duplex.
    for (int item = 0; item < duplex->count(); ++item) {
        duplex->setCurrentIndex(item);
        for (const char* name : {"Cmb_Uramen", "Box_UraKaiten"}) {
            QCOMPARE(Find<QWidget>(printForm, name)->isEnabled(), item == 2);
        }
        QCOMPARE(steps->toPlainText(), expectedSteps());
    }
    const QString manualSteps = steps->toPlainText();
    // Choosing a PDF changes the steps, and the new memo still matches the engine's text.
    SetControls(window, printForm, {"Button_Pdf=/tmp/booklet.pdf"});
    QVERIFY(steps->toPlainText() != manualSteps);
    QCOMPARE(steps->toPlainText(), expectedSteps());

    // No steps for a booklet that cannot be made.
    QTemporaryDir odd;
    // Six pages without padding cannot be paired, so the memo is cleared.
    WritePages(odd.path(), 6);
    window.ChooseSource(odd.path());
    QCOMPARE(steps->toPlainText(), QString());
}

// Six pages are refused as they stand, and make a booklet of eight with padding.
void PrintFormTest::paddingGivesTheNamesOfThePaddedBooklet() {
    // Stores the whole JoinSettings, so both the page list and the name list can be checked.
    Window window;
    std::optional<vornalis::JoinSettings> received;
    window.form.SetJoinRunner(
        [&](const vornalis::JoinSettings& settings, std::int32_t, vornalis::JoinObserver&) {
            received = settings;
            return vornalis::JoinOutcome{};
        });
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 6);
    window.ChooseSource(source.path());
    auto* names = window.Get<QListWidget>("List_A");
    // Before padding, six pages list only three names.
    QCOMPARE(Items(names), QStringList({"1a", "1b", "2a"}));
    TForm2* printForm = OpenPrintForm(window);
    Find<QComboBox>(printForm, "Cmb_Hakushi")->setCurrentIndex(1);
    // Padding at the end makes the names those of an eight-page booklet, with two sheets and four
    // sides.
    QCOMPARE(Items(names), QStringList({"1a", "1b", "2a", "2b"}));

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kRunDoneText)));
    QVERIFY(received.has_value());
    // The run gets the six real pages and four names. The blank pages are not added to the page
    // list.
    QCOMPARE(received->pageList.size(), std::size_t{6});
    QCOMPARE(received->nameList.size(), std::size_t{4});

    Find<QComboBox>(printForm, "Cmb_Hakushi")->setCurrentIndex(0);
    QCOMPARE(Items(names), QStringList({"1a", "1b", "2a"}));
    window.dialogs.messages.clear();
    received.reset();
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    // Without padding the run is refused with the not-multiple-of-four message, and the runner is
    // never called.
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kNotMultipleOfFourText)));
    QVERIFY(!received.has_value());
}

// Checks the split, overlap and signature options the same way as the other settings.
void PrintFormTest::pageArrangementReachesTheRun_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("splitWide");
    QTest::addColumn<int>("splitOverlap");
    QTest::addColumn<int>("signatureSheets");
    QTest::addColumn<unsigned>("dotsPerInch");
    const unsigned byDefault = vornalis::PrintOptions().bookletDotsPerInch;
    QTest::newRow("nothing changed") << QStringList() << false << 0 << 0 << byDefault;
    QTest::newRow("split") << QStringList{"Box_Bunkatsu=1"} << true << 0 << 0 << byDefault;
    // 2.5 mm at the first page's 600 dpi is 59.06 pixels.
    QTest::newRow("split with an overlap in mm")
        << QStringList{"Box_Bunkatsu=1", "Edit_Kasane=2.5"} << true << 59 << 0 << 600u;
    // Turning the split back off drops the overlap as well, leaving 0 and the default resolution.
    QTest::newRow("an overlap without split")
        << QStringList{"Box_Bunkatsu=1", "Edit_Kasane=2.5", "Box_Bunkatsu=0"} << false << 0 << 0 << byDefault;
    // Edit_Oricho sets the number of sheets per signature and does not change the resolution.
    QTest::newRow("signatures of two sheets") << QStringList{"Edit_Oricho=2"} << false << 0 << 2 << byDefault;
}

// The source folder starts empty because PrintOptionsOfRun writes the four pages itself.
void PrintFormTest::pageArrangementReachesTheRun() {
    QFETCH(QStringList, settings);
    QFETCH(bool, splitWide);
    QFETCH(int, splitOverlap);
    QFETCH(int, signatureSheets);
    QFETCH(unsigned, dotsPerInch);
    QTemporaryDir source;
    const std::optional<vornalis::PrintOptions> received = PrintOptionsOfRun(source.path(), settings);
    QVERIFY(received.has_value());
    QCOMPARE(received->splitWide, splitWide);
    QCOMPARE(received->splitOverlap, splitOverlap);
    QCOMPARE(received->signatureSheets, std::size_t(signatureSheets));
    QCOMPARE(received->bookletDotsPerInch, dotsPerInch);
    // The window never fills blankBefore.
    QVERIFY(received->blankBefore.empty());
}

// Seven page files whose fourth is a double-page spread, its halves in two
// colours, the first recording 254 dpi (10 pixels to the mm): split, they
// make a booklet of eight pages whose centre spread shows the wide page whole.
void PrintFormTest::splitDoublePageSpreadsMakeTheirOwnSheets() {
    // Uses the real join, so the written spread can be checked pixel by pixel.
    Window window;
    window.form.SetJoinRunner(vornalis::RunJoin);
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 7);
    // The 60 x 40 wide page has its left 30 columns in dark magenta and its right 30 in dark
    // green.
    QImage wide(60, 40, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 30; ++x) {
            wide.setPixelColor(x, y, Qt::darkMagenta);
        }
    }
    QVERIFY(wide.save(QDir(source.path()).filePath(QStringLiteral("p04.png"))));
    // 10000 dots per metre is 254 dpi, which is 10 pixels per millimetre.
    RecordResolution(QDir(source.path()).filePath(QStringLiteral("p01.png")), 10000);
    QTemporaryDir destination;
    window.dialogs.folderAnswers = {source.path(), destination.path()};
    QTest::mouseClick(window.Get<QPushButton>("Button1"), Qt::LeftButton);
    QTest::mouseClick(window.Get<QPushButton>("Button2"), Qt::LeftButton);
    TForm2* printForm = OpenPrintForm(window);
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");
    auto* steps = Find<QPlainTextEdit>(printForm, "Memo_Tejun");
    // Before splitting, seven files cannot be paired, so the preview shows the refusal.
    QCOMPARE(sheets->Message(), Text(vornalis::kNotMultipleOfFourText));
    QVERIFY(!Find<QWidget>(printForm, "Edit_Kasane")->isEnabled());

    // Splitting enables the overlap field and turns seven files into eight pages, which is two
    // sheets and four names.
    SetControls(window, printForm, {"Box_Bunkatsu=1"});
    QVERIFY(Find<QWidget>(printForm, "Edit_Kasane")->isEnabled());
    QCOMPARE(Items(window.Get<QListWidget>("List_A")), QStringList({"1a", "1b", "2a", "2b"}));
    QCOMPARE(sheets->SheetCount(), std::size_t{2});
    // The halves of p04 fall on reading pages 4 and 5, which face each other, so no warning is
    // shown.
    QVERIFY(Find<QLabel>(printForm, "Label_Chui")->isHidden());
    QVERIFY2(steps->toPlainText().startsWith(Text("8ページの冊子を用紙2枚に")),
             qPrintable(steps->toPlainText()));
    // Right binding: the right half is read first, so it is the right page of the centre spread.
    QCOMPARE(sheets->Spreads()[3].labels.leftPage, Text("p04.png（左半分）"));
    QCOMPARE(sheets->Spreads()[3].labels.rightPage, Text("p04.png（右半分）"));
    QCOMPARE(sheets->Spreads()[2].labels.leftPage, QStringLiteral("p03.png"));
    QCOMPARE(sheets->Spreads()[2].labels.rightPage, QStringLiteral("p05.png"));
    // Pictures are made in the background, so the test waits before reading pixels.
    QTRY_VERIFY(AllMade(sheets));
    const QImage& centre = sheets->Spreads()[3].picture;
    // x = 10 lies in the left half of the centre thumbnail and width − 10 lies in the right half.
    QCOMPARE(centre.pixelColor(10, 100), QColor(Qt::darkMagenta));
    QCOMPARE(centre.pixelColor(centre.width() - 10, 100), QColor(Qt::darkGreen));

    // Each half reaches 2 mm, 20 pixels, past the middle.
    SetControls(window, printForm, {"Edit_Kasane=2"});
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kRunDoneText)));
    QCOMPARE(QDir(destination.path()).entryList(QDir::Files),
             QStringList({"1a.png", "1b.png", "2a.png", "2b.png"}));
    const QImage written(QDir(destination.path()).filePath(QStringLiteral("2b.png")));
    // Each page of spread 2b shows 30 columns of its own half plus 20 columns of the other, so
    // each is 50 wide and the spread is 100 wide.
    QCOMPARE(written.size(), QSize(2 * (30 + 20), 40));
    // The left page spans x 0 to 49: 30 magenta columns, then 20 green. The right page spans 50 to
    // 99: 20 magenta columns up to 69, then green from 70.
    QCOMPARE(written.pixelColor(29, 0), QColor(Qt::darkMagenta));
    QCOMPARE(written.pixelColor(30, 0), QColor(Qt::darkGreen));
    QCOMPARE(written.pixelColor(69, 0), QColor(Qt::darkMagenta));
    QCOMPARE(written.pixelColor(70, 0), QColor(Qt::darkGreen));

    // An overlap wider than half the page is refused before anything is written.
    QTemporaryDir untouched;
    window.dialogs.folderAnswers = {untouched.path()};
    QTest::mouseClick(window.Get<QPushButton>("Button2"), Qt::LeftButton);
    SetControls(window, printForm, {"Edit_Kasane=5"});
    window.dialogs.messages.clear();
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(),
             QStringList({Text(vornalis::kRunFailedText), Text(vornalis::kRunDoneText)}));
    const QString cause = Find<QLabel>(printForm, "Label_Genin")->text();
    QVERIFY2(cause.startsWith(Text("見開き 2b")) && cause.contains(QStringLiteral("p04.png")),
             qPrintable(cause));
    QVERIFY(QDir(untouched.path()).entryList(QDir::Files).isEmpty());
    // The preview spread for 2b also records a failure, once its picture has been tried.
    QTRY_VERIFY(!sheets->Spreads()[3].failure.isEmpty());
}

// A double-page image third of seven files is split onto reading pages 3
// and 4, the two sides of one leaf: the window says so, and how to mend it.
void PrintFormTest::halvesThatDoNotFaceAreWarnedOf() {
    // Seven files with p03 wide put p03's halves on pages 3 and 4, the front and back of one leaf.
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 7);
    QImage wide(60, 40, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    // An all-green image is enough here, since only labels and the warning are checked.
    QVERIFY(wide.save(QDir(source.path()).filePath(QStringLiteral("p03.png"))));
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    auto* warning = Find<QLabel>(printForm, "Label_Chui");
    QVERIFY(warning->isHidden());

    SetControls(window, printForm, {"Box_Bunkatsu=1"});
    QVERIFY(!warning->isHidden());
    QCOMPARE(warning->text(),
             Text("p03.png の左右の半分は 3・4 ページ目になり、開いたときに向かい合いません。"
                  "その前に白紙のページを1枚足すと 4・5 ページ目になり、向かい合います。"));
    // The warning does not stop the preview, which still shows eight pages on two sheets.
    QCOMPARE(Find<SheetsView>(printForm, "Preview_Sheets")->SheetCount(), std::size_t{2});

    // Turning the split off hides the warning again.
    SetControls(window, printForm, {"Box_Bunkatsu=0"});
    QVERIFY(warning->isHidden());
}

// Sixteen pages in signatures of two sheets: each group of eight pages is
// paired as a booklet of its own, and the sheets are numbered on.
void PrintFormTest::signaturesPairThePagesOfEachGroup() {
    // Without signatures, sixteen pages nest as one booklet, so the outer spread holds p01 and
    // p16.
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 16);
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");
    QCOMPARE(sheets->Spreads()[0].labels.rightPage, QStringLiteral("p16.png"));

    // Two sheets per signature give four sheets. The first signature holds pages 1 to 8 and the
    // second holds 9 to 16, each nested on its own, so spread 4 pairs p09 with p16.
    SetControls(window, printForm, {"Edit_Oricho=2"});
    QCOMPARE(sheets->SheetCount(), std::size_t{4});
    QCOMPARE(Names(sheets), QStringList({"1a", "1b", "2a", "2b", "3a", "3b", "4a", "4b"}));
    struct Expected {
        std::size_t spread;
        const char* sheetSide;
        const char* left;
        const char* right;
    };
    for (const Expected& e : {Expected{0, "第1折・1枚目・表", "p01.png", "p08.png"},
                              Expected{3, "第1折・2枚目・裏", "p05.png", "p04.png"},
                              Expected{4, "第2折・3枚目・表", "p09.png", "p16.png"},
                              Expected{7, "第2折・4枚目・裏", "p13.png", "p12.png"}}) {
        const SpreadLabels& labels = sheets->Spreads()[e.spread].labels;
        QCOMPARE(labels.sheetSide, Text(e.sheetSide));
        QCOMPARE(labels.leftPage, QString::fromLatin1(e.left));
        QCOMPARE(labels.rightPage, QString::fromLatin1(e.right));
    }
    // The steps nest and fold each signature on its own.
    const QString steps = Find<QPlainTextEdit>(printForm, "Memo_Tejun")->toPlainText();
    QVERIFY2(steps.contains(Text("2つの折丁に分け")) && steps.contains(Text("第2折は用紙3〜4（3a が外側）")),
             qPrintable(steps));
    // The right side of the first thumbnail must show p08's own colour, read from its file.
    QTRY_VERIFY(AllMade(sheets));
    const QImage& first = sheets->Spreads()[0].picture;
    QCOMPARE(first.pixelColor(first.width() - 10, 100),
             QImage(QDir(source.path()).filePath(QStringLiteral("p08.png"))).pixelColor(0, 0));

    // Setting Edit_Oricho back to 0 returns to a single nest and unnumbered sheet sides.
    SetControls(window, printForm, {"Edit_Oricho=0"});
    QCOMPARE(sheets->Spreads()[0].labels.sheetSide, Text("1枚目・表"));
    QCOMPARE(sheets->Spreads()[0].labels.rightPage, QStringLiteral("p16.png"));
}

// The printer's test sheet goes where the file dialog says: two pages of the
// chosen paper, landscape, or of A4 without one; a file that cannot be
// written is told of in the error box.
void PrintFormTest::testSheetButtonWritesTheTestSheet() {
    // The button writes a PDF straight through the stubbed save dialog, without a run.
    Window window;
    QVERIFY(window.Show());
    TForm2* printForm = OpenPrintForm(window);
    auto* button = Find<QPushButton>(printForm, "Button_RyomenTest");
    QTemporaryDir scratch;
    struct Case {
        QString paper;
        double width;  // in mm
        double height; // in mm
    };
    // With no paper the sheet is A4 landscape, 297 x 210 mm. Cmb_Yoshi index 5 gives 257 x 182 mm.
    for (const Case& c : {Case{"Cmb_Yoshi=0", 297, 210}, Case{"Cmb_Yoshi=5", 257, 182}}) {
        SetControls(window, printForm, {c.paper});
        const QString file = QDir(scratch.path()).filePath(c.paper + QStringLiteral(".pdf"));
        window.dialogs.saveFileAnswers = {file};
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.dialogs.errors.isEmpty());
        const vornalis::fixtures::PdfView pdf = vornalis::fixtures::ReadPdfOrThrow(file.toStdString());
        QVERIFY(!pdf.warnings);
        QCOMPARE(pdf.pages.size(), std::size_t{2});
        for (const vornalis::fixtures::PdfPageView& page : pdf.pages) {
            // PDF sizes are in points, and points × 25.4 / 72 gives millimetres. For example,
            // 841.89 points is 297 mm.
            QCOMPARE(std::lround(page.width * 25.4 / 72), std::lround(c.width));
            QCOMPARE(std::lround(page.height * 25.4 / 72), std::lround(c.height));
            QCOMPARE(page.images.size(), std::size_t{1});
        }
    }
    QCOMPARE(window.dialogs.saveCaptions.size(), 2);

    // Cancelled, nothing is written; a folder that is not there is told of.
    const QStringList before = QDir(scratch.path()).entryList(QDir::Files);
    // An empty answer stands for a cancelled dialog. No file is written and no error is shown.
    window.dialogs.saveFileAnswers = {QString()};
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), before);
    QVERIFY(window.dialogs.errors.isEmpty());
    // The "gone" subfolder is never made, so writing fails and the error names the path.
    const QString nowhere = QDir(scratch.path()).filePath(QStringLiteral("gone/test.pdf"));
    window.dialogs.saveFileAnswers = {nowhere};
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window.dialogs.errors.size(), 1);
    QVERIFY2(window.dialogs.errors[0].startsWith(Text("両面印刷のテスト用紙を書き出せませんでした")) &&
                 window.dialogs.errors[0].contains(nowhere),
             qPrintable(window.dialogs.errors[0]));
    // Hidden files are listed too, so no partial or temporary file may remain after the failure.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), before);
    // The busy cursor is restored even when writing fails.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// A cancelled browse keeps both the field and the PDF reported by Settings().
void PrintFormTest::cancelledPdfBrowseChangesNothing() {
    Window window;
    QVERIFY(window.Show());
    TForm2* printForm = OpenPrintForm(window);
    auto* pdfField = Find<QLineEdit>(printForm, "Edit_Pdf");
    pdfField->setText(QStringLiteral("/tmp/kept.pdf"));
    window.dialogs.saveFileAnswers = {QString()};
    QTest::mouseClick(Find<QPushButton>(printForm, "Button_Pdf"), Qt::LeftButton);
    QCOMPARE(window.dialogs.saveCaptions.size(), 1);
    QCOMPARE(pdfField->text(), QStringLiteral("/tmp/kept.pdf"));
    QCOMPARE(printForm->Settings().pdfFile, std::string("/tmp/kept.pdf"));
}

// The fixture runner waits on its gate, so the run stays open until the queued check releases it.
void PrintFormTest::printSettingsTakeNoInputDuringARun() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    auto* padding = Find<QComboBox>(printForm, "Cmb_Hakushi");
    bool checkedDuringRun = false;
    // singleShot(0) queues the check, which then runs from the event loop while the Button3 click
    // is still being handled during the run.
    QTimer::singleShot(0, &window.form, [&] {
        // The guard releases the gate on every way out of the lambda. A failed QTRY or QCOMPARE
        // returns early, and without the release the run would never end.
        const auto release = qScopeGuard([&] { window.runner.gate.release(); });
        QTRY_VERIFY(window.form.IsJoinRunning());
        padding->setFocus();
        // Key presses on the combo box and on its window, and a click on the PDF button, must all
        // be ignored during the run.
        QTest::keyClick(padding, Qt::Key_Down);
        QTest::keyClick(printForm->windowHandle(), Qt::Key_Down, Qt::NoModifier);
        QTest::mouseClick(Find<QPushButton>(printForm, "Button_Pdf"), Qt::LeftButton);
        QCOMPARE(padding->currentIndex(), 0);
        QVERIFY(window.dialogs.saveCaptions.isEmpty());
        checkedDuringRun = true;
    });
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    // Proves the queued check ran before the click returned.
    QVERIFY(checkedDuringRun);
    // The ignored key press left padding off, so eight pages still give four names.
    QCOMPARE(Items(window.Get<QListWidget>("List_A")), QStringList({"1a", "1b", "2a", "2b"}));

    // Once the run is over, the same key press works again.
    QTest::keyClick(padding, Qt::Key_Down);
    QCOMPARE(padding->currentIndex(), 1);
}

// The engine's own thumbnails, labelled with the spread's name, sheet and side
// and its two pages as the picture shows them.
void PrintFormTest::previewShowsEverySheetWithItsPages() {
    // Uses the engine's own painter, so the pixels come from the page files.
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");
    // Eight pages make two sheets, each with two sides.
    QCOMPARE(sheets->SheetCount(), std::size_t{2});
    QTRY_VERIFY(AllMade(sheets));

    const auto& spreads = sheets->Spreads();
    QCOMPARE(Names(sheets), QStringList({"1a", "1b", "2a", "2b"}));
    const QStringList sides{Text("1枚目・表"), Text("1枚目・裏"), Text("2枚目・表"), Text("2枚目・裏")};
    // Right binding: the even spreads have page i at the left, the odd ones at the right.
    const QStringList left{"p01.png", "p07.png", "p03.png", "p05.png"};
    const QStringList right{"p08.png", "p02.png", "p06.png", "p04.png"};
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        QCOMPARE(spreads[i].labels.sheetSide, sides[int(i)]);
        QCOMPARE(spreads[i].labels.leftPage, left[int(i)]);
        QCOMPARE(spreads[i].labels.rightPage, right[int(i)]);
        QVERIFY(spreads[i].failure.isEmpty());
        // Two pages of 30 x 40 side by side, scaled to the thumbnail's height.
        QCOMPARE(spreads[i].picture.size(), QSize(300, vornalis::kThumbnailHeight));
        const QColor leftColour = QImage(QDir(source.path()).filePath(left[int(i)])).pixelColor(0, 0);
        const QColor rightColour = QImage(QDir(source.path()).filePath(right[int(i)])).pixelColor(0, 0);
        // x = 10 lies in the left page and x = 290 in the right page of the 300-pixel thumbnail.
        QCOMPARE(spreads[i].picture.pixelColor(10, 100), leftColour);
        QCOMPARE(spreads[i].picture.pixelColor(290, 100), rightColour);
    }
}

void PrintFormTest::previewFollowsTheListsAndSettings() {
    // Declared before the window so that it is destroyed after it. std::ref hands the window this
    // painter object rather than a copy.
    HeldPainter painter; // outlives the window that paints with it
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 6);
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    printForm->SmallPictures().SetPainter(std::ref(painter));
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");

    // Blank pages at the end: the last page pairs with a blank.
    Find<QComboBox>(printForm, "Cmb_Hakushi")->setCurrentIndex(1);
    QTRY_VERIFY(AllMade(sheets));
    QCOMPARE(Names(sheets), QStringList({"1a", "1b", "2a", "2b"}));
    QCOMPARE(sheets->Spreads()[0].labels.rightPage, Text("白紙"));
    QCOMPARE(sheets->Spreads()[3].labels.leftPage, QStringLiteral("p05.png"));
    QCOMPARE(sheets->Spreads()[0].picture.pixelColor(0, 0), QColor(Qt::red));

    // Left binding: the pictures are made anew and the pages change sides.
    window.Get<QComboBox>("Cmb_Toji")->setCurrentIndex(1);
    QTRY_VERIFY(AllMade(sheets) && sheets->Spreads()[0].picture.pixelColor(0, 0) == QColor(Qt::blue));
    QCOMPARE(sheets->Spreads()[0].labels.leftPage, Text("白紙"));
    QCOMPARE(sheets->Spreads()[0].labels.rightPage, QStringLiteral("p01.png"));

    // Backs turned: the pages of a back swap sides in the picture.
    QCOMPARE(sheets->Spreads()[1].labels.leftPage, QStringLiteral("p02.png"));
    // Cmb_Ryomen index 1 turns the backs, which swaps the pages of spread 1b while leaving the
    // front spread 1a as it was.
    Find<QComboBox>(printForm, "Cmb_Ryomen")->setCurrentIndex(1);
    QCOMPARE(sheets->Spreads()[1].labels.leftPage, Text("白紙"));
    QCOMPARE(sheets->Spreads()[1].labels.rightPage, QStringLiteral("p02.png"));
    QCOMPARE(sheets->Spreads()[0].labels.rightPage, QStringLiteral("p01.png"));

    // A new prefix changes only names: the pictures stay as they are.
    QTRY_VERIFY(AllMade(sheets));
    // Renaming must not repaint anything, so the painter's call count stays the same.
    const int callsBefore = painter.calls;
    window.Type(window.Get<QLineEdit>("Edit_Name"), QStringLiteral("s"));
    // The names take the prefix once it is typed and Box_Name is checked.
    window.Get<QCheckBox>("Box_Name")->setChecked(true);
    QCOMPARE(Names(sheets), QStringList({"s1a", "s1b", "s2a", "s2b"}));
    QVERIFY(AllMade(sheets));
    QCOMPARE(painter.calls.load(), callsBefore);

    // A folder with other pages.
    QTemporaryDir other;
    WritePages(other.path(), 4);
    // A four-page folder shrinks the preview to one sheet, and its pictures are made again.
    window.ChooseSource(other.path());
    QCOMPARE(sheets->SheetCount(), std::size_t{1});
    QTRY_VERIFY(AllMade(sheets));
    QCOMPARE(sheets->Spreads()[0].labels.rightPage, QStringLiteral("p01.png"));
}

void PrintFormTest::previewOfAnOutdatedRequestIsDropped() {
    HeldPainter painter; // outlives the window that paints with it
    // Each painting waits for a permit, so requests pile up behind the gate.
    painter.held = true;
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    printForm->SmallPictures().SetPainter(std::ref(painter));
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");
    // Pictures for right binding are being made when the binding changes.
    window.Get<QComboBox>("Cmb_Toji")->setCurrentIndex(1);
    window.Get<QComboBox>("Cmb_Toji")->setCurrentIndex(0);
    QTRY_VERIFY(painter.calls > 0);
    QList<QColor> handed;
    // Connected only now, so only pictures handed out after this point are counted.
    connect(&printForm->SmallPictures(), &SpreadPictures::PictureMade, this,
            [&](std::size_t, const QImage& picture, const QString&) { handed << picture.pixelColor(0, 0); });
    // The switch to left binding makes the pending right-binding request outdated. All permits are
    // then released so every waiting call can finish.
    window.Get<QComboBox>("Cmb_Toji")->setCurrentIndex(1);
    painter.held = false;
    painter.gate.release(100);

    QTRY_VERIFY(AllMade(sheets));
    for (const PreviewSpread& spread : sheets->Spreads()) {
        QCOMPARE(spread.picture.pixelColor(0, 0), QColor(Qt::blue));
    }
    // No red picture from the outdated request may be handed out. Exactly four pictures are handed
    // out, one for each spread of the eight-page booklet.
    QVERIFY(!handed.contains(QColor(Qt::red)));
    QCOMPARE(handed.size(), 4);
}

// Each reason the preview cannot show sheets appears as its message, and a valid state clears the
// message.
void PrintFormTest::previewSaysWhyThereAreNoSheets() {
    Window window;
    QVERIFY(window.Show());
    TForm2* printForm = OpenPrintForm(window);
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");
    QCOMPARE(sheets->Message(), Text(vornalis::kNoPagesText));

    QTemporaryDir source;
    WritePages(source.path(), 6);
    window.ChooseSource(source.path());
    QCOMPARE(sheets->Message(), Text(vornalis::kNotMultipleOfFourText));
    QCOMPARE(sheets->SheetCount(), std::size_t{0});

    // Index 2, padding before the last page, makes six pages into two sheets.
    Find<QComboBox>(printForm, "Cmb_Hakushi")->setCurrentIndex(2);
    QVERIFY(sheets->Message().isEmpty());
    QCOMPARE(sheets->SheetCount(), std::size_t{2});

    // A gutter the run would reject, said in the preview and not in an error box.
    auto* gutter = window.Get<QLineEdit>("Edit_Nodo");
    // Emptying the gutter and tabbing out of the field makes the preview report the bad value. No
    // error box is raised.
    window.Type(gutter, QString());
    QTest::keyClick(gutter, Qt::Key_Tab);
    QCOMPARE(sheets->Message(), Text("'' は整数ではありません."));
    QVERIFY(window.dialogs.errors.isEmpty());
    window.Type(gutter, QStringLiteral("4"));
    QVERIFY(sheets->Message().isEmpty());
    QTRY_VERIFY(AllMade(sheets));
    // The gutter is 4 pixels between two 30-pixel pages, scaled to the thumbnail's height. The
    // preview test's 300 pixels for 60 columns gives a scale of 5, so this is 320.
    QCOMPARE(sheets->Spreads()[0].picture.width(), (30 + 4 + 30) * vornalis::kThumbnailHeight / 40);
}

// Clicking the centre of the second sheet opens the large view of that sheet only.
void PrintFormTest::clickOnASheetShowsItLarge() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    TForm2* printForm = OpenPrintForm(window);
    auto* sheets = Find<SheetsView>(printForm, "Preview_Sheets");
    QTRY_VERIFY(AllMade(sheets));
    QTest::mouseClick(sheets, Qt::LeftButton, Qt::NoModifier, sheets->SheetRect(1).center());

    auto* large = Find<QWidget>(printForm, "Form2_Large");
    auto* largeSheet = Find<SheetsView>(printForm, "Preview_Large");
    QVERIFY(large->isVisible());
    QCOMPARE(Names(largeSheet), QStringList({"2a", "2b"}));
    QTRY_VERIFY(AllMade(largeSheet));
    // Pages of 30 x 40 are shown at their own size, not scaled up.
    QCOMPARE(largeSheet->Spreads()[0].picture.size(), QSize(60, 40));
    // Spread 2a's left page is p03, so its pixel colour must match that file.
    QCOMPARE(largeSheet->Spreads()[0].picture.pixelColor(0, 0),
             QImage(QDir(source.path()).filePath(QStringLiteral("p03.png"))).pixelColor(0, 0));

    // Sheet 2 no longer exists when the booklet shrinks to one sheet.
    QTemporaryDir smaller;
    WritePages(smaller.path(), 4);
    // With four pages only one sheet remains, and the large view of sheet 2 is hidden.
    window.ChooseSource(smaller.path());
    QVERIFY(!large->isVisible());
}

// Only a single folder that exists is taken, and only when copy or link is offered. A move-only
// drag, a file, two folders and a missing path are all refused.
void PrintFormTest::droppedFolderFillsItsField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a folder on the source field")
        << "Edit_Moto" << QStringList{"pages"} << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
        << true;
    QTest::newRow("a folder on the destination field")
        << "Edit_Saki" << QStringList{"pages"} << int(Qt::CopyAction | Qt::MoveAction) << true;
    QTest::newRow("a folder offered only to be moved")
        << "Edit_Saki" << QStringList{"pages"} << int(Qt::MoveAction) << false;
    QTest::newRow("a file") << "Edit_Moto" << QStringList{"pages/p01.png"} << int(Qt::CopyAction) << false;
    QTest::newRow("two folders") << "Edit_Moto" << QStringList{"pages", "other"} << int(Qt::CopyAction)
                                 << false;
    QTest::newRow("a folder that is gone")
        << "Edit_Saki" << QStringList{"gone"} << int(Qt::CopyAction) << false;
}

// Each row drops onto one field of a fresh window.
void PrintFormTest::droppedFolderFillsItsField() {
    QFETCH(QString, field);
    QFETCH(QStringList, dragged);
    QFETCH(int, offered);
    QFETCH(bool, taken);
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir scratch;
    // "pages" holds four pages and "other" is empty. "gone" is never made.
    QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("pages")));
    QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("other")));
    WritePages(QDir(scratch.path()).filePath(QStringLiteral("pages")), 4);
    QStringList paths;
    for (const QString& name : dragged) {
        paths << QDir(scratch.path()).filePath(name);
    }
    // qPrintable's buffer is used only during the call, while field is still alive.
    auto* target = window.Get<QLineEdit>(qPrintable(field));
    FileDrag drag(paths);

    QCOMPARE(drag.DropOn(target, Qt::DropActions(offered)), taken);
    // A taken drop puts the folder path in the field. A refused drop leaves the field empty.
    QCOMPARE(target->text(), taken ? paths.front() : QString());
    if (taken) {
        // The field picks link or copy from what was offered, never move.
        QVERIFY(drag.action == Qt::LinkAction || drag.action == Qt::CopyAction);
    }
    // Only a drop on the source field lists the four pages in List_B.
    const bool listed = taken && field == QLatin1String("Edit_Moto");
    QCOMPARE(window.Get<QListWidget>("List_B")->count(), listed ? 4 : 0);
    QVERIFY(window.dialogs.errors.isEmpty());
}

// The fixture runner fails while fail is set and waits for a gate permit. That permit is released
// before each click.
void PrintFormTest::failedRunShowsItsCause() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    window.runner.fail = true;
    window.runner.gate.release();
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(),
             QStringList({Text(vornalis::kRunFailedText), Text(vornalis::kRunDoneText)}));

    // Opened after the run, the print settings window tells why it failed.
    TForm2* printForm = OpenPrintForm(window);
    auto* cause = Find<QLabel>(printForm, "Label_Genin");
    // The cause names spread 1b, its sheet side, its two pages p07 and p02, and the runner's
    // failure text.
    for (const char* part : {"1b", "1枚目・裏", "p07.png", "p02.png", "the test's failure"}) {
        QVERIFY2(cause->text().contains(Text(part)), qPrintable(cause->text()));
    }

    // A run that succeeds takes the cause away.
    window.runner.fail = false;
    window.runner.gate.release();
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(cause->text(), QString());
}

// A corrupt third page: spread 2a, which holds it, fails, and its cause names the page.
void PrintFormTest::failedPageIsNamedWithItsSpread() {
    // Uses the real join, so the unreadable page fails while spreads are being written.
    Window window;
    window.form.SetJoinRunner(vornalis::RunJoin);
    QVERIFY(window.Show());
    QTemporaryDir source;
    QTemporaryDir destination;
    WritePages(source.path(), 8);
    // Overwriting p03 with text leaves a file that no image loader can read.
    QFile corrupt(QDir(source.path()).filePath(QStringLiteral("p03.png")));
    QVERIFY(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
    corrupt.write("not a picture at all");
    corrupt.close();
    window.dialogs.folderAnswers = {source.path(), destination.path()};
    QTest::mouseClick(window.Get<QPushButton>("Button1"), Qt::LeftButton);
    QTest::mouseClick(window.Get<QPushButton>("Button2"), Qt::LeftButton);
    // Opened before the run so the cause label is shown as soon as the run fails.
    TForm2* printForm = OpenPrintForm(window);

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(),
             QStringList({Text(vornalis::kRunFailedText), Text(vornalis::kRunDoneText)}));
    const QString cause = Find<QLabel>(printForm, "Label_Genin")->text();
    QVERIFY2(cause.startsWith(Text("見開き 2a")), qPrintable(cause));
    QVERIFY2(cause.contains(QStringLiteral("p03.png")), qPrintable(cause));
    // Only the spreads before 2a are in the folder. Spread 2a holds p03 as its left page, and
    // neither it nor 2b is written.
    QCOMPARE(QDir(destination.path()).entryList(QDir::Files), QStringList({"1a.png", "1b.png"}));
}

// QTEST_MAIN creates the application object and runs the slots in declaration order.
QTEST_MAIN(PrintFormTest)
#include "PrintFormTest.moc"
