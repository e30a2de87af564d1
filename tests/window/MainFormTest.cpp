/*
 * Qt Test suite for the main window: the layout and initial state of its controls, the fields'
 * input rules, the browse and join buttons, and the window's behaviour during and after a join
 * run. Each test builds a Window fixture holding the form, a dialogs recorder and a runner. The
 * recorder supplies folder answers and collects instructions, errors and messages. The runner
 * counts its calls, and tests release its gate semaphore to let a run finish. Tests drive the form
 * through QTest key and mouse events or widget setters, find controls by object name, and assume
 * the offscreen platform that initTestCase checks for.
 */
#include "MainForm.h"
#include "ApplicationTitle.h"
#include "WindowFixtures.h"
#include "WindowTexts.h"

#include "Error.h"
#include "ErrorDisplay.h"
#include "run/JoinRun.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// One row per control: its object name, its parent's object name, its geometry in the parent, and
// the text it shows at start.
struct LaidOutControl {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* text;
};

// Texts are UTF-8 and go through Text() when the rows are built; an empty text marks a control
// that shows none.
const LaidOutControl kLayout[] = {
    {"Label2", "Form1", {32, 61, 63, 19}, "元フォルダ"},
    {"Label3", "Form1", {32, 111, 63, 19}, "先フォルダ"},
    {"Image1", "Form1", {48, 8, 459, 47}, ""},
    {"Image2", "Form1", {382, 176, 129, 153}, ""},
    {"Label1", "Form1", {80, 281, 60, 19}, "綴じ方向"},
    {"Label7", "Form1", {273, 248, 33, 19}, "pixel"},
    {"Label_Version", "Form1", {446, 53, 61, 19}, "Ver *.**"},
    {"Label8", "Form1", {80, 316, 64, 19}, "出力形式"},
    {"Button1", "Form1", {436, 78, 75, 25}, "参照.."},
    {"Button2", "Form1", {436, 128, 75, 25}, "参照.."},
    {"Edit_Moto", "Form1", {32, 80, 398, 27}, ""},
    {"Edit_Saki", "Form1", {32, 130, 398, 27}, ""},
    {"Button3", "Form1", {367, 549, 144, 47}, "結合"},
    {"Box_Zero", "Form1", {80, 216, 129, 17}, "ゼロ埋め桁固定"},
    {"Box_Name", "Form1", {80, 181, 121, 17}, "固定ファイル名"},
    {"Edit_Name", "Form1", {224, 176, 82, 27}, ""},
    {"Edit_Keta", "Form1", {224, 211, 24, 27}, "0"},
    {"Cmb_Toji", "Form1", {225, 278, 81, 27}, "右綴じ"},
    {"Box_Nodo", "Form1", {80, 250, 129, 17}, "ノドを入れる"},
    {"Edit_Nodo", "Form1", {224, 245, 43, 27}, "0"},
    {"Cmb_Opt", "Form1", {225, 313, 81, 27}, "PNG"},
    {"StatusBar1", "Form1", {0, 608, 534, 24}, ""},
    {"ProgressBar1", "StatusBar1", {370, 3, 144, 18}, ""},
    {"Panel1", "Form1", {26, 365, 487, 170}, ""},
    {"Label4", "Panel1", {40, 1, 141, 19}, "結合前ファイル名リスト"},
    {"Label6", "Panel1", {233, 0, 16, 19}, "→"},
    {"Label5", "Panel1", {301, 1, 141, 19}, "結合後ファイル名リスト"},
    {"List_B", "Panel1", {0, 26, 220, 140}, ""},
    {"List_A", "Panel1", {261, 26, 220, 140}, ""},
    {"Button4", "Form1", {26, 571, 120, 25}, "印刷の設定…"},
};

// QPushButton and QCheckBox both match the QAbstractButton cast. Lists, images, panels, the status
// bar and the progress bar fall through to the empty string, matching their empty rows.
QString ShownText(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(control)) {
        return field->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    return QString();
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // Each *_data slot adds the rows that the slot of the same name is run once for.
    void initTestCase();

    void applicationTitleFollowsTheExecutableName_data();
    void applicationTitleFollowsTheExecutableName();
    void errorDisplayAppendsAFullStop_data();
    void errorDisplayAppendsAFullStop();

    void everyControlStartsAsLaidOut_data();
    void everyControlStartsAsLaidOut();
    void controlsStartInTheirInitialState();
    void fontsAreTheLayoutsOrAJapaneseFallback();
    void tabOrderFollowsTheLayout();
    void shownWindowIsCentredAtTheMinimumHeightWithItsVersion();
    void anchoredControlsKeepTheirDistances_data();
    void anchoredControlsKeepTheirDistances();

    void digitFieldsTakeOnlyDigitsFromTheKeyboard();
    void browseButtonsAskWithTheirInstructions();
    void choosingTheSameFolderAgainRebuildsNothing();
    void typingCShowsTheMissingPathAndKeepsTheLists();
    void rejectedDigitCountLeavesTheNameListEmpty();
    void leavingAFieldChecksItsBox_data();
    void leavingAFieldChecksItsBox();
    void focusTakenByAnotherWindowIsNotLeavingTheField();
    void boxUncheckedByHandStaysUntilItsFieldIsLeftAgain();

    void joinRefusesPageCountsItCannotBind_data();
    void joinRefusesPageCountsItCannotBind();
    void emptyGutterAtJoinTimeShowsTheConversionError();
    void joinEndsWithItsMessagesAndStatus_data();
    void joinEndsWithItsMessagesAndStatus();
    void inputDuringARunIsDiscardedAndCloseRefused();
    void progressStartsAtZeroOnEveryRun();
    void runThatRaisesIsShownAndFreesTheWindow();
    void typicalUseWritesTheSpreads();
    void pageNamedInBytesThatAreNotUtf8IsStillJoined();
    void joinReadsTheListsAsTheyStand();
    void joinBindsAtTheSideChosenInItsList();
    void joinNeverPadsCreepsTurnsOrPreviews();
};

