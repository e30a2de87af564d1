#include "run/JoinRun.h"
#include "Error.h"
#include "files/FolderLock.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"
#include "fixtures/RecordedRuns.h"
#include "lists/BookletPages.h"
#include "lists/NameList.h"
#include "lists/PageList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using fixtures::ScratchFolder;
using Names = std::vector<std::string>;

// Records what the run tells, and lets a test act on an event as it is told.
class RecordingObserver final : public JoinObserver {
public:
    void SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) override {
        Record("started " + std::to_string(spreadIndex) + " " + tmpFileName);
    }
    void SpreadWritten(std::size_t spreadIndex) override { Record("written " + std::to_string(spreadIndex)); }
    void Warned(const RunWarning& warning) override {
        static const char* const kKinds[] = {"damaged", "reduced", "oversized"};
        std::string event =
            "warned " + std::to_string(warning.spreadIndex) + " " + kKinds[static_cast<int>(warning.kind)];
        for (const std::string& page : warning.pages) {
            event += " " + page;
        }
        Record(event);
    }

    Names events;
    std::function<void(const std::string& event)> onEvent;

private:
    void Record(const std::string& event) {
        events.push_back(event);
        if (onEvent) {
            onEvent(event);
        }
    }
};

// The settings the window would hold for a booklet folder and a destination.
JoinSettings SettingsFor(const ScratchFolder& source, const std::string& destination) {
    JoinSettings settings;
    settings.sourceFolderText = source.text();
    settings.destFolderText = destination;
    settings.pageList = BuildPageList(source.text());
    settings.nameList = BuildNameList(settings.pageList.size(), NamingOptions{});
    return settings;
}

// The spread the run failed at; nothing when it wrote every spread.
std::optional<std::size_t> FailedSpread(const JoinOutcome& outcome) {
    return outcome.failure ? std::optional(outcome.failure->spreadIndex) : std::nullopt;
}

std::string FailureCause(const JoinOutcome& outcome) {
    return outcome.failure ? outcome.failure->cause : std::string();
}

const Rgb kWhite{255, 255, 255};

// A page file of the booklet, or nothing for a blank page.
using ShownPage = std::optional<std::size_t>;

// How a page of the booklet shows in a spread: its colour and width. A blank
// page is white, as wide as the page beside it or, when that is blank too, as
// the first page.
struct PageLook {
    Rgb color;
    int width = 0;
};

PageLook LookOf(const ShownPage& page, const ShownPage& partner) {
    if (page) {
        return {fixtures::PageColor(*page), fixtures::PageWidth(*page)};
    }
    return {kWhite, fixtures::PageWidth(partner.value_or(0))};
}

