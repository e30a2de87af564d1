#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// Double-page spreads, blank pages where they are needed, and signatures, as
// vornalis-batch offers them.
namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::Arguments;
using batchtest::BatchResult;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::ScratchFolder;

constexpr const char* kWarning = "vornalis-batch: warning: ";

// pageCount pages p00.bmp, p01.bmp, ..., the one at doublePage (from 0) a
// double-page image 17 pixels wide beside pages 4 to 6 wide.
void WriteBookletWithDoublePage(const fs::path& folder, std::size_t pageCount, std::size_t doublePage) {
    fixtures::WriteBooklet(folder, pageCount);
    const std::string number = std::to_string(doublePage);
    fixtures::WriteDoublePage(folder / ("p" + std::string(2 - number.size(), '0') + number + ".bmp"), 17);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The booklet's pages as --list shows them, without the separator and the names.
std::vector<std::string> ListedPages(const BatchResult& listing) {
    std::vector<std::string> pages = SplitLines(listing.out);
    const auto separator = std::find(pages.begin(), pages.end(), "--");
    pages.erase(separator, pages.end());
    return pages;
}

Arguments With(Arguments arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Nineteen files whose tenth is a double-page image: split, twenty pages,
// its halves reading pages 10 and 11, which face each other; nothing to warn of.
TEST(BatchPages, DoublePageTenthOfNineteenSplitsIntoFacingPagesSilently) {
    ScratchFolder source, destination;
    WriteBookletWithDoublePage(source.path(), 19, 9);
    for (const char* binding : {"right", "left"}) {
        SCOPED_TRACE(binding);
        const BatchResult listing =
            RunBatch({"--list", "--split-wide", std::string("--binding=") + binding, source.text()});
        EXPECT_EQ(listing.exitCode, 0);
        EXPECT_EQ(listing.err, "");
        const std::vector<std::string> pages = ListedPages(listing);
        ASSERT_EQ(pages.size(), 20u);
        const bool right = std::string(binding) == "right";
        EXPECT_EQ(pages[9], right ? "p09.bmp (right half)" : "p09.bmp (left half)");
        EXPECT_EQ(pages[10], right ? "p09.bmp (left half)" : "p09.bmp (right half)");
        EXPECT_EQ(pages[11], "p10.bmp");
    }
    const BatchResult run = RunBatch({"--split-wide", source.text(), destination.text()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    EXPECT_EQ(fixtures::FolderContent(destination.path()).size(), 10u);
}

// The same image ninth: its halves are reading pages 9 and 10, which the run
// warns of; the one blank the warning suggests moves them to 10 and 11.
TEST(BatchPages, DoublePageNinthIsWarnedOfAndOneBlankMendsIt) {
    ScratchFolder source, destination;
    WriteBookletWithDoublePage(source.path(), 19, 8);
    const std::string warning =
        std::string(kWarning) +
        "the halves of p08.bmp are reading pages 9 and 10, which do not face each other "
        "in the open booklet; a blank page before it moves them to 10 and 11: "
        "--blank-before=p08.bmp --pad=before-last\n";
    const BatchResult listing = RunBatch({"--list", "--split-wide", source.text()});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_EQ(listing.err, warning);
    EXPECT_EQ(ListedPages(listing)[8], "p08.bmp (right half)");

    const Arguments mended = {"--split-wide", "--blank-before=p08.bmp", "--pad=before-last"};
    const BatchResult fixed = RunBatch(With(With({"--list"}, mended), {source.text()}));
    EXPECT_EQ(fixed.exitCode, 0);
    EXPECT_EQ(fixed.err, "");
    const std::vector<std::string> pages = ListedPages(fixed);
    ASSERT_EQ(pages.size(), 24u);
    EXPECT_EQ(pages[8], "(blank)");
    EXPECT_EQ(pages[9], "p08.bmp (right half)");
    EXPECT_EQ(pages[10], "p08.bmp (left half)");
    EXPECT_EQ(pages[23], "p18.bmp") << "the back cover stays last";

    const BatchResult unmended = RunBatch({"--split-wide", source.text(), destination.text()});
    EXPECT_EQ(unmended.exitCode, 0);
    EXPECT_NE(unmended.err.find(warning), std::string::npos) << unmended.err;
    const BatchResult run = RunBatch(With(mended, {source.text(), destination.text()}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    EXPECT_EQ(fixtures::FolderContent(destination.path()).size(), 12u);
}

// Without --split-wide a double-page image is joined as one page, as ever,
// with a warning that names it.
TEST(BatchPages, UnsplitDoublePageIsNamedInAWarning) {
    ScratchFolder source, destination;
    WriteBookletWithDoublePage(source.path(), 8, 5);
    const std::string warning =
        std::string(kWarning) +
        "p05.bmp is a double-page spread: joined as one page, it makes its spread three "
        "pages wide and pairs every later page one place off; --split-wide cuts it "
        "into its two pages\n";
    const BatchResult listing = RunBatch({"--list", source.text()});
    EXPECT_EQ(listing.err, warning);
    EXPECT_EQ(ListedPages(listing)[5], "p05.bmp");
    const BatchResult run = RunBatch({source.text(), destination.text()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
    EXPECT_EQ(RunBatch({"-q", "--list", source.text()}).err, "");
}

// Twenty-four pages in groups of two sheets: three booklets of eight pages,
// their sheets numbered on, so the names run 01a to 06b across the groups.
TEST(BatchPages, SignaturesPairEachGroupOnItsOwnAndNumberSheetsOn) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 24);
    const BatchResult right = RunBatch({"--list", "--pairs", "--signature=2", source.text()});
    EXPECT_EQ(right.exitCode, 0);
    EXPECT_EQ(right.out,
              Lines({"01a\tp00.bmp\tp07.bmp\t1", "01b\tp06.bmp\tp01.bmp\t1", "02a\tp02.bmp\tp05.bmp\t1",
                     "02b\tp04.bmp\tp03.bmp\t1", "03a\tp08.bmp\tp15.bmp\t2", "03b\tp14.bmp\tp09.bmp\t2",
                     "04a\tp10.bmp\tp13.bmp\t2", "04b\tp12.bmp\tp11.bmp\t2", "05a\tp16.bmp\tp23.bmp\t3",
                     "05b\tp22.bmp\tp17.bmp\t3", "06a\tp18.bmp\tp21.bmp\t3", "06b\tp20.bmp\tp19.bmp\t3"}));
    const BatchResult left =
        RunBatch({"--list", "--pairs", "--signature=3", "--binding=left", "--prefix=s", source.text()});
    EXPECT_EQ(left.exitCode, 0);
    EXPECT_EQ(left.out,
              Lines({"s01a\tp11.bmp\tp00.bmp\t1", "s01b\tp01.bmp\tp10.bmp\t1", "s02a\tp09.bmp\tp02.bmp\t1",
                     "s02b\tp03.bmp\tp08.bmp\t1", "s03a\tp07.bmp\tp04.bmp\t1", "s03b\tp05.bmp\tp06.bmp\t1",
                     "s04a\tp23.bmp\tp12.bmp\t2", "s04b\tp13.bmp\tp22.bmp\t2", "s05a\tp21.bmp\tp14.bmp\t2",
                     "s05b\tp15.bmp\tp20.bmp\t2", "s06a\tp19.bmp\tp16.bmp\t2", "s06b\tp17.bmp\tp18.bmp\t2"}));
    // Without --signature the pairs keep their three columns.
    const BatchResult plain = RunBatch({"--list", "--pairs", source.text()});
    EXPECT_EQ(SplitLines(plain.out).front(), "01a\tp00.bmp\tp23.bmp");
}

// Options whose value only the pages can refuse: the run does not start, and
// says which option is wrong.
TEST(BatchPages, PageOptionsThePagesRefuseAreBadUsage) {
    ScratchFolder source, destination;
    WriteBookletWithDoublePage(source.path(), 7, 3);
    struct Case {
        Arguments options;
        std::string problem;
    };
    const Case cases[] = {
        {{"--blank-before=p99.bmp"}, "--blank-before names no page: p99.bmp"},
        {{"--blank-before=P03.bmp"}, "--blank-before names no page: P03.bmp"},
        {{"--blank-before="}, "--blank-before names no page: "},
        {{"--split-wide", "--split-overlap=9"},
         "--split-overlap is wider than half of p03.bmp, 17 pixels wide"},
        // The pages record 72 dpi: 3 mm is 9 pixels.
        {{"--split-wide", "--split-overlap=3mm"},
         "--split-overlap is wider than half of p03.bmp, 17 pixels wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        for (const bool list : {false, true}) {
            const BatchResult result = RunBatch(list ? With(With({"--list"}, c.options), {source.text()})
                                                     : With(c.options, {source.text(), destination.text()}));
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.err.rfind("vornalis-batch: " + c.problem + "\nUsage: ", 0), 0u) << result.err;
            EXPECT_TRUE(result.out.empty());
        }
        EXPECT_TRUE(fs::is_empty(destination.path()));
    }
    // Half the width, rounded down, still fits, and so do 2 mm (6 pixels).
    for (const char* overlap : {"--split-overlap=8", "--split-overlap=2mm"}) {
        EXPECT_EQ(RunBatch({"--list", "--split-wide", overlap, source.text()}).exitCode, 0) << overlap;
        EXPECT_EQ(
            RunBatch({"--split-wide", "--pad=end", overlap, source.text(), destination.text()}).exitCode, 0)
            << overlap;
    }
}

// A page that looks wide only because its header cannot be read is not split:
// the run fails at it as at any page that cannot be decoded.
TEST(BatchPages, DamagedPageFailsAsWithoutSplitting) {
    ScratchFolder source, plain, split;
    WriteBookletWithDoublePage(source.path(), 8, 2);
    fixtures::WriteBytes(source.path() / "p05.bmp", "BM not a bitmap at all");
    const BatchResult without = RunBatch({source.text(), plain.text()});
    const BatchResult with = RunBatch({"--split-wide", "--pad=end", source.text(), split.text()});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_EQ(with.exitCode, 1);
    for (const BatchResult* result : {&without, &with}) {
        EXPECT_NE(result->err.find(" failed: p05.bmp: BMP page cannot be decoded"), std::string::npos)
            << result->err;
        EXPECT_EQ(result->out, Lines({kRunFailedText, kRunDoneText}));
    }
}

} // namespace
} // namespace vornalis
