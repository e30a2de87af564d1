/*
 * Checks the memory arithmetic that sizes a run: how much memory is at hand from system,
 * control-group and address-space figures, how many spread workers and encoder threads fit the
 * cores and that memory, the message shown when a spread does not fit, and the per-spread
 * estimate. The table-driven tests compare pure functions with hand-worked figures. The estimate
 * test instead writes real page files to a scratch folder, makes the spread, and compares the
 * estimate with the rasters that come out.
 */
#include "run/MemoryBudget.h"
#include "Error.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"
#include "run/SpreadMake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Decimal units, so that the expected texts line up: 2'600'000'000 bytes is shown as "2.6 GB".
constexpr std::uint64_t kMB = 1'000'000;
constexpr std::uint64_t kGB = 1'000'000'000;

TEST(MemoryAtHand, IsTheLowestOfWhatBoundsTheRun) {
    struct Case {
        std::string name;
        MemoryFigures figures;
        std::optional<std::uint64_t> atHand;
    };
    // The cases show the result is the lowest of the bounds given: system memory, each group's
    // limit less its usage, and the address-space limit less what is mapped. A bound already
    // overrun gives zero, not a negative. A group with no limit adds no bound, and its parent
    // still counts: 2 GB less 1.5 GB leaves 500 MB. With no figure at all the result is empty.
    const Case cases[] = {
        {"nothing known", {}, std::nullopt},
        {"the system's available memory alone", {8 * kGB, {}, std::nullopt, 0}, 8 * kGB},
        {"a control group limit less its usage", {8 * kGB, {{4 * kGB, 1 * kGB}}, std::nullopt, 0}, 3 * kGB},
        {"a group without limit under a parent with one",
         {8 * kGB, {{std::nullopt, 1 * kGB}, {2 * kGB, 1500 * kMB}}, std::nullopt, 0},
         500 * kMB},
        {"a group using more than its limit", {8 * kGB, {{1 * kGB, 2 * kGB}}, std::nullopt, 0}, 0},
        {"the address-space limit less what is mapped", {8 * kGB, {}, 4 * kGB, 100 * kMB}, 3900 * kMB},
        {"more mapped than the address-space limit", {8 * kGB, {}, 1 * kGB, 2 * kGB}, 0},
        {"the system lower than the limits", {1 * kGB, {{4 * kGB, 0}}, 4 * kGB, 0}, 1 * kGB},
        {"an address-space limit without the system's figure", {std::nullopt, {}, 2 * kGB, 0}, 2 * kGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE puts the case name on any failure inside the loop, because the cases share
        // one EXPECT.
        EXPECT_EQ(MemoryAtHand(c.figures), c.atHand);
    }
}

TEST(ChooseWorkerCount, FollowsTheCoresWithinSpreadsRequestAndMemory) {
    struct Case {
        std::string name;
        WorkerDemand demand;
        unsigned workers;
    };
    // The fields are read here as cores, spreads, count asked for (0 for none), memory at hand and
    // need per spread; the cases fit that reading. Memory bounds the count: 16 GB over 2600 MB
    // gives 6, and 3950 MB over 3300 MB gives 1. The result is never below one, even when nothing
    // fits or the cores are unknown.
    const Case cases[] = {
        {"a worker a core", {8, 16, 0, std::nullopt, 100 * kMB}, 8},
        {"no more than there are spreads", {8, 3, 0, std::nullopt, 100 * kMB}, 3},
        {"no more than asked for", {8, 16, 1, 16 * kGB, 100 * kMB}, 1},
        {"asking for more than the cores", {2, 16, 5, 16 * kGB, 100 * kMB}, 2},
        {"as many as the memory holds", {16, 16, 0, 16 * kGB, 2600 * kMB}, 6},
        {"four A3 pages under a 4 GB address space", {2, 2, 0, 3950 * kMB, 3300 * kMB}, 1},
        {"one even when one does not fit", {8, 16, 0, 1 * kGB, 3 * kGB}, 1},
        {"one when the cores are not known", {0, 16, 0, std::nullopt, 100 * kMB}, 1},
        {"a count asked for beyond any machine",
         {4, 16, std::numeric_limits<unsigned>::max(), std::nullopt, 0},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseWorkerCount(c.demand), c.workers);
    }
}

TEST(ChooseEncoderThreads, SharesTheIdleCoresWithinMemory) {
    struct Case {
        std::string name;
        EncoderThreadDemand demand;
        unsigned threads;
    };
    // Idle cores are split evenly among the workers, rounding down: 8 cores and 3 workers give 2
    // each. Memory beyond the spread is then split into 12 MB threads: 3450 MB less 3400 MB leaves
    // 50 MB, which holds four threads.
    const Case cases[] = {
        {"a worker a core leaves none idle", {8, 8, std::nullopt, 300 * kMB, 12 * kMB}, 1},
        {"two spreads on eight cores", {8, 2, std::nullopt, 300 * kMB, 12 * kMB}, 4},
        {"the last spread takes every core", {8, 1, 16 * kGB, 300 * kMB, 12 * kMB}, 8},
        {"three workers share what divides evenly", {8, 3, std::nullopt, 300 * kMB, 12 * kMB}, 2},
        {"as many as the memory holds", {8, 1, 3500 * kMB, 3400 * kMB, 12 * kMB}, 8},
        {"fewer when the memory holds fewer", {8, 1, 3450 * kMB, 3400 * kMB, 12 * kMB}, 4},
        {"one when the memory holds no more", {8, 2, 6810 * kMB, 3400 * kMB, 12 * kMB}, 1},
        {"one when the cores are not known", {0, 1, std::nullopt, 300 * kMB, 12 * kMB}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseEncoderThreads(c.demand), c.threads);
    }
}

TEST(MemoryShortText, SaysWhatTheSpreadNeedsAndWhatThereIsWithoutFlattering) {
    struct Case {
        std::uint64_t need;
        std::optional<std::uint64_t> atHand;
        std::string text;
    };
    // The need is rounded up and what is available is rounded down, so the gap is never
    // understated. For example, 2.51 GB shows as 2.6 and 2.49 GB as 2.4. Figures below 1 GB are
    // shown in MB.
    const Case cases[] = {
        {2'600'000'000, 1'900'000'000, "it needs 2.6 GB of memory; 1.9 GB available"},
        {2'510'000'000, 2'490'000'000, "it needs 2.6 GB of memory; 2.4 GB available"},
        {1'200'000'000, 900'500'000, "it needs 1.2 GB of memory; 900 MB available"},
        {419'200'000, 180'900'000, "it needs 420 MB of memory; 180 MB available"},
        {1'000'000, 0, "it needs 1 MB of memory; 0 MB available"},
        {100 * kMB, 3'050'000'000, "it needs more memory than the 3.0 GB available"},
        {100 * kMB, std::nullopt, "it needs more memory than the system gives"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryShortText(c.need, c.atHand), c.text);
    }
}

// The file's bytes outlive the scratch folder, which is gone once the function returns.
Bytes BmpPage(std::size_t k) {
    fixtures::ScratchFolder folder;
    fixtures::WritePage(folder.path() / "page.bmp", k);
    return fixtures::FileBytes(folder.path() / "page.bmp");
}

// The estimate from the headers of a spread's two pages must be what making
// the spread takes: the composed spread, the right page as decoded, and the
// larger page file.
TEST(EstimateSpread, IsWhatMakingTheSpreadHolds) {
    struct Page {
        std::string name; // empty for a blank page
        Bytes file;
    };
    struct Case {
        std::string name;
        Page left, right;
        // Both default to zero, so most cases set neither and compose the pages plainly.
        std::int32_t Nodo = 0;
        std::int32_t creep = 0;
    };
    const Page bmp{"bmp.bmp", BmpPage(0)};
    const Page wideBmp{"wide.bmp", BmpPage(2)};
    const Page palette{"palette.png", fixtures::ZeroPng(30, 3, PNG_COLOR_TYPE_PALETTE, 4, 16)};
    const Page alpha{"alpha.png", fixtures::ZeroPng(12, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8)};
    const Page blank;
    const Case cases[] = {
        {"two 24-bit pages", bmp, wideBmp},
        {"with a gutter", bmp, wideBmp, 7},
        {"pages that overlap", wideBmp, bmp, -3},
        {"a gutter that leaves no spread", bmp, wideBmp, -20},
        {"a 4-bit palette page and a taller colour page",
         palette,
         {"colour.png", fixtures::ZeroPng(9, 40, PNG_COLOR_TYPE_RGB, 16)},
         2},
        {"a 1-bit grey page and a page with alpha",
         {"grey.png", fixtures::ZeroPng(33, 17, PNG_COLOR_TYPE_GRAY, 1)},
         alpha},
        {"a grey page with alpha and a JPEG page",
         {"grey-alpha.png", fixtures::ZeroPng(12, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8)},
         {"photo.jpg", fixtures::JpegPage(41, 23)},
         5},
        {"pages moved toward the fold", bmp, wideBmp, 0, 3},
        {"a blank page beside a palette page", palette, blank},
        {"a palette page beside a blank page", blank, palette, 4},
        {"two blank pages, of the size of the first page", blank, blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::ScratchFolder folder;
        // A blank left page still gets a real file in the first place of the list, so the blank
        // has a page to take its size from. Its booklet entry is then made blank.
        const Page first = c.left.name.empty() ? alpha : c.left;
        for (const Page& page : {first, c.right}) {
            fixtures::WriteBytes(folder.path() / page.name, std::string(page.file.begin(), page.file.end()));
        }
        // Spread 0 of a four-page booklet draws on the first and fourth entries. No file named
        // unused.bmp is written to the folder.
        const std::vector<std::string> pageList{first.name, "unused.bmp", "unused.bmp", c.right.name};
        SpreadRecipe recipe{pageList, folder.text(), PadPages(4, PagePadding::None), Binding::right, c.Nodo,
                            c.creep,  false};
        if (c.left.name.empty()) {
            recipe.booklet[0] = BookletPage::Blank();
        }
        if (c.right.name.empty()) {
            recipe.booklet[3] = BookletPage::Blank();
        }
        const SpreadNeed need = EstimateSpread(recipe, 0);
        Raster LeftImage, RightImage;
        try {
            MakeSpread(LeftImage, RightImage, recipe, 0);
        } catch (const EngineError&) {
            // The composition refused the spread; the left raster holds the left page.
        }
        // This comparison holds even when the composition was refused, because the left raster
        // then holds the left page alone.
        EXPECT_EQ(need.spreadBytes, LeftImage.pixels.size());
        EXPECT_EQ(need.rightPageBytes, RightImage.pixels.size());
        // Decoding must hold at least the larger of the two page files.
        EXPECT_GE(need.decodingBytes, std::max(c.left.file.size(), c.right.file.size()));
        // The total is strictly larger than these three parts, so it counts some memory beyond
        // them.
        EXPECT_GT(need.Total(), need.spreadBytes + need.rightPageBytes + need.decodingBytes);
    }
}

TEST(EstimateSpreadNeed, CountsAPageWhoseHeaderIsUnknownAsHoldingNothing) {
    // A page 100 pixels wide at 24 bits has 300-byte rows, so 50 rows make the 300 × 50 expected
    // below. The 2000 and 300 are the figures taken as decoding bytes.
    const PageEstimate known{PageHeader{100, 50, 24, 0, {}}, 2000};
    const PageEstimate unknown{std::nullopt, 300};
    const SpreadNeed leftUnknown = EstimateSpreadNeed(unknown, known, 0);
    EXPECT_EQ(leftUnknown.spreadBytes, 0u);
    // The unknown left page adds no pixels, so the spread is empty and only the known right page
    // is counted.
    EXPECT_EQ(leftUnknown.rightPageBytes, 300u * 50);
    const SpreadNeed rightUnknown = EstimateSpreadNeed(known, unknown, 0);
    EXPECT_EQ(rightUnknown.spreadBytes, 300u * 50);
    EXPECT_EQ(rightUnknown.rightPageBytes, 0u);
    // Decoding takes the larger of the two figures, 2000, even beside the unknown page.
    EXPECT_EQ(rightUnknown.decodingBytes, 2000u);
}

} // namespace
} // namespace vornalis