// Expects the spread file to hold the left page, the gutter and the right
// page, each page moved `shift` pixels toward the fold with white coming in
// at its outer edge.
void ExpectSpread(const fs::path& file, const ShownPage& leftPage, const ShownPage& rightPage, int gutter = 0,
                  int shift = 0) {
    SCOPED_TRACE(file.filename().string());
    const PageLook left = LookOf(leftPage, rightPage);
    const PageLook right = LookOf(rightPage, leftPage);
    const fixtures::RgbImage spread = fixtures::ReadPng(file);
    ASSERT_EQ(spread.width, left.width + gutter + right.width);
    ASSERT_EQ(spread.height, fixtures::kPageHeight);
    const int rightX = left.width + gutter;
    for (int y = 0; y < spread.height; ++y) {
        for (int x = 0; x < spread.width; ++x) {
            Rgb expected = kWhite;
            if (x < left.width) {
                expected = x < shift ? kWhite : left.color;
            } else if (x >= rightX) {
                expected = x - rightX < right.width - shift ? right.color : kWhite;
            }
            ASSERT_EQ(spread.At(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

// What the headers show is told before the first spread; what decoding meets
// is told with its spread, in spread order whatever the number of workers.
// Under right binding spread 1 has page 6 on the left and page 1 on the right.
TEST(RunJoin, TellsItsWarningsInSpreadOrder) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    fs::remove(source.path() / "p01.bmp");
    const std::vector<std::uint8_t> cut = fixtures::CutJpegPage(64, 64);
    fixtures::WriteBytes(source.path() / "p01.jpg", std::string(cut.begin(), cut.end()));
    fixtures::WriteSolidPage(source.path() / "p03.bmp", 1, 40, 200, {});
    const Names expected = {"warned 3 oversized p04.bmp p03.bmp",
                            "started 0 1a",
                            "written 0",
                            "started 1 1b",
                            "warned 1 damaged p01.jpg",
                            "written 1",
                            "started 2 2a",
                            "written 2",
                            "started 3 2b",
                            "written 3"};
    for (const unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        JoinSettings settings = SettingsFor(source, destination.text());
        settings.maxWorkers = workers;
        RecordingObserver observer;
        const JoinOutcome outcome = RunJoin(settings, 0, observer);
        EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
        EXPECT_EQ(observer.events, expected);
    }
}

TEST(JoinRefusal, RefusesNoPagesAndCountsThatAreNotMultiplesOfFour) {
    EXPECT_EQ(JoinRefusal(0), std::optional<std::string>(kNoPagesText));
    for (std::size_t count : {1, 2, 3, 5, 6, 7, 10, 4002}) {
        EXPECT_EQ(JoinRefusal(count), std::optional<std::string>(kNotMultipleOfFourText))
            << count << " pages";
    }
    for (std::size_t count : {4, 8, 12, 4000}) {
        EXPECT_EQ(JoinRefusal(count), std::nullopt) << count << " pages";
    }
}

TEST(GutterWidth, ConvertsTheTextOnlyWhenTheBoxIsChecked) {
    EXPECT_EQ(GutterWidth(false, ""), 0);
    EXPECT_EQ(GutterWidth(false, "40"), 0);
    EXPECT_EQ(GutterWidth(true, "40"), 40);
    EXPECT_EQ(GutterWidth(true, "  -3"), -3);
    EXPECT_EQ(GutterWidth(true, "$10"), 16);
    try {
        GutterWidth(true, "");
        ADD_FAILURE() << "an empty gutter text was accepted";
    } catch (const EngineError& error) {
        EXPECT_STREQ(error.what(), "'' は整数ではありません");
        EXPECT_EQ(error.Subject().kind, ErrorSubject::Kind::gutterText);
    }
}

TEST(RunJoin, EightPagesGiveFourSpreadsPairedForRightBinding) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(SettingsFor(source, destination.text()), 0, observer);
    EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
    EXPECT_EQ(outcome.spreadsWritten, 4u);
    EXPECT_EQ(observer.events, (Names{"started 0 1a", "written 0", "started 1 1b", "written 1",
                                      "started 2 2a", "written 2", "started 3 2b", "written 3"}));
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png", "2a.png", "2b.png"}));
    ExpectSpread(destination.path() / "1a.png", 0, 7);
    ExpectSpread(destination.path() / "1b.png", 6, 1);
    ExpectSpread(destination.path() / "2a.png", 2, 5);
    ExpectSpread(destination.path() / "2b.png", 4, 3);
}

TEST(RunJoin, RerunReadsBindingFormatAndGutterAfreshAndOverwrites) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    RecordingObserver observer;
    JoinSettings settings = SettingsFor(source, destination.text());
    ASSERT_FALSE(RunJoin(settings, 0, observer).failure);

    settings.binding = Binding::left;
    const JoinOutcome second = RunJoin(settings, 3, observer);
    EXPECT_FALSE(second.failure) << FailureCause(second);
    ExpectSpread(destination.path() / "1a.png", 7, 0, 3);
    ExpectSpread(destination.path() / "1b.png", 1, 6, 3);
    ExpectSpread(destination.path() / "2a.png", 5, 2, 3);
    ExpectSpread(destination.path() / "2b.png", 3, 4, 3);

    settings.format = SpreadFormat::bmp;
    EXPECT_FALSE(RunJoin(settings, 0, observer).failure);
    EXPECT_EQ(fixtures::FolderContent(destination.path()),
              (Names{"1a.bmp", "1a.png", "1b.bmp", "1b.png", "2a.bmp", "2a.png", "2b.bmp", "2b.png"}));
}

TEST(RunJoin, CorruptThirdPageStopsTheRunAtSpread2a) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    fixtures::WriteBytes(source.path() / "p02.bmp", "\x89PNG\r\n\x1a\n this is no image");
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(SettingsFor(source, destination.text()), 0, observer);
    EXPECT_EQ(FailedSpread(outcome), 2u);
    EXPECT_EQ(outcome.spreadsWritten, 2u);
    EXPECT_EQ(FailureCause(outcome), "p02.bmp: BMP page cannot be decoded: not a BMP file");
    EXPECT_EQ(observer.events,
              (Names{"started 0 1a", "written 0", "started 1 1b", "written 1", "started 2 2a"}));
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png"}));
}

// Failures that strike the first spread: nothing is written anywhere. A
// spread that its pages' headers show too large is refused before the run
// begins, so that nothing is started either.
TEST(RunJoin, FailsAtTheFirstSpreadWithoutWriting) {
    struct Case {
        std::string name;
        std::string destinationBelowScratch; // empty: the destination text is empty
        std::int32_t Nodo;
        bool refusedBeforeTheRun = false;
    };
    const Case cases[] = {
        {"missing destination folder", "missing", 0},
        {"empty destination text, which must not mean the root folder", "", 0},
        {"gutter too wide to hold", "out", std::numeric_limits<std::int32_t>::max(), true},
        {"gutter that leaves no width", "out", -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, scratch;
        fixtures::WriteBooklet(source.path(), 8);
        fs::create_directory(scratch.path() / "out");
        const bool rootHadSpread = fs::exists("/1a.png");
        const std::string destination =
            c.destinationBelowScratch.empty() ? "" : (scratch.path() / c.destinationBelowScratch).string();
        RecordingObserver observer;
        const JoinOutcome outcome = RunJoin(SettingsFor(source, destination), c.Nodo, observer);
        EXPECT_EQ(FailedSpread(outcome), 0u);
        EXPECT_EQ(outcome.spreadsWritten, 0u);
        EXPECT_EQ(observer.events, c.refusedBeforeTheRun ? Names{} : Names{"started 0 1a"});
        EXPECT_EQ(outcome.earlyStop, c.refusedBeforeTheRun ? EarlyStop::spreadRefused : EarlyStop::none);
        EXPECT_TRUE(fs::is_empty(scratch.path() / "out"));
        EXPECT_EQ(fs::exists("/1a.png"), rootHadSpread);
    }
}

TEST(RunJoin, NameListShorterThanTheSpreadsFailsAtTheFirstSpreadWithoutName) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    JoinSettings settings = SettingsFor(source, destination.text());
    settings.nameList.resize(3);
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(settings, 0, observer);
    EXPECT_EQ(FailedSpread(outcome), 3u);
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png", "2a.png"}));
}

// Pages named like the spreads, joined into their own folder: writing 1a.png
// would destroy page 1a.png, however the destination is spelled.
TEST(RunJoin, NeverWritesOverOneOfItsOwnPages) {
    ScratchFolder source;
    const Names pageNames{"1a.bmp", "1b.bmp", "2a.bmp", "2b.bmp", "3a.bmp", "3b.bmp", "4a.bmp", "4b.bmp"};
    for (std::size_t k = 0; k < pageNames.size(); ++k) {
        fixtures::WritePage(source.path() / pageNames[k], k);
    }
    const auto before = fixtures::FileBytes(source.path() / "1a.bmp");
    const std::string spellings[] = {source.text(), source.text() + "/",
                                     (source.path() / ".." / source.path().filename()).string()};
    for (const std::string& destination : spellings) {
        SCOPED_TRACE(destination);
        RecordingObserver observer;
        JoinSettings settings = SettingsFor(source, destination);
        settings.format = SpreadFormat::bmp;
        const JoinOutcome outcome = RunJoin(settings, 0, observer);
        EXPECT_EQ(FailedSpread(outcome), 0u);
        EXPECT_EQ(FailureCause(outcome),
                  "1a.bmp: BMP spread cannot be written: it is one of the pages being joined");
        EXPECT_EQ(outcome.spreadsWritten, 0u);
        EXPECT_EQ(fixtures::FileBytes(source.path() / "1a.bmp"), before);
        EXPECT_EQ(fixtures::FolderContent(source.path()), pageNames);
    }
}

TEST(RunJoin, SourceFolderAsDestinationIsFineWhenNoPageCarriesASpreadsName) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 4);
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(SettingsFor(source, source.text()), 0, observer);
    EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
    ExpectSpread(source.path() / "1a.png", 0, 3);
    ExpectSpread(source.path() / "1b.png", 2, 1);
}