void MainFormTest::initTestCase() {
    // Sets the display name that the window title is compared against in
    // controlsStartInTheirInitialState.
    QApplication::setApplicationDisplayName(QStringLiteral("Vornalis"));
    // A failure here in initTestCase stops the whole suite, since every size and position below
    // depends on the platform.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("offscreen"),
             "run under QT_QPA_PLATFORM=offscreen: the window sizes assume no window frame");
}

void MainFormTest::applicationTitleFollowsTheExecutableName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    // The rows show the rule: the first character is kept as it is, the rest is lowered, and the
    // name is cut at its first dot, so ".hidden" gives an empty title.
    QTest::newRow("the program") << "Vornalis"
                                 << "Vornalis";
    QTest::newRow("upper case after the first") << "VORNALIS"
                                                << "Vornalis";
    QTest::newRow("first character kept lower") << "vornalis"
                                                << "vornalis";
    QTest::newRow("cut at the first dot") << "Vornalis.bin.old"
                                          << "Vornalis";
    QTest::newRow("no name before the dot") << ".hidden"
                                            << "";
}

void MainFormTest::applicationTitleFollowsTheExecutableName() {
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(fileName), title);
}

void MainFormTest::errorDisplayAppendsAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is appended unless the text is empty or ends in a dot, a closing bracket, a
    // comma or a quote mark; a slash still gets one.
    QTest::newRow("Japanese message")
        << Text("指定されたパスが見つかりません") << Text("指定されたパスが見つかりません.");
    QTest::newRow("ends in a quote mark below the dot")
        << Text("'' は整数ではありません") << Text("'' は整数ではありません.");
    QTest::newRow("letter") << "bad"
                            << "bad.";
    QTest::newRow("already a dot") << "done."
                                   << "done.";
    QTest::newRow("closing bracket is below the dot") << "(x)"
                                                      << "(x)";
    QTest::newRow("comma is below the dot") << "a,"
                                            << "a,";
    QTest::newRow("slash is above the dot") << "a/"
                                            << "a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void MainFormTest::errorDisplayAppendsAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // toStdString gives UTF-8, so the Japanese rows pass through the std::string interface and
    // back unchanged.
    QCOMPARE(QString::fromStdString(vornalis::ErrorDisplayText(message.toStdString())), shown);
}

void MainFormTest::everyControlStartsAsLaidOut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // The row is named after the control, so a failure names the control.
    for (const LaidOutControl& control : kLayout) {
        QTest::newRow(control.name) << QString::fromLatin1(control.name)
                                    << QString::fromLatin1(control.parent) << control.geometry
                                    << Text(control.text);
    }
}

void MainFormTest::everyControlStartsAsLaidOut() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Window window;
    // The laid-out client size, 534 x 632, before the window is first shown.
    QCOMPARE(window.form.size(), QSize(534, 632));
    auto* control = window.form.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(ShownText(control), text);
    // Only labels with text may grow to the right; every other control must keep its laid-out
    // rectangle exactly.
    if (qobject_cast<QLabel*>(control) != nullptr && !text.isEmpty()) {
        // A label grows to the right when its text needs more room in the font at hand.
        QCOMPARE(control->pos(), geometry.topLeft());
        QCOMPARE(control->height(), geometry.height());
        QVERIFY(control->width() >= geometry.width());
        // The label must be at least as wide as its size hint, or its text would be clipped.
        QVERIFY2(control->width() >= control->sizeHint().width(), "the label's text is cut off");
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
}

void MainFormTest::controlsStartInTheirInitialState() {
    Window window;
    QCOMPARE(window.form.windowTitle(), QStringLiteral("Vornalis"));
    for (const char* name : {"Box_Zero", "Box_Name", "Box_Nodo"}) {
        QVERIFY2(!window.Get<QCheckBox>(name)->isChecked(), name);
    }
    const QStringList bindings{Text("右綴じ"), Text("左綴じ")};
    const QStringList formats{"PNG", "JPG", "BMP"};
    // Both combo boxes hold fixed, non-editable items and start on the first one.
    for (const auto& [name, items] : {std::pair{"Cmb_Toji", bindings}, std::pair{"Cmb_Opt", formats}}) {
        auto* combo = window.Get<QComboBox>(name);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) {
            shown << combo->itemText(i);
        }
        QCOMPARE(shown, items);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY2(!combo->isEditable(), name);
    }
    for (const char* name : {"List_B", "List_A"}) {
        auto* list = window.Get<QListWidget>(name);
        QCOMPARE(list->count(), 0);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        list->addItems({QStringLiteral("p01.png"), QStringLiteral("q02.png")});
        // Rows are 19 pixels high, as in the layout.
        QCOMPARE(list->visualItemRect(list->item(1)).height(), 19);
        list->setCurrentRow(0);
        // With the rows "p01.png" and "q02.png", a keyboard search would move the current row to 1
        // on Q; it must stay at 0.
        QTest::keyClick(list, Qt::Key_Q);
        QVERIFY2(list->currentRow() == 0, "typing must not search the list");
    }
    auto* progress = window.Get<QProgressBar>("ProgressBar1");
    // The progress bar stays hidden and empty until a run starts.
    QVERIFY(progress->isHidden());
    QVERIFY(!progress->isTextVisible());
    QCOMPARE(progress->value(), 0);
    QCOMPARE(window.form.StatusPanelText(0), Text("どうも"));
    QCOMPARE(window.form.StatusPanelText(1), QString());
    // Panel 0 is 50 pixels wide at x 0, and panel 1 takes the rest: 534 - 50 = 484.
    QCOMPARE(window.Get<QLabel>("StatusBar1Panel0")->geometry(), QRect(0, 0, 50, 24));
    QCOMPARE(window.Get<QLabel>("StatusBar1Panel0")->frameShape(), QFrame::NoFrame);
    QCOMPARE(window.Get<QLabel>("StatusBar1Panel1")->geometry(), QRect(50, 0, 484, 24));

    auto* banner = window.Get<QLabel>("Image1");
    // The banner pixmap is 446 x 46 with an alpha channel. The illustration is 100 x 141 inside
    // its 129 x 153 label, unscaled and held at the top left.
    QCOMPARE(banner->pixmap().size(), QSize(446, 46));
    QVERIFY(banner->pixmap().hasAlphaChannel());
    auto* illustration = window.Get<QLabel>("Image2");
    QCOMPARE(illustration->pixmap().size(), QSize(100, 141));
    QVERIFY(!illustration->hasScaledContents());
    QCOMPARE(illustration->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask),
             Qt::AlignLeft | Qt::AlignTop);
}

