/*
 * Runs the vornalis-batch program as a child process and checks its results. Each test fills
 * scratch folders with fixture booklets, calls RunBatch with a command line, and compares the exit
 * code, standard output, standard error and the files left in the destination. In these tests exit
 * 0 is a finished run. Exit 1 is a run that started but failed at a spread or at the preview. Exit
 * 2 is a run refused at the start, with its destination left empty. Spread contents are checked by
 * reading one pixel row of a PNG spread and comparing it with a row built from runs of page
 * colours, so page order, gutter, blank pages and creep can be traced pixel by pixel.
 */
#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"
#include "fixtures/RecordedRuns.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::Arguments;
using batchtest::BatchResult;
using batchtest::ErrorLine;
using batchtest::FileText;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::ScratchFolder;

// Reads four bytes from offset as an unsigned little-endian number, low byte first; bytes 0x20
// 0x01 0x00 0x00 give 288. at() throws on a file shorter than offset + 4. The top byte is cast
// because a promoted byte shifted left by 24 could reach the sign bit of int.
std::uint32_t LittleEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes.at(offset) | (bytes.at(offset + 1) << 8) | (bytes.at(offset + 2) << 16) |
           (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

// Listing mode prints the page files in order, a "--" line, then the spread names. Four pages give
// two spreads, and notes.txt does not appear in the page list.
TEST(Batch, ListPrintsThePagesASeparatorAndTheNames) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 4);
    fixtures::WriteBytes(source.path() / "notes.txt", "not a page");
    const BatchResult plain = RunBatch({"--list", source.text()});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, Lines({"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp", "--", "1a", "1b"}));

    // Prefix scan with three digits pads each sheet number to three places, so sheet 1 becomes
    // scan001, followed by a or b for its two sides.
    const BatchResult named = RunBatch({"--list", "--prefix", "scan", "--digits", "3", source.text()});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.out, Lines({"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp", "--", "scan001a", "scan001b"}));

    // "--" ends the options, so a folder may be named like one.
    fs::create_directory(source.path() / "--odd");
    // The --odd folder is empty, so the listing holds only the separator and still exits 0.
    const BatchResult odd = RunBatch({"--list", "--", (source.path() / "--odd").string()});
    EXPECT_EQ(odd.exitCode, 0);
    EXPECT_EQ(odd.out, "--\n");
}