constexpr ShownPage kBlank = std::nullopt;

using SpreadPages = std::pair<ShownPage, ShownPage>;

// The settings for a booklet padded as asked, with the names of its padded count.
JoinSettings PaddedSettingsFor(const ScratchFolder& source, const std::string& destination,
                               PagePadding padding) {
    JoinSettings settings = SettingsFor(source, destination);
    settings.print.padding = padding;
    settings.nameList = BuildNameList(PaddedPageCount(settings.pageList.size(), padding), NamingOptions{});
    return settings;
}

// Blank pages pad the booklet where they are asked for, white and as large as
// the page beside them, and the spread is made as any other.
TEST(RunJoin, PaddingAddsBlankPagesWhereAsked) {
    struct Case {
        std::size_t pageCount;
        PagePadding padding;
        Binding binding;
        std::vector<SpreadPages> spreads;
    };
    const Case cases[] = {
        {6, PagePadding::End, Binding::right, {{0, kBlank}, {kBlank, 1}, {2, 5}, {4, 3}}},
        {6, PagePadding::BeforeLast, Binding::right, {{0, 5}, {kBlank, 1}, {2, kBlank}, {4, 3}}},
        {6, PagePadding::BeforeLast, Binding::left, {{5, 0}, {1, kBlank}, {kBlank, 2}, {3, 4}}},
        // Blank beside blank: both as large as the first page.
        {1, PagePadding::End, Binding::right, {{0, kBlank}, {kBlank, kBlank}}},
        {1, PagePadding::BeforeLast, Binding::right, {{kBlank, 0}, {kBlank, kBlank}}},
        {2, PagePadding::End, Binding::right, {{0, kBlank}, {kBlank, 1}}},
        {2, PagePadding::BeforeLast, Binding::right, {{0, 1}, {kBlank, kBlank}}},
        {8, PagePadding::End, Binding::right, {{0, 7}, {6, 1}, {2, 5}, {4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageCount) + " pages, padding " + std::to_string(int(c.padding)) +
                     ", binding " + std::to_string(int(c.binding)));
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), c.pageCount);
        JoinSettings settings = PaddedSettingsFor(source, destination.text(), c.padding);
        settings.binding = c.binding;
        RecordingObserver observer;
        const JoinOutcome outcome = RunJoin(settings, 2, observer);
        EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
        ASSERT_EQ(outcome.spreadsWritten, c.spreads.size());
        for (std::size_t i = 0; i < c.spreads.size(); ++i) {
            ExpectSpread(destination.path() / (settings.nameList[i] + ".png"), c.spreads[i].first,
                         c.spreads[i].second, 2);
        }
    }
}