void MainFormTest::fontsAreTheLayoutsOrAJapaneseFallback() {
    Window window;
    const QFont formFont = window.form.font();
    // The form asks for a 16-pixel font whose first family is the layout's. When that family is
    // not installed, the font actually used must at least support Japanese.
    QCOMPARE(formFont.pixelSize(), 16);
    QCOMPARE(formFont.families().value(0), QStringLiteral("Tahoma"));
    const QString used = QFontInfo(formFont).family();
    QVERIFY2(used == QLatin1String("Tahoma") ||
                 QFontDatabase::writingSystems(used).contains(QFontDatabase::Japanese),
             qPrintable(used));
    QCOMPARE(window.Get<QLabel>("Label4")->font().pixelSize(), 16);
    // The join button uses a 27-pixel font in the application's own family.
    QCOMPARE(window.Get<QPushButton>("Button3")->font().pixelSize(), 27);
    QCOMPARE(window.Get<QPushButton>("Button3")->font().family(), QApplication::font().family());
}

void MainFormTest::tabOrderFollowsTheLayout() {
    Window window;
    const QStringList expected{"Button1",  "Button2",   "Edit_Moto", "Edit_Saki", "Button3",  "Box_Zero",
                               "Box_Name", "Edit_Name", "Edit_Keta", "Cmb_Toji",  "Box_Nodo", "Edit_Nodo",
                               "Cmb_Opt",  "List_B",    "List_A",    "Button4"};
    QStringList chain;
    QWidget* start = window.Get<QWidget>("Button1");
    QWidget* current = start;
    // Walks nextInFocusChain from Button1, keeping only widgets that take Tab focus. The size
    // check stops the walk once the chain passes 16 names, in case it never returns to Button1.
    do {
        if ((current->focusPolicy() & Qt::TabFocus) != 0) {
            chain << current->objectName();
        }
        current = current->nextInFocusChain();
    } while (current != start && chain.size() <= expected.size());
    QCOMPARE(chain, expected);
}

void MainFormTest::shownWindowIsCentredAtTheMinimumHeightWithItsVersion() {
    Window window;
    QCOMPARE(window.Get<QLabel>("Label_Version")->text(), QStringLiteral("Ver *.**"));
    QVERIFY(window.Show());
    // On first show the window takes its minimum outer size of 550 x 440, not the laid-out height,
    // and the version label gets its real text.
    QCOMPARE(window.form.frameGeometry().size(), QSize(550, 440));
    QCOMPARE(window.Get<QLabel>("Label_Version")->text(), QStringLiteral("Ver 1.01"));
    QCOMPARE(window.form.frameGeometry().center(),
             QGuiApplication::primaryScreen()->availableGeometry().center());
    // At the minimum height the panel holding the lists shrinks to nothing.
    QCOMPARE(window.Get<QWidget>("Panel1")->height(), 0);

    // A resize below the minimum is held at 550 x 440, and hiding and showing again keeps that
    // size.
    window.form.resize(300, 200);
    QCOMPARE(window.form.frameGeometry().size(), QSize(550, 440));
    window.form.hide();
    window.form.show();
    QCOMPARE(window.form.frameGeometry().size(), QSize(550, 440));
}

void MainFormTest::anchoredControlsKeepTheirDistances_data() {
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<int>("folderFieldWidth");
    QTest::addColumn<int>("browseButtonX");
    QTest::addColumn<QPoint>("joinButtonPos");
    QTest::addColumn<int>("panelHeight");
    QTest::addColumn<int>("listHeight");
    QTest::addColumn<QRect>("statusBar");
    QTest::addColumn<int>("progressX");
    // At width 550, 16 more than the laid-out client width of 534, the fields grow by 16 to 414,
    // and the browse buttons (436 + 16 = 452), join button (367 + 16 = 383) and progress bar (370
    // + 16 = 386) move right by 16.
    QTest::newRow("laid-out height") << QSize(550, 632) << 414 << 452 << QPoint(383, 549) << 170 << 140
                                     << QRect(0, 608, 550, 24) << 386;
    // 266 wider and 68 taller than laid out: the fields are 398 + 266 = 664 wide, the join button
    // is at y 549 + 68 = 617, the panel is 238 high and the lists 208, and the status bar is at y
    // 676.
    QTest::newRow("wider and taller")
        << QSize(800, 700) << 664 << 702 << QPoint(633, 617) << 238 << 208 << QRect(0, 676, 800, 24) << 636;
    // 152 shorter: the panel gets 170 - 152 = 18. The lists would get 140 - 152, which is held at
    // 0.
    QTest::newRow("panel shorter than the lists need")
        << QSize(600, 480) << 464 << 502 << QPoint(433, 397) << 18 << 0 << QRect(0, 456, 600, 24) << 436;
    // The offscreen platform draws a 2-pixel frame round the window: the outer
    // minimum of 550 x 440 leaves a client area of 546 x 436.
    QTest::newRow("minimum") << QSize(546, 436) << 410 << 448 << QPoint(379, 353) << 0 << 0
                             << QRect(0, 412, 546, 24) << 382;
    // A client size below the minimum gives the same figures as the minimum row, because the
    // window does not shrink past it.
    QTest::newRow("below the minimum")
        << QSize(200, 100) << 410 << 448 << QPoint(379, 353) << 0 << 0 << QRect(0, 412, 546, 24) << 382;
}

