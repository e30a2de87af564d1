#include "run/JoinRun.h"
#include "Error.h"
#include "fixtures/BookletFixtures.h"
#include "lists/NameList.h"
#include "lists/PageList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using fixtures::ScratchFolder;
using Names = std::vector<std::string>;

class RecordingObserver final : public JoinObserver {
public:
    void SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) override {
        events.push_back("started " + std::to_string(spreadIndex) + " " + tmpFileName);
    }
    void SpreadWritten(std::size_t spreadIndex) override {
        events.push_back("written " + std::to_string(spreadIndex));
    }

    Names events;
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

// Expects the spread file to hold the left page, the gutter and the right page.
void ExpectSpread(const fs::path& file, std::size_t leftPage, std::size_t rightPage, int gutter = 0) {
    SCOPED_TRACE(file.filename().string());
    const fixtures::RgbImage spread = fixtures::ReadPng(file);
    const int leftWidth = fixtures::PageWidth(leftPage);
    ASSERT_EQ(spread.width, leftWidth + gutter + fixtures::PageWidth(rightPage));
    ASSERT_EQ(spread.height, fixtures::kPageHeight);
    EXPECT_EQ(spread.At(0, 0), fixtures::PageColor(leftPage));
    EXPECT_EQ(spread.At(leftWidth - 1, fixtures::kPageHeight - 1), fixtures::PageColor(leftPage));
    if (gutter > 0) {
        EXPECT_EQ(spread.At(leftWidth, 0), (Rgb{255, 255, 255}));
    }
    EXPECT_EQ(spread.At(leftWidth + gutter, 0), fixtures::PageColor(rightPage));
    EXPECT_EQ(spread.At(spread.width - 1, fixtures::kPageHeight - 1), fixtures::PageColor(rightPage));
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

    settings.formatText = "BMP";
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

// Failures that strike the first spread: nothing is written anywhere.
TEST(RunJoin, FailsAtTheFirstSpreadWithoutWriting) {
    struct Case {
        std::string name;
        std::string destinationBelowScratch; // empty: the destination text is empty
        std::int32_t Nodo;
    };
    const Case cases[] = {
        {"missing destination folder", "missing", 0},
        {"empty destination text, which must not mean the root folder", "", 0},
        {"gutter too wide to hold", "out", std::numeric_limits<std::int32_t>::max()},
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
        EXPECT_EQ(observer.events, (Names{"started 0 1a"}));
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
        settings.formatText = "BMP";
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

// A killed run leaves the temporary files of its spreads; the next run into
// the folder, from either front end, takes them and nothing else.
TEST(RunJoin, RemovesTheTemporaryFilesThatAKilledRunLeft) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 4);
    for (const char* name : {".1a.png.AbC123", ".7b.jpg.Old000", ".notes.txt.AbC123", "7b.jpg"}) {
        fixtures::WriteBytes(destination.path() / name, "cut short");
    }
    RecordingObserver observer;
    const JoinOutcome outcome = RunJoin(SettingsFor(source, destination.text()), 0, observer);
    EXPECT_FALSE(outcome.failure) << FailureCause(outcome);
    EXPECT_EQ(fixtures::FolderContent(destination.path()),
              (Names{".notes.txt.AbC123", "1a.png", "1b.png", "7b.jpg"}));
}

} // namespace
} // namespace vornalis