// Twelve pages make three sheets: the outermost does not move, the middle one
// moves half the creep and the innermost all of it, as far as the whole page.
TEST(RunJoin, CreepMovesThePagesOfInnerSheetsTowardTheFold) {
    const std::vector<SpreadPages> spreads{{0, 11}, {10, 1}, {2, 9}, {8, 3}, {4, 7}, {6, 5}};
    struct Case {
        std::int32_t creep;
        std::vector<int> shifts; // per sheet
    };
    const Case cases[] = {{4, {0, 2, 4}}, {3, {0, 2, 3}}, {12, {0, 6, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("creep " + std::to_string(c.creep));
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), 12);
        JoinSettings settings = SettingsFor(source, destination.text());
        settings.print.creep = c.creep;
        RecordingObserver observer;
        const JoinOutcome outcome = RunJoin(settings, 1, observer);
        EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
        for (std::size_t i = 0; i < spreads.size(); ++i) {
            ExpectSpread(destination.path() / (settings.nameList[i] + ".png"), spreads[i].first,
                         spreads[i].second, 1, c.shifts[i / 2]);
        }
    }
}

// Twelve pages in groups of two sheets: eight pages paired as a booklet of
// their own, then four; creep moves the inner sheet of each group.
TEST(RunJoin, SignaturesPairAndCreepWithinEachGroup) {
    const std::vector<SpreadPages> spreads{{0, 7}, {6, 1}, {2, 5}, {4, 3}, {8, 11}, {10, 9}};
    const std::vector<int> shifts{0, 0, 4, 4, 0, 0};
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 12);
    JoinSettings settings = SettingsFor(source, destination.text());
    settings.print.signatureSheets = 2;
    settings.print.creep = 4;
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(settings, 1, observer);
    EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
    ASSERT_EQ(outcome.spreadsWritten, spreads.size());
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        ExpectSpread(destination.path() / (settings.nameList[i] + ".png"), spreads[i].first,
                     spreads[i].second, 1, shifts[i]);
    }
}