void MainFormTest::anchoredControlsKeepTheirDistances() {
    QFETCH(QSize, clientSize);
    QFETCH(int, folderFieldWidth);
    QFETCH(int, browseButtonX);
    QFETCH(QPoint, joinButtonPos);
    QFETCH(int, panelHeight);
    QFETCH(int, listHeight);
    QFETCH(QRect, statusBar);
    QFETCH(int, progressX);
    Window window;
    QVERIFY(window.Show());
    window.form.resize(clientSize);
    // Whatever size is asked for, the outer frame stays at least 550 x 440.
    QVERIFY(window.form.frameGeometry().width() >= 550);
    QVERIFY(window.form.frameGeometry().height() >= 440);
    for (const char* name : {"Edit_Moto", "Edit_Saki"}) {
        QCOMPARE(window.Get<QWidget>(name)->width(), folderFieldWidth);
    }
    QCOMPARE(window.Get<QWidget>("Button1")->x(), browseButtonX);
    QCOMPARE(window.Get<QWidget>("Button2")->x(), browseButtonX);
    auto* joinButton = window.Get<QWidget>("Button3");
    QCOMPARE(joinButton->pos(), joinButtonPos);
    // The join button's bottom stays 36 pixels above the form's bottom, as laid out: 632 - (549 +
    // 47) = 36.
    QCOMPARE(window.form.height() - joinButton->geometry().bottom() - 1, 36);
    QCOMPARE(window.Get<QWidget>("Panel1")->height(), panelHeight);
    QCOMPARE(window.Get<QWidget>("List_B")->height(), listHeight);
    QCOMPARE(window.Get<QWidget>("List_A")->height(), listHeight);
    QCOMPARE(window.Get<QWidget>("StatusBar1")->geometry(), statusBar);
    // Panel 1 keeps filling the status bar beside the fixed 50-pixel panel 0.
    QCOMPARE(window.Get<QWidget>("StatusBar1Panel1")->width(), statusBar.width() - 50);
    QCOMPARE(window.Get<QWidget>("ProgressBar1")->pos(), QPoint(progressX, 3));

    // Back to the minimum and up again: nothing drifts.
    window.form.resize(550, 440);
    window.form.resize(clientSize);
    QCOMPARE(joinButton->pos(), joinButtonPos);
    QCOMPARE(window.Get<QWidget>("List_A")->height(), listHeight);
}

void MainFormTest::digitFieldsTakeOnlyDigitsFromTheKeyboard() {
    Window window;
    QVERIFY(window.Show());
    for (const char* name : {"Edit_Keta", "Edit_Nodo"}) {
        auto* field = window.Get<QLineEdit>(name);
        // Of "1a2- " only 1 and 2 are kept, and the full-width digit sent next is refused too, so
        // the ASCII 3 makes "123".
        window.Type(field, QStringLiteral("1a2- "));
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, Text("３"), Qt::NoModifier);
        QTest::keyClick(field, Qt::Key_3);
        QCOMPARE(field->text(), QStringLiteral("123"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("12"));
        // No length cap: 50 typed digits and 40000 digits set by program are all kept.
        window.Type(field, QStringLiteral("12345678901234567890123456789012345678901234567890"));
        QCOMPARE(field->text().size(), 50);
        field->setText(QString(40000, QLatin1Char('1')));
        QCOMPARE(field->text().size(), 40000);
    }
    auto* name = window.Get<QLineEdit>("Edit_Name");
    // The prefix field takes any characters, a hyphen included.
    window.Type(name, QStringLiteral("scan-"));
    QCOMPARE(name->text(), QStringLiteral("scan-"));

    // Pasting is not filtered like typing: "1" plus a pasted "x9" gives "1x9". When the clipboard
    // cannot be written, the test is skipped rather than failed.
    QGuiApplication::clipboard()->setText(QStringLiteral("x9"));
    if (QGuiApplication::clipboard()->text() != QLatin1String("x9")) {
        QSKIP("this platform has no clipboard to paste from");
    }
    auto* digits = window.Get<QLineEdit>("Edit_Keta");
    window.Type(digits, QStringLiteral("1"));
    QTest::keyClick(digits, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(digits->text(), QStringLiteral("1x9"));
}

void MainFormTest::browseButtonsAskWithTheirInstructions() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir destination;
    // The first answer is empty, as when the dialog is cancelled, and leaves Edit_Moto unchanged.
    // The second fills Edit_Saki.
    window.dialogs.folderAnswers = {QString(), destination.path()};
    QTest::mouseClick(window.Get<QPushButton>("Button1"), Qt::LeftButton);
    QTest::mouseClick(window.Get<QPushButton>("Button2"), Qt::LeftButton);
    QCOMPARE(window.dialogs.instructions, QStringList({Text("元フォルダの選択"), Text("先フォルダの選択")}));
    QCOMPARE(window.Get<QLineEdit>("Edit_Moto")->text(), QString());
    QCOMPARE(window.Get<QLineEdit>("Edit_Saki")->text(), destination.path());
    QVERIFY(window.dialogs.errors.isEmpty());
}

