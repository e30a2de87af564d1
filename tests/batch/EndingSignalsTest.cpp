#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::BatchCall;
using batchtest::BatchProcess;
using batchtest::BatchResult;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::HiddenFiles;
using fixtures::ScratchFolder;

constexpr int kPageWidth = 800;
constexpr int kPageHeight = 1100;
constexpr std::size_t kPageCount = 32;

// A booklet whose spreads take a while each: pages of noise, which deflate
// encodes slowly and libpng decodes fast, so that a spread's temporary file
// exists for most of the run. The pages are links to one file.
void WriteSlowBooklet(const fs::path& folder) {
    fixtures::PngRecipe recipe;
    recipe.width = kPageWidth;
    recipe.height = kPageHeight;
    std::uint32_t noise = 12345;
    for (int y = 0; y < kPageHeight; ++y) {
        std::vector<std::uint8_t> row(kPageWidth * 3);
        for (std::uint8_t& sample : row) {
            noise = noise * 1103515245u + 12345u;
            sample = static_cast<std::uint8_t>(noise >> 24);
        }
        recipe.rows.push_back(std::move(row));
    }
    const std::vector<std::uint8_t> page = fixtures::EncodePng(recipe);
    const fs::path first = folder / "p00.png";
    fixtures::WriteBytes(first, std::string(page.begin(), page.end()));
    for (std::size_t k = 1; k < kPageCount; ++k) {
        fs::create_hard_link(first,
                             folder / ("p" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".png"));
    }
}

// Waits until the first spread is in place and the next one's temporary file
// exists, so that the run is surely part way, or until the run has ended.
// Its one worker makes one spread at a time, so spreads are still to come.
testing::AssertionResult PartWay(BatchProcess& run, const fs::path& destination) {
    while (!(fs::exists(destination / "01a.png") && !HiddenFiles(destination).empty())) {
        if (run.Ended()) {
            return testing::AssertionFailure() << "the run ended before it got part way";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return testing::AssertionSuccess();
}

BatchCall OneWorkerRun(const std::string& source, const std::string& destination) {
    return BatchCall{{"-q", "--jobs=1", source, destination}, {}, {}, {}};
}

// The spreads in place are whole and the first ones of the booklet, in order.
void ExpectWholeFirstSpreads(const fs::path& destination) {
    const Names spreads = fixtures::FolderContent(destination);
    const Names sides = {"a", "b"};
    ASSERT_FALSE(spreads.empty());
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        const std::size_t sheet = i / 2 + 1;
        EXPECT_EQ(spreads[i], (sheet < 10 ? "0" : "") + std::to_string(sheet) + sides[i % 2] + ".png");
        const fixtures::RgbImage spread = fixtures::ReadPng(destination / spreads[i]);
        EXPECT_EQ(spread.width, 2 * kPageWidth);
        EXPECT_EQ(spread.height, kPageHeight);
    }
}

class EndingSignals : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        source_ = new ScratchFolder;
        WriteSlowBooklet(source_->path());
    }
    static void TearDownTestSuite() {
        delete source_;
        source_ = nullptr;
    }
    static ScratchFolder* source_;
};

ScratchFolder* EndingSignals::source_ = nullptr;

// Ctrl-C, SIGTERM, a closed terminal's SIGHUP or a SIGPIPE sent part way:
// the temporary files go, the spreads in place stay, and the program ends by
// that signal, as a shell expects.
TEST_F(EndingSignals, InterruptedRunRemovesItsTemporaryFilesAndEndsByTheSignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder destination;
        BatchProcess run(OneWorkerRun(source_->text(), destination.text()));
        ASSERT_TRUE(PartWay(run, destination.path()));
        run.Signal(signal);
        const BatchResult result = run.Wait();
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_EQ(result.endingSignal, signal);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(HiddenFiles(destination.path()), Names{});
        ExpectWholeFirstSpreads(destination.path());
        EXPECT_LT(fixtures::FolderContent(destination.path()).size(), kPageCount / 2);
    }
}

// A run killed outright leaves its temporary files; the next run into the
// folder removes them and joins the booklet.
TEST_F(EndingSignals, LaterRunRemovesTheTemporaryFilesOfAKilledRun) {
    ScratchFolder destination;
    {
        BatchProcess run(OneWorkerRun(source_->text(), destination.text()));
        ASSERT_TRUE(PartWay(run, destination.path()));
        run.Signal(SIGKILL);
        EXPECT_EQ(run.Wait().endingSignal, SIGKILL);
    }
    ASSERT_NE(HiddenFiles(destination.path()), Names{});
    const BatchResult later = RunBatch(OneWorkerRun(source_->text(), destination.text()));
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(later.out, batchtest::Lines({kRunDoneText}));
    EXPECT_EQ(later.err, "");
    EXPECT_EQ(HiddenFiles(destination.path()), Names{});
    EXPECT_EQ(fixtures::FolderContent(destination.path()).size(), kPageCount / 2);
}

// The destination folder renamed part way: the spread that no longer finds it
// fails, and the renamed folder keeps whole spreads and no temporary file.
TEST_F(EndingSignals, DestinationRenamedPartWayKeepsNoTemporaryFile) {
    ScratchFolder parent;
    const fs::path destination = parent.path() / "spreads";
    const fs::path renamed = parent.path() / "renamed";
    fs::create_directory(destination);
    BatchProcess run(OneWorkerRun(source_->text(), destination.string()));
    ASSERT_TRUE(PartWay(run, destination));
    fs::rename(destination, renamed);
    const BatchResult result = run.Wait();
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, batchtest::Lines({kRunFailedText, kRunDoneText}));
    EXPECT_EQ(HiddenFiles(renamed), Names{});
    ExpectWholeFirstSpreads(renamed);
    EXPECT_FALSE(fs::exists(destination));
}

// Two runs into one folder: the second is refused at once, and the first
// writes the whole booklet alone.
TEST_F(EndingSignals, SecondRunIntoTheSameDestinationIsRefused) {
    ScratchFolder destination;
    BatchProcess first(OneWorkerRun(source_->text(), destination.text()));
    ASSERT_TRUE(PartWay(first, destination.path()));
    const BatchResult second = RunBatch(OneWorkerRun(source_->text(), destination.text()));
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "vornalis-batch: DEST is being written by another run\n");
    const BatchResult result = first.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(HiddenFiles(destination.path()), Names{});
    ExpectWholeFirstSpreads(destination.path());
    EXPECT_EQ(fixtures::FolderContent(destination.path()).size(), kPageCount / 2);
}

} // namespace
} // namespace vornalis