// Three files whose middle one is a double-page image: split, the booklet has
// four pages, and the centre spread 1b shows the image whole again, its
// halves on their own sides under either binding; with an overlap each half
// reaches that far past the cut, the first half in reading order holding the
// odd column.
TEST(RunJoin, SplitDoublePageComesBackWholeAtTheCentreSpread) {
    struct Case {
        Binding binding;
        std::int32_t overlap;
        int cut; // the first column of the right half without overlap
    };
    constexpr int kWidth = 23;
    const Case cases[] = {
        {Binding::right, 0, 11}, {Binding::left, 0, 12}, {Binding::right, 3, 11}, {Binding::left, 3, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.binding == Binding::right ? "right binding, overlap " : "left binding, overlap ") +
                     std::to_string(c.overlap));
        ScratchFolder source, destination;
        fixtures::WritePage(source.path() / "p0.bmp", 0);
        fixtures::WriteDoublePage(source.path() / "p1.bmp", kWidth);
        fixtures::WritePage(source.path() / "p2.bmp", 2);
        JoinSettings settings = SettingsFor(source, destination.text());
        settings.binding = c.binding;
        settings.print.splitWide = true;
        settings.print.splitOverlap = c.overlap;
        settings.nameList = BuildNameList(4, NamingOptions{});
        RecordingObserver observer;
        const JoinOutcome outcome = RunJoin(settings, 0, observer);
        EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
        ASSERT_EQ(outcome.spreadsWritten, 2u);
        const fixtures::RgbImage centre = fixtures::ReadPng(destination.path() / "1b.png");
        std::vector<int> columns; // of the double page, as the spread shows them
        for (int x = 0; x < c.cut + c.overlap; ++x) {
            columns.push_back(x);
        }
        for (int x = c.cut - c.overlap; x < kWidth; ++x) {
            columns.push_back(x);
        }
        ASSERT_EQ(centre.width, static_cast<int>(columns.size()));
        ASSERT_EQ(centre.height, fixtures::kPageHeight);
        for (int x = 0; x < centre.width; ++x) {
            ASSERT_EQ(centre.At(x, fixtures::kPageHeight - 1), fixtures::DoublePageColor(columns[x]))
                << "spread column " << x;
        }
        // The outer spread pairs the first and last files as ever.
        ExpectSpread(destination.path() / "1a.png", c.binding == Binding::right ? 0 : 2,
                     c.binding == Binding::right ? 2 : 0);
    }
}

// A half that its overlap does not fit is known from the page's header: the
// run is refused before spreads 1a to 2a, which come before the centre
// spread that holds it, are written.
TEST(RunJoin, OverlapWiderThanHalfItsPageIsRefusedBeforeTheRun) {
    ScratchFolder source, destination;
    for (int k = 0; k < 7; ++k) {
        const fs::path file = source.path() / ("p" + std::to_string(k) + ".bmp");
        k == 3 ? fixtures::WriteDoublePage(file, 23) : fixtures::WritePage(file, k);
    }
    JoinSettings settings = SettingsFor(source, destination.text());
    settings.print.splitWide = true;
    settings.print.splitOverlap = 12;
    settings.nameList = BuildNameList(8, NamingOptions{});
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(settings, 0, observer);
    EXPECT_EQ(outcome.earlyStop, EarlyStop::spreadRefused);
    EXPECT_EQ(FailedSpread(outcome), 3u);
    EXPECT_EQ(FailureCause(outcome), "an overlap of 12 pixels does not fit a page 23 pixels wide");
    EXPECT_EQ(outcome.spreadsWritten, 0u);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_TRUE(fs::is_empty(destination.path()));
}

// The b spreads, and only they, are turned after creep has moved their pages.
TEST(RunJoin, RotatedBacksTurnEveryBSpreadHalfWay) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    JoinSettings settings = SettingsFor(source, destination.text());
    settings.print.rotateBacks = true;
    settings.print.creep = 2;
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(settings, 3, observer);
    EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
    ExpectSpread(destination.path() / "1a.png", 0, 7, 3);
    ExpectSpread(destination.path() / "1b.png", 1, 6, 3);
    ExpectSpread(destination.path() / "2a.png", 2, 5, 3, 2);
    ExpectSpread(destination.path() / "2b.png", 3, 4, 3, 2);
}