void MainFormTest::choosingTheSameFolderAgainRebuildsNothing() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    // Eight pages give four names, two sheets with sides a and b.
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    QCOMPARE(window.Get<QListWidget>("List_B")->count(), 8);
    QCOMPARE(Items(window.Get<QListWidget>("List_A")), QStringList({"1a", "1b", "2a", "2b"}));

    // The folder now holds 12 pages, but choosing the same folder again keeps the lists at 8 and 4
    // entries.
    WritePages(source.path(), 12);
    window.ChooseSource(source.path());
    QCOMPARE(window.Get<QListWidget>("List_B")->count(), 8);
    QVERIFY(window.dialogs.errors.isEmpty());
}

void MainFormTest::typingCShowsTheMissingPathAndKeepsTheLists() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    const QString previousDirectory = QDir::currentPath();
    QTemporaryDir emptyCurrent;
    // An empty current folder makes sure the relative text "C" names no existing path.
    QDir::setCurrent(emptyCurrent.path());

    // The change to the field is acted on at once: an error is shown and both lists keep their
    // entries.
    window.Type(window.Get<QLineEdit>("Edit_Moto"), QStringLiteral("C"));
    QDir::setCurrent(previousDirectory);
    QCOMPARE(window.dialogs.errors, QStringList(Text("指定されたパスが見つかりません.")));
    QCOMPARE(window.Get<QListWidget>("List_B")->count(), 8);
    QCOMPARE(window.Get<QListWidget>("List_A")->count(), 4);
}

void MainFormTest::rejectedDigitCountLeavesTheNameListEmpty() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    QTest::mouseClick(window.Get<QCheckBox>("Box_Zero"), Qt::LeftButton);
    QCOMPARE(window.Get<QListWidget>("List_A")->count(), 4);

    // As a paste would bring it: the keyboard alone cannot.
    window.Get<QLineEdit>("Edit_Keta")->setText(QStringLiteral("2x"));
    QCOMPARE(window.dialogs.errors, QStringList(Text("'2x' は整数ではありません.")));
    // Only the name list is emptied; the page list does not depend on the digit count.
    QCOMPARE(window.Get<QListWidget>("List_A")->count(), 0);
    QCOMPARE(window.Get<QListWidget>("List_B")->count(), 8);
}

void MainFormTest::leavingAFieldChecksItsBox_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leaveBy");
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<QString>("firstName");
    // Each row gives the text typed, how focus leaves (tab or a click on the named widget), the
    // box state expected afterwards, and the first name in List_A. A digit count of 2 gives "01a",
    // and the prefix "x" gives "x1a".
    QTest::newRow("prefix, tab away") << "Edit_Name"
                                      << "Box_Name"
                                      << "x"
                                      << "tab" << true << "x1a";
    QTest::newRow("prefix, another field clicked") << "Edit_Name"
                                                   << "Box_Name"
                                                   << "x"
                                                   << "Edit_Saki" << true << "x1a";
    QTest::newRow("no prefix leaves the box") << "Edit_Name"
                                              << "Box_Name"
                                              << ""
                                              << "tab" << false << "1a";
    QTest::newRow("two digits") << "Edit_Keta"
                                << "Box_Zero"
                                << "2"
                                << "tab" << true << "01a";
    QTest::newRow("digit count 0 is the default") << "Edit_Keta"
                                                  << "Box_Zero"
                                                  << "0"
                                                  << "tab" << false << "1a";
    // An emptied gutter field counts as a change and checks its box, while "0" or an empty prefix,
    // the defaults, leave it unchecked.
    QTest::newRow("gutter cleared is not 0") << "Edit_Nodo"
                                             << "Box_Nodo"
                                             << ""
                                             << "tab" << true << "1a";
    QTest::newRow("gutter 0 is the default") << "Edit_Nodo"
                                             << "Box_Nodo"
                                             << "0"
                                             << "Edit_Name" << false << "1a";
    // Leaving a field by clicking its own box ends with that box unchecked, but clicking another
    // box leaves it checked.
    QTest::newRow("gutter, then its own box clicked") << "Edit_Nodo"
                                                      << "Box_Nodo"
                                                      << "12"
                                                      << "Box_Nodo" << false << "1a";
    QTest::newRow("digits, then their own box clicked") << "Edit_Keta"
                                                        << "Box_Zero"
                                                        << "2"
                                                        << "Box_Zero" << false << "1a";
    QTest::newRow("gutter, then another box clicked") << "Edit_Nodo"
                                                      << "Box_Nodo"
                                                      << "12"
                                                      << "Box_Name" << true << "1a";
}

void MainFormTest::leavingAFieldChecksItsBox() {
    QFETCH(QString, field);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, leaveBy);
    QFETCH(bool, boxChecked);
    QFETCH(QString, firstName);
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());

    auto* edit = window.Get<QLineEdit>(qPrintable(field));
    window.Type(edit, typed);
    // Type leaves the focus in the field, so the leave below is the one being tested.
    QVERIFY(edit->hasFocus());
    if (leaveBy == QLatin1String("tab")) {
        QTest::keyClick(edit, Qt::Key_Tab);
    } else {
        QTest::mouseClick(window.Get<QWidget>(qPrintable(leaveBy)), Qt::LeftButton);
    }
    QVERIFY(!edit->hasFocus());
    QCOMPARE(window.Get<QCheckBox>(qPrintable(box))->isChecked(), boxChecked);
    QCOMPARE(window.Get<QListWidget>("List_A")->item(0)->text(), firstName);
    QVERIFY(window.dialogs.errors.isEmpty());
}

