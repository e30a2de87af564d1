#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using batchtest::Arguments;
using batchtest::BatchResult;
using batchtest::ErrorLine;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::ScratchFolder;

constexpr const char* kWarningStart = "vornalis-batch: warning: ";

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The warnings on standard error, without their start; they must all come
// before the first line of progress.
Names Warnings(const std::string& err) {
    Names warnings;
    bool progressSeen = false;
    for (const std::string& line : SplitLines(err)) {
        if (line.starts_with(kWarningStart)) {
            EXPECT_FALSE(progressSeen) << "a warning after the run started: " << line;
            warnings.push_back(line.substr(std::string(kWarningStart).size()));
        } else {
            progressSeen = progressSeen || line.starts_with("[");
        }
    }
    return warnings;
}

std::string Lookalikes(const std::string& names) {
    return "files in SOURCE that are not read as pages, since only names ending in .png, .jpg or .bmp (in "
           "lower "
           "case) are pages: " +
           names;
}

std::string LeftOver(const std::string& names) {
    return "spread files in DEST that this run does not write, left by an earlier run, would show as part of "
           "this booklet: " +
           names;
}

// Each trap is warned of in one line, with --list and before a run; the
// spreads are the same as without it.
TEST(TrapWarnings, EachTrapInOneLine) {
    struct Case {
        std::string name;
        Names pages;        // in page order, written as BMP pages 0, 1, ...
        Names sourceOthers; // further files of SOURCE
        Names destFiles;    // files in DEST before the run
        Arguments options;
        Names listWarnings;
        Names runWarnings;
    };
    const Names eight = {"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp",
                         "p04.bmp", "p05.bmp", "p06.bmp", "p07.bmp"};
    const std::string notPadded =
        "page12.bmp comes before page2.bmp, since names are sorted as text: pad the "
        "page numbers with zeros (page02.bmp) to keep them in numeric order";
    const Case cases[] = {
        {"no trap", eight, {"notes.txt", "cover.tif"}, {"1a.png", "2b.png", "3a.jpg"}, {}, {}, {}},
        {"extensions that are not exactly those of pages",
         eight,
         {"IMG_0001.PNG", "scan.jpeg", "Cover.Jpg", "back.BMP", "notes.txt"},
         {},
         {},
         {Lookalikes("Cover.Jpg, IMG_0001.PNG, back.BMP, scan.jpeg")},
         {Lookalikes("Cover.Jpg, IMG_0001.PNG, back.BMP, scan.jpeg")}},
        {"page numbers without zeros",
         {"page1.bmp", "page10.bmp", "page11.bmp", "page12.bmp", "page2.bmp", "page3.bmp", "page4.bmp",
          "page5.bmp"},
         {},
         {},
         {},
         {notPadded},
         {notPadded}},
        {"spreads of a larger booklet",
         eight,
         {},
         {"1a.png", "2b.png", "3a.png", "3b.png", "10a.png", "02a.png", "x3a.png", "3a.jpg", "3c.png",
          "3a.png.txt"},
         {},
         {},
         {LeftOver("02a.png, 10a.png, 3a.png, 3b.png")}},
        {"spreads of a larger booklet with a prefix",
         eight,
         {},
         {"s3a.png", "3a.png", "s1a.png"},
         {"--prefix=s"},
         {},
         {LeftOver("s3a.png")}},
        {"more than five names",
         eight,
         {},
         {"3a.png", "3b.png", "4a.png", "4b.png", "5a.png", "5b.png", "6a.png"},
         {},
         {},
         {LeftOver("3a.png, 3b.png, 4a.png, 4b.png, 5a.png and 2 more")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, destination;
        for (std::size_t k = 0; k < c.pages.size(); ++k) {
            fixtures::WritePage(source.path() / c.pages[k], k);
        }
        for (const std::string& other : c.sourceOthers) {
            fixtures::WritePage(source.path() / other, 0);
        }
        for (const std::string& file : c.destFiles) {
            fixtures::WriteBytes(destination.path() / file, "older");
        }
        Arguments list = c.options;
        list.insert(list.end(), {"--list", source.text()});
        const BatchResult listed = RunBatch(list);
        EXPECT_EQ(listed.exitCode, 0);
        EXPECT_EQ(Warnings(listed.err), c.listWarnings);
        EXPECT_EQ(SplitLines(listed.out).front(), c.pages.front());

        Arguments run = c.options;
        run.insert(run.end(), {source.text(), destination.text()});
        const BatchResult ran = RunBatch(run);
        EXPECT_EQ(ran.exitCode, 0);
        EXPECT_EQ(ran.out, Lines({kRunDoneText}));
        EXPECT_EQ(Warnings(ran.err), c.runWarnings);
        const std::string firstSpread = SplitLines(listed.out).at(c.pages.size() + 1) + ".png";
        EXPECT_EQ(fixtures::ReadPng(destination.path() / firstSpread).At(0, 0), fixtures::PageColor(0));
    }
}

// Files that look like pages are the likely reason a run does not start.
TEST(TrapWarnings, LookalikesAreWarnedOfBeforeTheRunIsRefused) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 7);
    fixtures::WritePage(source.path() / "p07.PNG", 7);
    const BatchResult result = RunBatch({source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, std::string(kWarningStart) + Lookalikes("p07.PNG") + "\n" +
                              ErrorLine(kNotMultipleOfFourText) + "\n");
}

} // namespace
} // namespace vornalis