TEST(RunJoin, NegativeCreepFailsAtTheFirstSpread) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    JoinSettings settings = SettingsFor(source, destination.text());
    settings.print.creep = -1;
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(settings, 0, observer);
    EXPECT_EQ(FailedSpread(outcome), 0u);
    EXPECT_TRUE(fs::is_empty(destination.path()));
}

// Spreads of 9, 9, 12 and 9 pixels by 5 become thumbnails 360, 360, 480 and
// 360 wide, laid out two to a row on a grey sheet, each labelled below.
TEST(RunJoin, PreviewShowsEverySpreadScaledInItsPlace) {
    ScratchFolder source, plain, previewed, scratch;
    fixtures::WriteBooklet(source.path(), 8);
    RecordingObserver observer;
    ASSERT_FALSE(RunJoin(SettingsFor(source, plain.text()), 0, observer).failure);
    JoinSettings settings = SettingsFor(source, previewed.text());
    settings.print.previewFile = (scratch.path() / "preview.png").string();
    const JoinOutcome outcome = RunJoin(settings, 0, observer);
    EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
    EXPECT_FALSE(outcome.previewFailure) << *outcome.previewFailure;

    for (const char* name : {"1a.png", "1b.png", "2a.png", "2b.png"}) {
        EXPECT_EQ(fixtures::FileBytes(previewed.path() / name), fixtures::FileBytes(plain.path() / name))
            << name;
    }
    EXPECT_EQ(fixtures::FolderContent(scratch.path()), Names{"preview.png"});
    const fixtures::RgbImage preview = fixtures::ReadPng(scratch.path() / "preview.png");
    ASSERT_EQ(preview.width, 8 + 480 + 8 + 360 + 8);
    ASSERT_EQ(preview.height, 8 + 240 + 8 + 240 + 8); // each row labelled under its thumbnails
    struct Spot {
        int x;
        int y;
        Rgb color;
    };
    const Rgb grey{224, 224, 224};
    const Spot spots[] = {
        // Row of sheet 1: 1a (pages 0 and 7, 4 and 5 pixels wide), then 1b (pages 6 and 1).
        {8, 8, fixtures::PageColor(0)},
        {8 + 159, 207, fixtures::PageColor(0)},
        {8 + 160, 8, fixtures::PageColor(7)},
        {8 + 359, 207, fixtures::PageColor(7)},
        {376, 8, fixtures::PageColor(6)},
        {376 + 359, 207, fixtures::PageColor(1)},
        // Row of sheet 2: 2a (pages 2 and 5, 6 pixels each), then 2b (pages 4 and 3).
        {8, 256, fixtures::PageColor(2)},
        {8 + 240, 256, fixtures::PageColor(5)},
        {496, 256, fixtures::PageColor(4)},
        {496 + 359, 455, fixtures::PageColor(3)},
        // The margins and what the narrower first row leaves.
        {7, 8, grey},
        {8, 7, grey},
        {8 + 360, 100, grey},
        {376 + 360, 100, grey},
        {100, 208, grey},
        {496 + 360, 300, grey},
        {preview.width - 1, preview.height - 1, grey},
    };
    for (const Spot& spot : spots) {
        EXPECT_EQ(preview.At(spot.x, spot.y), spot.color) << "pixel " << spot.x << "," << spot.y;
    }
}