// A run that does not start: its text on standard error, nothing written, exit 2.
TEST(Batch, RunThatCannotStartSaysWhyAndExits2) {
    // Each case gives the page count to write, the options placed before the two folders, and the
    // whole expected standard error text.
    struct Case {
        std::string name;
        std::size_t pages;
        Arguments options;
        std::string err;
    };
    const Case cases[] = {
        {"no pages", 0, {}, Lines({ErrorLine(kNoPagesText)})},
        {"no pages to pad", 0, {"--pad", "end"}, Lines({ErrorLine(kNoPagesText)})},
        {"six pages", 6, {}, Lines({ErrorLine(kNotMultipleOfFourText)})},
        {"empty gutter text", 8, {"--gutter", ""}, Lines({ErrorLine("--gutter: '' は整数ではありません")})},
        {"gutter text that is no number",
         8,
         {"--gutter", "abc"},
         Lines({ErrorLine("--gutter: 'abc' は整数ではありません")})},
        {"digit count that is no number",
         8,
         {"--digits", "x"},
         Lines({ErrorLine("--digits: 'x' は整数ではありません")})},
        {"digit count too large", 8, {"--digits", "256"}, Lines({ErrorLine("--digits: 桁数が大きすぎます")})},
    };
    // Every refused case must leave the destination empty and standard output silent, so no
    // partial spreads survive a refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), c.pages);
        Arguments arguments = c.options;
        arguments.insert(arguments.end(), {source.text(), destination.text()});
        const BatchResult result = RunBatch(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(result.out.empty());
        EXPECT_TRUE(fs::is_empty(destination.path()));
    }
    // A source folder that does not exist is refused the same way for a join and for a listing,
    // and the message starts with the path as given.
    ScratchFolder scratch;
    const std::string missingFolder = (scratch.path() / "missing").string();
    const BatchResult missing = RunBatch({missingFolder, scratch.text()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, Lines({ErrorLine(missingFolder + ": 指定されたパスが見つかりません")}));
    const BatchResult listMissing = RunBatch({"--list", missingFolder});
    EXPECT_EQ(listMissing.exitCode, 2);
    EXPECT_EQ(listMissing.err, Lines({ErrorLine(missingFolder + ": 指定されたパスが見つかりません")}));
    // An empty path is checked as well; only its error text is compared.
    const BatchResult blank = RunBatch({"--list", ""});
    EXPECT_EQ(blank.err, Lines({ErrorLine("'': パスに無効な文字が含まれています")}));
}

// Eight pages give two sheets of two sides each, named 1a, 1b, 2a and 2b, in PNG by default.
// Progress goes to standard error as one "[done/total] name" line per spread, and standard output
// gets only the done text.
TEST(Batch, JoinsEightPagesIntoFourSpreadsAndSaysOnlyDone) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    const BatchResult result = RunBatch({source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Lines({kRunDoneText}));
    EXPECT_EQ(result.err, Lines({"[1/4] 1a", "[2/4] 1b", "[3/4] 2a", "[4/4] 2b"}));
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png", "2a.png", "2b.png"}));
    const fixtures::RgbImage first = fixtures::ReadPng(destination.path() / "1a.png");
    // The first spread holds page 0 at its left edge and page 7 at its right edge: the outer pages
    // of the booklet under the default binding.
    EXPECT_EQ(first.At(0, 0), fixtures::PageColor(0));
    EXPECT_EQ(first.At(first.width - 1, 0), fixtures::PageColor(7));
}

TEST(Batch, OptionsChooseBindingFormatGutterAndNames) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 8);
    // Left binding, BMP, a 4-pixel gutter, prefix s and two digits give the names s01a.bmp to
    // s02b.bmp.
    const BatchResult result = RunBatch({"--binding", "left", "--format", "BMP", "--gutter", "4", "--prefix",
                                         "s", "--digits", "2", source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fixtures::FolderContent(destination.path()),
              (Names{"s01a.bmp", "s01b.bmp", "s02a.bmp", "s02b.bmp"}));
    // Left binding puts the last page on the left of the first spread.
    const auto bmp = fixtures::FileBytes(destination.path() / "s01a.bmp");
    // 54 bytes cover the BMP file header and the information header, which both reads below need.
    ASSERT_GE(bmp.size(), 54u);
    // Offset 18 holds the image width in the BMP information header. It must equal the two page
    // widths plus the 4-pixel gutter.
    EXPECT_EQ(LittleEndian32(bmp, 18),
              static_cast<std::uint32_t>(fixtures::PageWidth(7) + 4 + fixtures::PageWidth(0)));
    // Offset 10 holds the position in the file where the pixel data begins.
    const std::size_t firstPixel = LittleEndian32(bmp, 10);
    const Rgb last = fixtures::PageColor(7);
    ASSERT_GE(bmp.size(), firstPixel + 3);
    // BMP stores each pixel as blue, green, red, so the three bytes are reordered before comparing
    // with page 7's colour.
    EXPECT_EQ((Rgb{bmp[firstPixel + 2], bmp[firstPixel + 1], bmp[firstPixel]}), last);
}