void MainFormTest::focusTakenByAnotherWindowIsNotLeavingTheField() {
    Window window;
    QVERIFY(window.Show());
    auto* prefix = window.Get<QLineEdit>("Edit_Name");
    window.Type(prefix, QStringLiteral("x"));

    // Another top-level window takes the focus; this must not count as leaving the field, so the
    // box stays unchecked.
    auto other = std::make_unique<QWidget>();
    auto* otherField = new QLineEdit(other.get());
    other->show();
    QVERIFY(QTest::qWaitForWindowActive(other.get()));
    otherField->setFocus();
    QCOMPARE(QApplication::focusWidget(), otherField);
    QVERIFY(!window.Get<QCheckBox>("Box_Name")->isChecked());

    // Destroying the other window gives the focus back to the prefix field, and only the Tab after
    // that checks the box.
    other.reset();
    window.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QTRY_COMPARE(QApplication::focusWidget(), prefix);
    QVERIFY(!window.Get<QCheckBox>("Box_Name")->isChecked());
    QTest::keyClick(prefix, Qt::Key_Tab);
    QVERIFY(window.Get<QCheckBox>("Box_Name")->isChecked());
}

void MainFormTest::boxUncheckedByHandStaysUntilItsFieldIsLeftAgain() {
    Window window;
    QVERIFY(window.Show());
    auto* prefix = window.Get<QLineEdit>("Edit_Name");
    auto* box = window.Get<QCheckBox>("Box_Name");
    window.Type(prefix, QStringLiteral("x"));
    QTest::keyClick(prefix, Qt::Key_Tab);
    QVERIFY(box->isChecked());

    // A box unchecked by hand stays so while focus moves between other fields, and is checked
    // again only when its own field is entered and left.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QTest::mouseClick(window.Get<QWidget>("Edit_Keta"), Qt::LeftButton);
    QTest::mouseClick(window.Get<QWidget>("Edit_Saki"), Qt::LeftButton);
    QVERIFY(!box->isChecked());

    QTest::mouseClick(prefix, Qt::LeftButton);
    QTest::mouseClick(window.Get<QWidget>("Edit_Saki"), Qt::LeftButton);
    QVERIFY(box->isChecked());
}

void MainFormTest::joinRefusesPageCountsItCannotBind_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("message");
    // The expected texts are the constants the form itself shows.
    QTest::newRow("no pages") << 0 << Text(vornalis::kNoPagesText);
    QTest::newRow("six pages") << 6 << Text(vornalis::kNotMultipleOfFourText);
}

void MainFormTest::joinRefusesPageCountsItCannotBind() {
    QFETCH(int, pages);
    QFETCH(QString, message);
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), pages);
    window.ChooseSource(source.path());
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(message));
    // The message is shown without the busy cursor, before any run starts, and the runner is never
    // called.
    QVERIFY(!window.dialogs.messages.front().underBusyCursor);
    QCOMPARE(window.runner.calls.load(), 0);
    QVERIFY(window.Get<QProgressBar>("ProgressBar1")->isHidden());
    QCOMPARE(window.form.StatusPanelText(0), Text("どうも"));
}

void MainFormTest::emptyGutterAtJoinTimeShowsTheConversionError() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    auto* gutter = window.Get<QLineEdit>("Edit_Nodo");
    // Emptying the gutter and leaving it checks its box, so the join has to convert an empty
    // gutter text.
    window.Type(gutter, QString());
    QTest::keyClick(gutter, Qt::Key_Tab);
    QVERIFY(window.Get<QCheckBox>("Box_Nodo")->isChecked());

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.errors, QStringList(Text("'' は整数ではありません.")));
    // The conversion error appears as an error, not a message, and stops the join before the
    // runner, the busy cursor or the progress bar.
    QVERIFY(window.dialogs.messages.empty());
    QCOMPARE(window.runner.calls.load(), 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(window.Get<QProgressBar>("ProgressBar1")->isHidden());
    QCOMPARE(window.form.StatusPanelText(0), Text("どうも"));
}

void MainFormTest::joinEndsWithItsMessagesAndStatus_data() {
    QTest::addColumn<bool>("fail");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<bool>>("underBusyCursor");
    // A failed spread first shows its message under the busy cursor, then the done message after
    // the cursor is restored.
    QTest::newRow("every spread written")
        << false << QStringList(Text(vornalis::kRunDoneText)) << QList<bool>{false};
    QTest::newRow("a spread failed") << true
                                     << QStringList(
                                            {Text(vornalis::kRunFailedText), Text(vornalis::kRunDoneText)})
                                     << QList<bool>{true, false};
}

void MainFormTest::joinEndsWithItsMessagesAndStatus() {
    QFETCH(bool, fail);
    QFETCH(QStringList, messages);
    QFETCH(QList<bool>, underBusyCursor);
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    // The gate is released before the click, so the run does not wait for the test.
    window.runner.fail = fail;
    window.runner.gate.release();

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(), messages);
    QList<bool> busy;
    for (const ShownMessage& message : window.dialogs.messages) {
        busy << message.underBusyCursor;
    }
    QCOMPARE(busy, underBusyCursor);
    QCOMPARE(window.form.StatusPanelText(0), Text(vornalis::kFinishedStatusText));
    QCOMPARE(window.form.StatusPanelText(1), QString());
    QVERIFY(window.Get<QProgressBar>("ProgressBar1")->isHidden());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The gutter passed to the runner is 0 when its box is unchecked and its field still holds the
    // default 0.
    QCOMPARE(window.runner.lastNodo.load(), 0);
}