TEST(RunJoin, PreviewIsWrittenOnlyAfterEverySpreadAndNeverOverAPage) {
    {
        SCOPED_TRACE("a spread fails");
        ScratchFolder source, destination, scratch;
        fixtures::WriteBooklet(source.path(), 8);
        fixtures::WriteBytes(source.path() / "p02.bmp", "corrupt");
        JoinSettings settings = SettingsFor(source, destination.text());
        settings.print.previewFile = (scratch.path() / "preview.png").string();
        RecordingObserver observer;
        const JoinOutcome outcome = RunJoin(settings, 0, observer);
        EXPECT_EQ(FailedSpread(outcome), 2u);
        EXPECT_FALSE(outcome.previewFailure);
        EXPECT_TRUE(fs::is_empty(scratch.path()));
    }
    struct Case {
        std::string name;
        std::string previewBelowSource; // the preview path inside the source folder
        std::string previewFailure;
    };
    const Case cases[] = {
        {"missing folder", "missing/preview.png", "missing/preview.png: PNG file cannot be written: "},
        {"one of the pages", "p03.bmp",
         "p03.bmp: PNG file cannot be written: it is one of the pages being joined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), 8);
        const auto pageBefore = fixtures::FileBytes(source.path() / "p03.bmp");
        JoinSettings settings = SettingsFor(source, destination.text());
        settings.print.previewFile = (source.path() / c.previewBelowSource).string();
        RecordingObserver observer;
        const JoinOutcome outcome = RunJoin(settings, 0, observer);
        EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
        EXPECT_EQ(outcome.spreadsWritten, 4u);
        ASSERT_TRUE(outcome.previewFailure);
        EXPECT_EQ(outcome.previewFailure->rfind(settings.print.previewFile, 0), 0u)
            << *outcome.previewFailure;
        EXPECT_NE(outcome.previewFailure->find(c.previewFailure), std::string::npos)
            << *outcome.previewFailure;
        EXPECT_EQ(fixtures::FileBytes(source.path() / "p03.bmp"), pageBefore);
        EXPECT_EQ(fixtures::FolderContent(source.path()).size(), 8u);
    }
}

// The settings the window passes, default print options included, write the
// bytes the run wrote before it had print options.
TEST(RunJoin, WindowsSettingsWriteTheSameBytesAsBefore) {
    for (const fixtures::RecordedRun& run : fixtures::kRecordedRuns) {
        SCOPED_TRACE(std::string(run.formatText) + ", binding " + std::to_string(int(run.binding)));
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), fixtures::kRecordedPageCount);
        JoinSettings settings = SettingsFor(source, destination.text());
        settings.format = FormatByOptionText(run.formatText)->format;
        settings.binding = run.binding;
        RecordingObserver observer;
        ASSERT_FALSE(RunJoin(settings, fixtures::kRecordedGutter, observer).failure);
        EXPECT_EQ(fixtures::FolderContent(destination.path()).size(), 4u);
        EXPECT_EQ(fixtures::FolderChecksum(destination.path()), run.checksum);
    }
}

// A killed run leaves the temporary files of its spreads; the next run into
// the folder, from either front end, takes them and nothing else.
TEST(RunJoin, RemovesTheTemporaryFilesThatAKilledRunLeft) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    for (const char* name : {".vornalis-1a.png.AbC123", ".vornalis-7b.jpg.Old000",
                             ".vornalis-notes.txt.AbC123", ".1a.png.AbC123", "7b.jpg"}) {
        fixtures::WriteBytes(destination.path() / name, "cut short");
    }
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(SettingsFor(source, destination.text()), 0, observer);
    EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
    EXPECT_EQ(fixtures::FolderContent(destination.path()),
              (Names{".1a.png.AbC123", ".vornalis-notes.txt.AbC123", "1a.png", "1b.png", "7b.jpg"}));
}

// A folder another run holds is neither cleaned up nor written: the run fails
// at its first spread, as the window shows it, and stopped before it began.
TEST(RunJoin, DestinationHeldByAnotherRunFailsAtTheFirstSpread) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    fixtures::WriteBytes(destination.path() / ".vornalis-1a.png.AbC123", "the other run's");
    const FolderLock otherRun(destination.text());
    ASSERT_FALSE(otherRun.Busy());
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(SettingsFor(source, destination.text()), 0, observer);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->spreadIndex, 0u);
    EXPECT_EQ(outcome.failure->cause, kDestinationBusyText);
    EXPECT_EQ(outcome.earlyStop, EarlyStop::destinationBusy);
    EXPECT_EQ(outcome.spreadsWritten, 0u);
    EXPECT_EQ(fixtures::FolderContent(destination.path()), Names{".vornalis-1a.png.AbC123"});
}

// Every file of a folder and its bytes.
std::map<std::string, std::vector<std::uint8_t>> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const std::string& name : fixtures::FolderContent(folder)) {
        files[name] = fixtures::FileBytes(folder / name);
    }
    return files;
}