// Spreads are made by several workers at once, yet put in place in order:
// whatever the number of workers, the same files with the same bytes.
TEST(Batch, AnyNumberOfWorkersWritesTheSameFiles) {
    // Twelve pages make three sheets and six spreads.
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 12);
    // Page 5 is replaced by a 300 x 200 RGB PNG from ZeroPng, so one spread differs in size and
    // source format from the others.
    const std::vector<std::uint8_t> bigPage = fixtures::ZeroPng(300, 200, PNG_COLOR_TYPE_RGB, 8);
    fs::remove(source.path() / "p05.bmp");
    fixtures::WriteBytes(source.path() / "p05.png", std::string(bigPage.begin(), bigPage.end()));
    std::optional<Names> firstNames;
    std::vector<std::vector<std::uint8_t>> firstBytes;
    // The worker counts range from a single worker to more workers than spreads. 0900 is written
    // with a leading zero and is still accepted.
    for (const char* jobs : {"1", "2", "5", "0900"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchFolder destination;
        const BatchResult result =
            RunBatch({"--jobs", jobs, "--gutter", "3", source.text(), destination.text()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, Lines({kRunDoneText}));
        const Names names = fixtures::FolderContent(destination.path());
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const std::string& name : names) {
            bytes.push_back(fixtures::FileBytes(destination.path() / name));
        }
        // The first run sets the reference: its names are checked against the six expected
        // spreads. Every later worker count must give the same names and byte-identical files.
        if (!firstNames) {
            EXPECT_EQ(names, (Names{"1a.png", "1b.png", "2a.png", "2b.png", "3a.png", "3b.png"}));
            firstNames = names;
            firstBytes = bytes;
            continue;
        }
        EXPECT_EQ(names, *firstNames);
        EXPECT_TRUE(bytes == firstBytes);
    }
}

// The last line of a text of lines.
std::string LastLine(const std::string& text) {
    // Drops one trailing newline, then returns what follows the last remaining newline. "a\nb\n"
    // gives "b", and a text with no newline comes back whole.
    const std::string lines = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    const std::size_t lastBreak = lines.rfind('\n');
    return lastBreak == std::string::npos ? lines : lines.substr(lastBreak + 1);
}