void MainFormTest::inputDuringARunIsDiscardedAndCloseRefused() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    auto* prefix = window.Get<QLineEdit>("Edit_Name");
    auto* joinButton = window.Get<QPushButton>("Button3");
    // Input sent through the window handle arrives as platform input would, instead of going
    // straight to a widget, so it meets whatever the form does with input during a run.
    QWindow* handle = window.form.windowHandle();

    bool checkedDuringRun = false;
    // The click below does not return until the run ends, so this timer fires while the run is in
    // progress.
    QTimer::singleShot(0, &window.form, [&] {
        // Whatever happens here, the run must be let go on.
        const auto release = qScopeGuard([&] { window.runner.gate.release(); });
        // Status panel 1 shows the spread the runner has reported starting.
        QTRY_COMPARE(window.form.StatusPanelText(1), QStringLiteral("1a"));
        QCOMPARE(window.form.StatusPanelText(0), Text(vornalis::kWorkingStatusText));
        QVERIFY(window.form.IsJoinRunning());

        // Keys typed now would go to the prefix field.
        prefix->setFocus();
        // A key, typed text, Tab, clicks on the join button and a box, and a double click on a
        // field: none of these may change anything or start a second run.
        QTest::keyClick(handle, Qt::Key_Z, Qt::NoModifier);
        QTest::keyClicks(prefix, QStringLiteral("typed"));
        QTest::keyClick(handle, Qt::Key_Tab, Qt::NoModifier);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, window.CentreInWindow(joinButton));
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                          window.CentreInWindow(window.Get<QWidget>("Box_Name")));
        QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier,
                           window.CentreInWindow(window.Get<QWidget>("Edit_Moto")));
        // Closing is refused while the run is in progress, and the window stays visible.
        QVERIFY(!window.form.close());
        QVERIFY(window.form.isVisible());
        QCOMPARE(prefix->text(), QString());
        QCOMPARE(QApplication::focusWidget(), prefix);
        checkedDuringRun = true;
    });
    QTest::mouseClick(joinButton, Qt::LeftButton);
    QVERIFY(checkedDuringRun);

    QCOMPARE(window.runner.calls.load(), 1);
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kRunDoneText)));
    // Events queued during the run, if any were kept, come before this one.
    bool queueDrained = false;
    // A queued call runs after every event queued before it, so once it has run, any input kept
    // back from the run would already have arrived.
    QMetaObject::invokeMethod(
        &window.form, [&] { queueDrained = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(queueDrained);
    QCOMPARE(prefix->text(), QString());
    QVERIFY(!window.Get<QCheckBox>("Box_Name")->isChecked());
    QCOMPARE(window.Get<QListWidget>("List_B")->count(), 8);
    QCOMPARE(window.runner.calls.load(), 1);
    QVERIFY(window.form.isVisible());

    // Once the run is over the window takes input and closes again.
    QTest::keyClicks(prefix, QStringLiteral("ok"));
    QCOMPARE(prefix->text(), QStringLiteral("ok"));
    QVERIFY(window.form.close());
}

void MainFormTest::progressStartsAtZeroOnEveryRun() {
    Window window;
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 8);
    window.ChooseSource(source.path());
    auto* progress = window.Get<QProgressBar>("ProgressBar1");

    // Two runs in a row: the second must again start from 0, not from the first run's 4.
    for (int run = 1; run <= 2; ++run) {
        bool checkedDuringRun = false;
        QTimer::singleShot(0, &window.form, [&] {
            const auto release = qScopeGuard([&] { window.runner.gate.release(); });
            QTRY_COMPARE(window.form.StatusPanelText(1), QStringLiteral("1a"));
            QVERIFY(progress->isVisible());
            QCOMPARE(progress->value(), 0);
            // The maximum is the number of spreads: 8 pages give 4.
            QCOMPARE(progress->maximum(), 4);
            // The bar sits 164 pixels from the status bar's right edge: at the laid-out width, 534
            // - 164 = 370.
            QCOMPARE(progress->geometry().topLeft(),
                     QPoint(window.Get<QWidget>("StatusBar1")->width() - 164, 3));
            QVERIFY(QApplication::overrideCursor() != nullptr);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            checkedDuringRun = true;
        });
        QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
        QVERIFY2(checkedDuringRun, qPrintable(QStringLiteral("run %1").arg(run)));
        // After a finished run the bar shows 4 of 4 and is hidden again.
        QCOMPARE(progress->value(), 4);
        QVERIFY(progress->isHidden());
    }
}

void MainFormTest::runThatRaisesIsShownAndFreesTheWindow() {
    Window window;
    // The runner reports one spread and then throws, so the window has to undo the run's state
    // after an exception from the runner.
    window.form.SetJoinRunner([](const vornalis::JoinSettings&, std::int32_t,
                                 vornalis::JoinObserver& observer) -> vornalis::JoinOutcome {
        observer.SpreadStarted(0, "1a");
        throw vornalis::EngineError("worker lost");
    });
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 4);
    window.ChooseSource(source.path());
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    // The exception's text is shown as an error with a full stop appended; no messages are shown.
    QCOMPARE(window.dialogs.errors, QStringList(QStringLiteral("worker lost.")));
    QVERIFY(window.dialogs.messages.empty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(window.Get<QProgressBar>("ProgressBar1")->isHidden());
    QVERIFY(!window.form.IsJoinRunning());
    auto* prefix = window.Get<QLineEdit>("Edit_Name");
    QTest::keyClicks(prefix, QStringLiteral("ok"));
    QCOMPARE(prefix->text(), QStringLiteral("ok"));
}