// The destination folder goes while the run is under way: the spread that
// cannot be put there fails as usual, and nothing is written anywhere else.
TEST(RunJoin, DestinationRemovedPartWayFailsAtTheNextSpread) {
    ScratchFolder source, scratch;
    fixtures::WriteBooklet(source.path(), 8);
    const auto pagesBefore = FolderBytes(source.path());
    const fs::path destination = scratch.path() / "out";
    fs::create_directory(destination);
    RecordingObserver observer;
    observer.onEvent = [&](const std::string& event) {
        // Workers may be creating the temporary files of later spreads in it
        // meanwhile: removing goes on until the folder is gone.
        std::error_code error;
        while (event == "written 0" && (fs::remove_all(destination, error), fs::exists(destination))) {
        }
    };
    const JoinOutcome outcome = RunJoin(SettingsFor(source, destination.string()), 0, observer);
    EXPECT_EQ(FailedSpread(outcome), 1u);
    EXPECT_EQ(outcome.spreadsWritten, 1u);
    EXPECT_EQ(FailureCause(outcome).rfind("1b.png: PNG spread cannot be written: ", 0), 0u)
        << FailureCause(outcome);
    EXPECT_EQ(observer.events, (Names{"started 0 1a", "written 0", "started 1 1b"}));
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(fixtures::FolderContent(scratch.path()).empty());
    EXPECT_TRUE(FolderBytes(source.path()) == pagesBefore);
}

// A page of the last spread is removed or replaced while the first spread is
// made. Large pages keep one worker busy with the spreads before, so that it
// mostly meets the change; whether it read the page before or after, the run
// ends as usual: every spread written whole, with the old page or the new,
// or a failure at the last spread that names the page, and no page lost.
TEST(RunJoin, PageChangedPartWayGivesTheOldPageTheNewOrTheUsualFailure) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& page)> change;
        std::string failure; // the cause when the worker meets the change; empty when it reads the new page
    };
    const Case cases[] = {
        {"removed", [](const fs::path& page) { fs::remove(page); },
         std::string("p03.bmp: BMP page cannot be decoded: the file cannot be opened: ") +
             std::strerror(ENOENT)},
        {"replaced by another page", [](const fs::path& page) { fixtures::WritePage(page, 6); }, ""},
        {"replaced by a file that is no page",
         [](const fs::path& page) { fixtures::WriteBytes(page, "no image"); },
         "p03.bmp: BMP page cannot be decoded: not a BMP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, changed, destination, before, after;
        fixtures::WriteBooklet(source.path(), 8);
        for (const char* page : {"p00", "p01", "p02", "p05", "p06", "p07"}) {
            fs::remove(source.path() / (std::string(page) + ".bmp"));
            const auto png = fixtures::NoisePng(300, 400, page[2]);
            fixtures::WriteBytes(source.path() / (std::string(page) + ".png"),
                                 std::string(png.begin(), png.end()));
        }
        fs::copy(source.path(), changed.path());
        c.change(changed.path() / "p03.bmp");
        JoinSettings settings = SettingsFor(source, destination.text());
        settings.maxWorkers = 1;
        RecordingObserver quiet;
        ASSERT_FALSE(RunJoin(SettingsFor(source, before.text()), 0, quiet).failure);
        const auto oldSpreads = FolderBytes(before.path());
        JoinSettings changedSettings = SettingsFor(source, after.text());
        changedSettings.sourceFolderText = changed.text();
        const JoinOutcome afterChange = RunJoin(changedSettings, 0, quiet);
        const auto newSpreads = FolderBytes(after.path());
        const auto pagesChanged = FolderBytes(changed.path());

        RecordingObserver observer;
        observer.onEvent = [&](const std::string& event) {
            if (event == "started 0 1a") {
                c.change(source.path() / "p03.bmp");
            }
        };
        const JoinOutcome outcome = RunJoin(settings, 0, observer);
        const auto written = FolderBytes(destination.path());
        if (!outcome.failure) {
            EXPECT_TRUE(written == oldSpreads || written == newSpreads);
        } else {
            EXPECT_EQ(FailedSpread(outcome), 3u);
            EXPECT_EQ(FailureCause(outcome), c.failure);
            EXPECT_EQ(FailureCause(afterChange), c.failure);
            EXPECT_TRUE(written == newSpreads);
        }
        EXPECT_TRUE(FolderBytes(source.path()) == pagesChanged);
    }
}

} // namespace
} // namespace vornalis