// Half of a file, as a copy cut short would leave it.
std::string FirstHalf(const std::vector<std::uint8_t>& bytes) {
    // Keeps size / 2 bytes, rounded down, so a 7-byte file keeps its first 3.
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

// A page of the booklet as a PNG file: 4 x 5 pixels of one colour.
std::vector<std::uint8_t> PngPage() {
    fixtures::PngRecipe recipe;
    recipe.width = 4;
    recipe.height = fixtures::kPageHeight;
    // Each row holds 4 pixels of 3 bytes, all 200, so the page is a single colour and as tall as
    // the fixture pages.
    recipe.rows.assign(fixtures::kPageHeight, std::vector<std::uint8_t>(4 * 3, 200));
    return fixtures::EncodePng(recipe);
}

// A page that cannot be decoded stops the run at its spread; the failure line
// names the spread, the page file as the page list has it, and why.
TEST(Batch, UndecodablePageIsNamedInTheFailureLine) {
    // Each case replaces p02.bmp with a file of the given name and content, and gives the cause
    // expected after the page name.
    struct Case {
        std::string page; // takes the place of p02.bmp
        std::string content;
        std::string cause;
    };
    ScratchFolder scratch;
    // A valid BMP page is written first so that its bytes can be cut in half for the BMP case.
    fixtures::WritePage(scratch.path() / "page.bmp", 2);
    const Case cases[] = {
        {"p02.png", FirstHalf(PngPage()), "PNG page cannot be decoded: the file ends early"},
        {"p02.jpg", "corrupt", "JPEG page cannot be decoded: Not a JPEG file: starts with 0x63 0x6f"},
        {"p02.bmp", FirstHalf(fixtures::FileBytes(scratch.path() / "page.bmp")),
         "BMP page cannot be decoded: pixel data is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), 8);
        // Page 2 lies on spread 2a. So 1a and 1b are written before the failure, and 2b is never
        // written even though its pages decode.
        fs::remove(source.path() / "p02.bmp");
        fixtures::WriteBytes(source.path() / c.page, c.content);
        const BatchResult result = RunBatch({source.text(), destination.text()});
        // Exit 1, with the failed text before the done text, marks a run that started but did not
        // finish. The failure line comes last on standard error, after the progress lines.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, Lines({kRunFailedText, kRunDoneText}));
        EXPECT_EQ(LastLine(result.err), ErrorLine("spread 2a failed: " + c.page + ": " + c.cause));
        EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png"}));
    }
}

// A spread that cannot be written stops the run there; the failure line names
// the spread and its file.
TEST(Batch, UnwritableSpreadIsNamedInTheFailureLine) {
    // Each case gives the destination below the scratch folder, the options, the expected failure
    // line and the files expected in out afterwards.
    struct Case {
        std::string name;
        std::string destinationBelowScratch; // empty: an empty destination text
        Arguments options;
        std::string failureLine;
        Names written; // in the folder out, which holds a read-only 2b.jpg from the start
    };
    // A missing or empty destination is refused before the run (BatchSafety).
    const Case cases[] = {
        {"read-only file in the way",
         "out",
         {"--format", "JPG"},
         "spread 2b failed: 2b.jpg: JPEG spread cannot be written: the file there is read-only",
         {"1a.jpg", "1b.jpg", "2a.jpg", "2b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, scratch;
        fixtures::WriteBooklet(source.path(), 8);
        const fs::path out = scratch.path() / "out";
        fs::create_directory(out);
        fixtures::WriteBytes(out / "2b.jpg", "older spread");
        // With only owner read permission, writing spread 2b over this file fails, while 1a, 1b
        // and 2a are written.
        fs::permissions(out / "2b.jpg", fs::perms::owner_read);
        const std::string destination =
            c.destinationBelowScratch.empty() ? "" : (scratch.path() / c.destinationBelowScratch).string();
        Arguments arguments = c.options;
        arguments.insert(arguments.end(), {source.text(), destination});
        const BatchResult result = RunBatch(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, Lines({kRunFailedText, kRunDoneText}));
        EXPECT_EQ(LastLine(result.err), ErrorLine(c.failureLine));
        // out ends with the three new spreads plus the older 2b.jpg, whose text must be unchanged.
        EXPECT_EQ(fixtures::FolderContent(out), c.written);
        EXPECT_EQ(fixtures::FileText(out / "2b.jpg"), "older spread");
    }
}

TEST(Batch, HelpNamesEveryPrintOption) {
    const BatchResult help = RunBatch({"--help"});
    for (const char* option :
         {"--pad=WHERE", "--pairs", "--creep=PIXELS", "--rotate-back", "--preview=FILE"}) {
        // Each print option must appear at the indentation of the help table: six spaces in,
        // followed by a space.
        EXPECT_NE(help.out.find(std::string("      ") + option + " "), std::string::npos) << option;
    }
}

TEST(Batch, NegativeCreepIsBadUsageThatSaysSo) {
    // Both spellings must be refused as negative, with the message echoing the value exactly as
    // typed.
    for (const char* creep : {"-1", "$FFFFFFFF"}) {
        SCOPED_TRACE(creep);
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), 8);
        const BatchResult result = RunBatch({"--creep", creep, source.text(), destination.text()});
        EXPECT_EQ(result.exitCode, 2);
        // rfind from position 0 returns 0 only when the text begins with the expected message, so
        // whatever follows it is allowed.
        EXPECT_EQ(
            result.err.rfind(std::string("vornalis-batch: --creep cannot be negative: ") + creep + "\n", 0),
            0u)
            << result.err;
        EXPECT_TRUE(fs::is_empty(destination.path()));
    }
}

// A creep wider than the narrowest page would push that page out of its spread
// on the innermost sheet; one as wide as it is still a creep the pages take.
TEST(Batch, CreepWiderThanTheNarrowestPageIsBadUsage) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 8); // p00.bmp, p03.bmp and p06.bmp are 4 pixels wide
    struct Case {
        Arguments options;
        std::string problem; // empty when the run goes ahead
    };
    // A creep of 5 is refused and 4 is taken, so a creep equal to the narrowest width is allowed.
    // The message names p00.bmp, the first of the three 4-pixel pages.
    const Case cases[] = {
        {{"--creep=5"}, "--creep is wider than the narrowest page, p00.bmp, 4 pixels wide: 5 pixels"},
        // 1 mm at 254 dpi is 10 pixels.
        {{"--dpi=254", "--creep=1mm"},
         "--creep is wider than the narrowest page, p00.bmp, 4 pixels wide: 10 pixels"},
        {{"--creep=4"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        ScratchFolder destination;
        Arguments arguments = c.options;
        // -q keeps progress off standard error. The refused cases check how standard error starts,
        // and the accepted case needs only the exit code.
        arguments.insert(arguments.end(), {"-q", source.text(), destination.text()});
        const BatchResult result = RunBatch(arguments);
        if (c.problem.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 2);
        // The problem line is followed directly by the usage text, which marks it as bad usage
        // rather than a failed run.
        EXPECT_EQ(result.err.rfind("vornalis-batch: " + c.problem + "\nUsage: ", 0), 0u) << result.err;
        EXPECT_TRUE(fs::is_empty(destination.path()));
    }
}

// Six pages are padded to eight with two pages shown as (blank), and the spread list counts them,
// giving four spreads.
TEST(Batch, PaddedListShowsEachBlankInItsPlaceAndCountsIt) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 6);
    struct Case {
        std::string padding;
        Names out;
    };
    // end puts the blanks after the last page. before-last puts them just before it, so p05 stays
    // last as the back cover.
    const Case cases[] = {
        {"end", {"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp", "p04.bmp", "p05.bmp", "(blank)", "(blank)"}},
        {"before-last",
         {"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp", "p04.bmp", "(blank)", "(blank)", "p05.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padding);
        Names expected = c.out;
        expected.insert(expected.end(), {"--", "1a", "1b", "2a", "2b"});
        const BatchResult result = RunBatch({"--list", "--pad", c.padding, source.text()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, Lines(expected));
    }
    // A count that is a multiple of 4 gets no blank, and the last --pad wins.
    fixtures::WriteBooklet(source.path(), 8);
    // Eight pages need no blank, so the listing is the plain eight pages and two sheets whichever
    // --pad applies.
    const BatchResult whole = RunBatch({"--list", "--pad", "end", "--pad", "before-last", source.text()});
    EXPECT_EQ(whole.out, Lines({"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp", "p04.bmp", "p05.bmp", "p06.bmp",
                                "p07.bmp", "--", "1a", "1b", "2a", "2b"}));
}

// With --pairs each line is the spread name, its left page and its right page, separated by tabs.
// Left binding swaps the two pages of every spread compared with right.
TEST(Batch, PairsShowEachSpreadsNameAndPagesForTheBinding) {
    struct Case {
        std::size_t pages;
        Arguments options;
        Names out;
    };
    // With 8 pages the first side pairs the outer pages 0 and 7, the next pairs 6 and 1, and so on
    // inward to 4 and 3. With 1 page, --pad end adds three blanks: 1a holds p00 and a blank, and
    // 1b holds two blanks.
    const Case cases[] = {
        {8,
         {},
         {"1a\tp00.bmp\tp07.bmp", "1b\tp06.bmp\tp01.bmp", "2a\tp02.bmp\tp05.bmp", "2b\tp04.bmp\tp03.bmp"}},
        {8,
         {"--binding", "left"},
         {"1a\tp07.bmp\tp00.bmp", "1b\tp01.bmp\tp06.bmp", "2a\tp05.bmp\tp02.bmp", "2b\tp03.bmp\tp04.bmp"}},
        {6,
         {"--pad", "before-last"},
         {"1a\tp00.bmp\tp05.bmp", "1b\t(blank)\tp01.bmp", "2a\tp02.bmp\t(blank)", "2b\tp04.bmp\tp03.bmp"}},
        {6,
         {"--pad", "end", "--binding", "left", "--prefix", "s"},
         {"s1a\t(blank)\tp00.bmp", "s1b\tp01.bmp\t(blank)", "s2a\tp05.bmp\tp02.bmp",
          "s2b\tp03.bmp\tp04.bmp"}},
        {1, {"--pad", "end"}, {"1a\tp00.bmp\t(blank)", "1b\t(blank)\t(blank)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Lines(c.options));
        ScratchFolder source;
        fixtures::WriteBooklet(source.path(), c.pages);
        // --pairs comes first and --list after the case options, so options may stand on either
        // side of --list.
        Arguments arguments{"--pairs"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--list", source.text()});
        const BatchResult result = RunBatch(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, Lines(c.out));
    }
}

// The pairing of a run that would be refused is refused the same way.
TEST(Batch, PairsOfAPageCountThatCannotBeJoinedAreRefused) {
    // 0 and 6 pages are refused with the same texts a join gives, and nothing goes to standard
    // output.
    for (const std::size_t pages : {0, 6}) {
        ScratchFolder source;
        fixtures::WriteBooklet(source.path(), pages);
        const BatchResult result = RunBatch({"--list", "--pairs", source.text()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, Lines({ErrorLine(pages == 0 ? kNoPagesText : kNotMultipleOfFourText)}));
    }
}

// The colours of one row of a spread file.
std::vector<Rgb> SpreadRow(const fs::path& file, int y) {
    // Decodes the whole PNG and copies row y, from column 0 to the last column.
    const fixtures::RgbImage spread = fixtures::ReadPng(file);
    std::vector<Rgb> row;
    for (int x = 0; x < spread.width; ++x) {
        row.push_back(spread.At(x, y));
    }
    return row;
}

// Runs of each colour, left to right.
std::vector<Rgb> Stripes(std::initializer_list<std::pair<Rgb, int>> stripes) {
    // Each pair appends width copies of its colour, so Stripes({{c, 2}, {d, 1}}) gives c, c, d.
    std::vector<Rgb> row;
    for (const auto& [color, width] : stripes) {
        row.insert(row.end(), static_cast<std::size_t>(width), color);
    }
    return row;
}

// Blank pages and the gutter appear in this white in the expected rows.
const Rgb kWhite{255, 255, 255};

// Six pages padded before the last: the back cover stays last and the blank
// pages take the size of the pages beside them.
TEST(Batch, PaddedJoinMakesWhiteBlankPagesBesideTheirPartners) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 6);
    const BatchResult result =
        RunBatch({"--pad", "before-last", "--gutter", "1", source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Six pages padded to eight still give four spreads and a progress line for each.
    EXPECT_EQ(result.err, Lines({"[1/4] 1a", "[2/4] 1b", "[3/4] 2a", "[4/4] 2b"}));
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png", "2a.png", "2b.png"}));
    // page(k) is the stripe a single-colour page k makes: its colour over its width.
    const auto page = [](std::size_t k) { return std::pair{fixtures::PageColor(k), fixtures::PageWidth(k)}; };
    // Side 1a keeps page 0 and the back cover, page 5, with the 1-pixel white gutter between them.
    EXPECT_EQ(SpreadRow(destination.path() / "1a.png", 2), Stripes({page(0), {kWhite, 1}, page(5)}));
    // On 1b the blank takes 5 white pixels, so the blank and the gutter join into one white run of
    // 6 before page 1.
    EXPECT_EQ(SpreadRow(destination.path() / "1b.png", 4), Stripes({{kWhite, 5}, {kWhite, 1}, page(1)}));
    // On 2a the blank beside page 2 is 6 pixels wide.
    EXPECT_EQ(SpreadRow(destination.path() / "2a.png", 0), Stripes({page(2), {kWhite, 1}, {kWhite, 6}}));
    // The blank adds no height, so the spread stays as tall as the pages.
    EXPECT_EQ(fixtures::ReadPng(destination.path() / "2a.png").height, fixtures::kPageHeight);
}

// Twelve pages on three sheets, creep 4 and turned backs: spread 3b holds
// pages 6 (4 wide) and 5 (6 wide) moved 4 toward the fold, then turned.
TEST(Batch, CreepTurnedBacksAndPreviewCombine) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 12);
    // The preview sheet is written outside the destination folder.
    const std::string preview = (scratch.path() / "booklet.png").string();
    const BatchResult result = RunBatch({"--creep", "4", "--rotate-back", "--gutter", "1", "--preview",
                                         preview, source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, Lines({kRunDoneText}));
    const Rgb five = fixtures::PageColor(5);
    // The outermost sheet shows no white margin: page 0 (4 wide), the gutter and page 11 (6 wide),
    // 11 pixels in all.
    EXPECT_EQ(SpreadRow(destination.path() / "1a.png", 0),
              Stripes({{fixtures::PageColor(0), 4}, {kWhite, 1}, {fixtures::PageColor(11), 6}}));
    // On the middle sheet each side has 2 white pixels at its outer edge, and page 9 shows only 2
    // pixels. The row stays 11 wide: 2 + 4 + 1 + 2 + 2.
    EXPECT_EQ(SpreadRow(destination.path() / "2a.png", 0), Stripes({{kWhite, 2},
                                                                    {fixtures::PageColor(2), 4},
                                                                    {kWhite, 1},
                                                                    {fixtures::PageColor(9), 2},
                                                                    {kWhite, 2}}));
    // Spread 3b reads 4 white, 2 of page 5, then 5 white, again 11 pixels.
    EXPECT_EQ(SpreadRow(destination.path() / "3b.png", 0), Stripes({{kWhite, 4}, {five, 2}, {kWhite, 5}}));

    // Six spreads of 11 x 5 pixels: thumbnails of 440 x 200, two to a row,
    // each row 248 high with its labels.
    const fixtures::RgbImage sheet = fixtures::ReadPng(preview);
    // Width: an 8-pixel margin, two 440-pixel thumbnails with 8 between them and 8 after, 904 in
    // all. Height: 8 plus three rows of 248, which is 752.
    ASSERT_EQ(sheet.width, 8 + 440 + 8 + 440 + 8);
    ASSERT_EQ(sheet.height, 8 + 3 * 248);
    // Each spread pixel becomes 40 (11 x 40 = 440 and 5 x 40 = 200). 20 pixels in from the left of
    // the first thumbnail lands in spread column 0, page 0. 20 pixels in from its right lands in
    // column 10, page 11.
    EXPECT_EQ(sheet.At(8 + 20, 8 + 100), fixtures::PageColor(0));
    EXPECT_EQ(sheet.At(8 + 440 - 20, 8 + 100), fixtures::PageColor(11));
    // backX = 456 is the left edge of the second thumbnail in a row. thirdRowY = 504 is the top of
    // the third row, which holds 3a and 3b.
    const int backX = 8 + 440 + 8, thirdRowY = 8 + 2 * 248;
    // 200 pixels in is spread column 5, inside page 5's columns 4 and 5. 100 pixels in is column
    // 2, which is still white.
    EXPECT_EQ(sheet.At(backX + 200, thirdRowY + 100), five);
    EXPECT_EQ(sheet.At(backX + 100, thirdRowY + 100), kWhite);
    // 4 pixels left of the second thumbnail falls in the 8-pixel space between thumbnails, which
    // is expected in light grey.
    EXPECT_EQ(sheet.At(backX - 4, thirdRowY + 100), (Rgb{224, 224, 224}));
}

// The preview's parent folder does not exist. Both spreads are still written, and the run then
// ends with exit 1 and a preview failure line.
TEST(Batch, PreviewThatCannotBeWrittenFailsTheRunAfterEverySpread) {
    ScratchFolder source, destination, scratch;
    fixtures::WriteBooklet(source.path(), 4);
    const std::string preview = (scratch.path() / "missing" / "booklet.png").string();
    const BatchResult result = RunBatch({"--preview", preview, source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, Lines({kRunFailedText, kRunDoneText}));
    EXPECT_NE(result.err.find(ErrorLine("preview failed: " + preview + ": PNG file cannot be written: ")),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png"}));
}

// A run without the print options writes the bytes runs wrote before they existed.
TEST(Batch, RunWithoutPrintOptionsWritesTheSameBytesAsBefore) {
    // Each recorded run gives a format, a binding and a checksum. The same pages and gutter must
    // give a destination whose FolderChecksum equals the recorded one.
    for (const fixtures::RecordedRun& run : fixtures::kRecordedRuns) {
        SCOPED_TRACE(std::string(run.formatText) + ", binding " + std::to_string(int(run.binding)));
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), fixtures::kRecordedPageCount);
        const BatchResult result = RunBatch(
            {"--format", run.formatText, "--binding", run.binding == Binding::right ? "right" : "left",
             "--gutter", std::to_string(fixtures::kRecordedGutter), source.text(), destination.text()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(fixtures::FolderChecksum(destination.path()), run.checksum);
    }
}

} // namespace
} // namespace vornalis