void MainFormTest::typicalUseWritesTheSpreads() {
    Window window;
    // The real RunJoin reads the pages and writes the spreads into the destination folder.
    window.form.SetJoinRunner(vornalis::RunJoin);
    QVERIFY(window.Show());
    QTemporaryDir source;
    QTemporaryDir destination;
    WritePages(source.path(), 8);
    window.dialogs.folderAnswers = {source.path(), destination.path()};
    QTest::mouseClick(window.Get<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(Items(window.Get<QListWidget>("List_B")),
             QStringList(
                 {"p01.png", "p02.png", "p03.png", "p04.png", "p05.png", "p06.png", "p07.png", "p08.png"}));
    QCOMPARE(Items(window.Get<QListWidget>("List_A")), QStringList({"1a", "1b", "2a", "2b"}));
    QTest::mouseClick(window.Get<QPushButton>("Button2"), Qt::LeftButton);
    // Index 2 is BMP, the third format item.
    window.Get<QComboBox>("Cmb_Opt")->setCurrentIndex(2);

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QVERIFY(window.dialogs.errors.isEmpty());
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kRunDoneText)));
    QCOMPARE(window.form.StatusPanelText(0), Text(vornalis::kFinishedStatusText));
    QCOMPARE(window.Get<QProgressBar>("ProgressBar1")->value(), 4);
    QCOMPARE(QDir(destination.path()).entryList(QDir::Files),
             QStringList({"1a.bmp", "1b.bmp", "2a.bmp", "2b.bmp"}));
    // Spread 1a under right binding: page 1 on the left, page 8 on the right.
    const QImage spread(QDir(destination.path()).filePath(QStringLiteral("1a.bmp")));
    // Two pages side by side make a 60 x 40 spread.
    QCOMPARE(spread.size(), QSize(60, 40));
    QCOMPARE(spread.pixelColor(0, 0), QImage(QDir(source.path()).filePath("p01.png")).pixelColor(0, 0));
    QCOMPARE(spread.pixelColor(59, 39), QImage(QDir(source.path()).filePath("p08.png")).pixelColor(0, 0));
}

void MainFormTest::pageNamedInBytesThatAreNotUtf8IsStillJoined() {
    Window window;
    window.form.SetJoinRunner(vornalis::RunJoin);
    QVERIFY(window.Show());
    QTemporaryDir source;
    QTemporaryDir destination;
    WritePages(source.path(), 4);
    // encodeName gives the path's bytes in the local 8-bit encoding, so the rename can add a byte
    // that is not valid UTF-8 on its own.
    const std::string folder = QFile::encodeName(source.path()).toStdString();
    QCOMPARE(std::rename((folder + "/p02.png").c_str(), (folder + "/p02\xff.png").c_str()), 0);
    window.dialogs.folderAnswers = {source.path(), destination.path()};
    QTest::mouseClick(window.Get<QPushButton>("Button1"), Qt::LeftButton);
    QTest::mouseClick(window.Get<QPushButton>("Button2"), Qt::LeftButton);
    // The page with that name is still listed, so the list holds all 4 pages.
    QCOMPARE(window.Get<QListWidget>("List_B")->count(), 4);

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kRunDoneText)));
    QCOMPARE(QDir(destination.path()).entryList(QDir::Files), QStringList({"1a.png", "1b.png"}));
}

// The run takes the entries the two lists hold when it starts, whoever put them there.
void MainFormTest::joinReadsTheListsAsTheyStand() {
    Window window;
    vornalis::JoinSettings received;
    window.form.SetJoinRunner(
        [&](const vornalis::JoinSettings& settings, std::int32_t, vornalis::JoinObserver&) {
            received = settings;
            return vornalis::JoinOutcome{};
        });
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 4);
    window.ChooseSource(source.path());
    auto* pages = window.Get<QListWidget>("List_B");
    auto* names = window.Get<QListWidget>("List_A");
    // The lists are edited directly, so the runner must read their current entries and not names
    // the form kept from before.
    pages->item(3)->setText(QStringLiteral("last.png"));
    names->clear();
    names->addItems({QStringLiteral("front"), QStringLiteral("back")});

    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(window.dialogs.MessageTexts(), QStringList(Text(vornalis::kRunDoneText)));
    const std::vector<std::string> expectedPages{"p01.png", "p02.png", "p03.png", "last.png"};
    const std::vector<std::string> expectedNames{"front", "back"};
    QVERIFY(received.pageList == expectedPages);
    QVERIFY(received.nameList == expectedNames);
}

// The first item of Cmb_Toji is right binding, the second left binding.
void MainFormTest::joinBindsAtTheSideChosenInItsList() {
    Window window;
    std::optional<vornalis::Binding> received;
    window.form.SetJoinRunner(
        [&](const vornalis::JoinSettings& settings, std::int32_t, vornalis::JoinObserver&) {
            received = settings.binding;
            return vornalis::JoinOutcome{};
        });
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 4);
    window.ChooseSource(source.path());
    for (const auto& [item, binding] :
         {std::pair{0, vornalis::Binding::right}, std::pair{1, vornalis::Binding::left}}) {
        window.Get<QComboBox>("Cmb_Toji")->setCurrentIndex(item);
        // Cleared before each click, so a run that never reaches the runner fails the comparison.
        received.reset();
        QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
        QVERIFY(received == binding);
    }
}

// The window passes the run's default print options, with which the run
// writes what it wrote before it had them.
void MainFormTest::joinNeverPadsCreepsTurnsOrPreviews() {
    Window window;
    std::optional<vornalis::PrintOptions> received;
    window.form.SetJoinRunner(
        [&](const vornalis::JoinSettings& settings, std::int32_t, vornalis::JoinObserver&) {
            received = settings.print;
            return vornalis::JoinOutcome{};
        });
    QVERIFY(window.Show());
    QTemporaryDir source;
    WritePages(source.path(), 4);
    window.ChooseSource(source.path());
    QTest::mouseClick(window.Get<QPushButton>("Button3"), Qt::LeftButton);
    // Each print option must still hold the value the checks below expect: no padding, no creep,
    // no turned backs and no preview file.
    QVERIFY(received.has_value());
    QVERIFY(received->padding == vornalis::PagePadding::None);
    QCOMPARE(received->creep, 0);
    QVERIFY(!received->rotateBacks);
    QVERIFY(received->previewFile.empty());
}

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
