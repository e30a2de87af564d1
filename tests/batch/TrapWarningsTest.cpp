/*
 * Checks the warnings of the batch program, run as a child process through RunBatch or
 * BatchProcess: traps in SOURCE and DEST that are seen before a run, pages that the run finds odd,
 * entries named like pages that are not regular files, and names that hold control characters.
 * Each test fills scratch SOURCE and DEST folders with fixture pages, runs the program, and
 * compares the exit code, standard output and standard error. Warnings and AllWarnings strip the
 * common start of each warning line, so cases give only the message. Several tests compare a run
 * with a quiet (-q) or piped run to show that warnings change nothing that is written.
 */
#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "run/JoinRun.h"

#include "fixtures/JpegFixtures.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using batchtest::Arguments;
using batchtest::BatchCall;
using batchtest::BatchProcess;
using batchtest::BatchResult;
using batchtest::ErrorLine;
using batchtest::Lines;
using batchtest::Names;
using batchtest::RunBatch;
using fixtures::ScratchFolder;

// Every warning line starts with exactly this text. Warnings and AllWarnings match it and strip it
// off, and tests put it back in front when they build a whole expected standard error.
constexpr const char* kWarningStart = "vornalis-batch: warning: ";

// getline drops each newline and makes no empty last element: "a\nb\n" gives {"a", "b"}, and empty
// text gives no lines.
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
    // Any line that is not a warning and starts with "[" counts as progress. Once set, the flag
    // stays set, so each later warning fails the expectation but is still collected and returned.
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

// The caller passes the names already joined with ", ", in the order the program is expected to
// print them.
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
    // DEST files matter only to a run, because --list is given SOURCE alone; so the left-over
    // cases expect no warning from the listing.
    struct Case {
        std::string name;
        Names pages;        // in page order, written as BMP pages 0, 1, ...
        Names sourceOthers; // further files of SOURCE
        Names destFiles;    // files in DEST before the run
        Arguments options;
        Names listWarnings;
        Names runWarnings;
    };
    // Eight pages make two sheets of four, so a run writes spreads 1a, 1b, 2a and 2b.
    const Names eight = {"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp",
                         "p04.bmp", "p05.bmp", "p06.bmp", "p07.bmp"};
    // When the pages are sorted as text, page12.bmp is directly followed by page2.bmp, and the
    // expected warning names that pair.
    const std::string notPadded =
        "page12.bmp comes before page2.bmp, since names are sorted as text: pad the "
        "page numbers with zeros (page02.bmp) to keep them in numeric order";
    // Expected name lists are in byte order, with upper case before lower case (Cover.Jpg,
    // IMG_0001.PNG, back.BMP, scan.jpeg). A left-over name must be a number, a or b, and .png,
    // with the prefix if one is given. 02a.png counts, while x3a.png, 3a.jpg, 3c.png and
    // 3a.png.txt do not. Spreads this run writes (1a, 2b) are not left over, and past five names
    // the rest are counted.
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
        // Page k gets fixture content k, so the first spread's pixel can be checked against page
        // 0. Other SOURCE files all get page 0's content.
        for (std::size_t k = 0; k < c.pages.size(); ++k) {
            fixtures::WritePage(source.path() / c.pages[k], k);
        }
        for (const std::string& other : c.sourceOthers) {
            fixtures::WritePage(source.path() / other, 0);
        }
        for (const std::string& file : c.destFiles) {
            // These files hold the text "older", not an image; only their names matter to the
            // warning.
            fixtures::WriteBytes(destination.path() / file, "older");
        }
        Arguments list = c.options;
        list.insert(list.end(), {"--list", source.text()});
        const BatchResult listed = RunBatch(list);
        EXPECT_EQ(listed.exitCode, 0);
        EXPECT_EQ(Warnings(listed.err), c.listWarnings);
        // The listing starts with the first page in page order, so neither lookalikes nor other
        // files come first.
        EXPECT_EQ(SplitLines(listed.out).front(), c.pages.front());

        Arguments run = c.options;
        run.insert(run.end(), {source.text(), destination.text()});
        const BatchResult ran = RunBatch(run);
        EXPECT_EQ(ran.exitCode, 0);
        EXPECT_EQ(ran.out, Lines({kRunDoneText}));
        EXPECT_EQ(Warnings(ran.err), c.runWarnings);
        // The first spread's name, without .png, is taken from the listing two lines after the
        // last page. The pixel at (0, 0) of that spread must come from page 0, so a trap changes
        // nothing that is joined.
        const std::string firstSpread = SplitLines(listed.out).at(c.pages.size() + 1) + ".png";
        EXPECT_EQ(fixtures::ReadPng(destination.path() / firstSpread).At(0, 0), fixtures::PageColor(0));
    }
}

// Files that look like pages are the likely reason a run does not start.
TEST(TrapWarnings, LookalikesAreWarnedOfBeforeTheRunIsRefused) {
    ScratchFolder source, destination;
    // Seven pages plus a lookalike that would make eight: the run is refused as not a multiple of
    // four, and the lookalike warning comes first, on its own line.
    fixtures::WriteBooklet(source.path(), 7);
    fixtures::WritePage(source.path() / "p07.PNG", 7);
    const BatchResult result = RunBatch({source.text(), destination.text()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, std::string(kWarningStart) + Lookalikes("p07.PNG") + "\n" +
                              ErrorLine(kNotMultipleOfFourText) + "\n");
}

// Every warning line, wherever it comes, without its start.
Names AllWarnings(const std::string& err) {
    // Unlike Warnings, order is not checked, since run warnings come while the run goes on, among
    // the progress lines.
    Names warnings;
    for (const std::string& line : SplitLines(err)) {
        if (line.starts_with(kWarningStart)) {
            warnings.push_back(line.substr(std::string(kWarningStart).size()));
        }
    }
    return warnings;
}

void WriteCutJpeg(const fs::path& file) {
    const std::vector<std::uint8_t> cut = fixtures::CutJpegPage(64, 64);
    fixtures::WriteBytes(file, std::string(cut.begin(), cut.end()));
}

void WriteGreyJpeg(const fs::path& file) {
    const std::vector<std::uint8_t> grey =
        fixtures::EncodeJpeg(fixtures::GreyRecipe(6, 5, std::vector<std::uint8_t>(30, 128)));
    fixtures::WriteBytes(file, std::string(grey.begin(), grey.end()));
}

// What the run meets in its pages is warned of, naming the pages and the
// spread, and changes nothing it writes: a quiet run, which warns of nothing,
// writes the same bytes. Under right binding spread 1b has page 2 on the left
// and page 1 on the right.
TEST(RunWarnings, EachNamesItsPagesAndChangesNothingJoined) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> writePages;
        Arguments options;
        Names warnings; // a line that ends in "..." only starts so
    };
    // Writes four BMP pages, p00 to p03 (one sheet, spreads 1a and 1b), except that the page at
    // index odd is written by write under oddName instead.
    const auto bmpPagesBut = [](std::size_t odd, std::function<void(const fs::path&)> write,
                                const std::string& oddName) {
        return [=](const fs::path& folder) {
            for (std::size_t k = 0; k < 4; ++k) {
                if (k != odd) {
                    fixtures::WritePage(folder / ("p0" + std::to_string(k) + ".bmp"), k);
                }
            }
            write(folder / oddName);
        };
    };
    const auto cutJpeg = bmpPagesBut(1, WriteCutJpeg, "p01.jpg");
    const auto greyLeft = bmpPagesBut(2, WriteGreyJpeg, "p02.jpg");
    const auto tallLeft = bmpPagesBut(
        2, [](const fs::path& file) { fixtures::WriteSolidPage(file, 1, 40, 200, {}); }, "p02.bmp");
    // Cases with no warnings check that the option (--keep-colour, or a wide gutter beside a grey
    // right page) raises none.
    const Case cases[] = {
        {"a JPEG page cut in half",
         cutJpeg,
         {},
         {"p01.jpg: damaged or cut short, and joined into spread 1b as far as it could be decoded: Premature "
          "end of JPEG file..."}},
        {"a colour page beside a grey left page",
         greyLeft,
         {},
         {"spread 1b: the colour page p01.bmp is joined in the grey levels or palette of the left page, "
          "p02.jpg; --keep-colour keeps its colour"}},
        {"a colour page kept in colour", greyLeft, {"--keep-colour"}, {}},
        {"a page far taller than the page beside it",
         tallLeft,
         {},
         {"spread 1b is 6 x 40 pixels and takes 1 MB of memory, more than twice the area of its pages, "
          "p02.bmp and p01.bmp, whose sizes differ"}},
        {"a wide gutter alone", bmpPagesBut(1, WriteGreyJpeg, "p01.jpg"), {"--gutter=50"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, told, quiet;
        c.writePages(source.path());
        Arguments run = c.options;
        run.insert(run.end(), {source.text(), told.text()});
        const BatchResult ran = RunBatch(run);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        const Names warnings = AllWarnings(ran.err);
        // Asserted before indexing, so that k is in range for both vectors.
        ASSERT_EQ(warnings.size(), c.warnings.size()) << ran.err;
        for (std::size_t k = 0; k < warnings.size(); ++k) {
            const std::string& expected = c.warnings[k];
            // Only the text before the dots is compared, so the decoder's message may go on in any
            // way.
            if (expected.ends_with("...")) {
                EXPECT_TRUE(warnings[k].starts_with(expected.substr(0, expected.size() - 3))) << warnings[k];
            } else {
                EXPECT_EQ(warnings[k], expected);
            }
        }
        Arguments quietRun = c.options;
        // The quiet run must write nothing to standard error, and its spreads must be byte for
        // byte those of the run that warned.
        quietRun.insert(quietRun.end(), {"-q", source.text(), quiet.text()});
        const BatchResult ranQuietly = RunBatch(quietRun);
        EXPECT_EQ(ranQuietly.exitCode, 0);
        EXPECT_EQ(ranQuietly.err, "");
        for (const char* spread : {"1a.png", "1b.png"}) {
            EXPECT_EQ(fixtures::FileBytes(told.path() / spread), fixtures::FileBytes(quiet.path() / spread))
                << spread;
        }
    }
}

// An entry that cannot be a page file.
struct NotAFile {
    const char* name;
    const char* kind; // as the warning names it
    // Creates the entry at the path it is given.
    std::function<void(const fs::path&)> make;
};

void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied, so the zeroed address keeps a terminating zero
    // byte.
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // bind creates the socket's entry in the folder, and that entry stays after the descriptor is
    // closed.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Entries named like pages that are no regular files are left out, each
// named, in the listing and before a run; one of them is the likely reason a
// run is a page short.
TEST(RunWarnings, EntriesThatAreNoFilesAreNamed) {
    // Named a to e, so the expected warnings, built in this array order, are also in name order.
    const NotAFile entries[] = {
        {"a.png", "a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"b.jpg", "a folder", [](const fs::path& path) { fs::create_directory(path); }},
        {"c.bmp", "a symbolic link to nothing",
         [](const fs::path& path) { fs::create_symlink("nowhere.bmp", path); }},
        {"d.png", "a symbolic link that leads round in a loop",
         [](const fs::path& path) { fs::create_symlink(path.filename(), path); }},
        {"e.png", "a socket", MakeSocket},
    };
    ScratchFolder source, destination;
    // Seven pages, so the run below is refused as not a multiple of four after its warnings.
    fixtures::WriteBooklet(source.path(), 7);
    Names expected;
    for (const NotAFile& entry : entries) {
        entry.make(source.path() / entry.name);
        expected.push_back(std::string(entry.name) + " in SOURCE is " + entry.kind +
                           ", not a file, and is not read as a page");
    }
    // Named like no page, a FIFO is no trap.
    ASSERT_EQ(::mkfifo((source.path() / "notes.txt").c_str(), 0644), 0);
    const BatchResult listed = RunBatch({"--list", source.text()});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(Warnings(listed.err), expected);
    EXPECT_EQ(SplitLines(listed.out).front(), "p00.bmp");

    const BatchResult ran = RunBatch({source.text(), destination.text()});
    EXPECT_EQ(ran.exitCode, 2);
    Names lines = expected;
    for (std::string& line : lines) {
        line = kWarningStart + line;
    }
    lines.push_back(ErrorLine(kNotMultipleOfFourText));
    EXPECT_EQ(ran.err, Lines(lines));
    // -q silences the warnings but not the error that refuses the run.
    EXPECT_EQ(RunBatch({"-q", source.text(), destination.text()}).err,
              Lines({ErrorLine(kNotMultipleOfFourText)}));
}

// A source folder that cannot be listed says why, rather than that it holds
// no pages; quiet or not, since nothing is joined.
TEST(RunWarnings, AnUnlistableSourceGivesTheSystemsReason) {
    ScratchFolder scratch, destination;
    const fs::path source = scratch.path() / "locked";
    fs::create_directory(source);
    fixtures::WriteBooklet(source, 4);
    // With no permissions the folder cannot be read, so listing it fails with the system's reason.
    fs::permissions(source, fs::perms::none);
    for (const Arguments& arguments :
         {Arguments{source.string(), destination.text()},
          Arguments{"-q", source.string(), destination.text()}, Arguments{"--list", source.string()}}) {
        BatchCall call;
        call.arguments = arguments;
        call.permissionsBind = true;
        const BatchResult result = RunBatch(call);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err,
                  Lines({ErrorLine(source.string() + ": the folder cannot be listed: Permission denied")}));
        EXPECT_EQ(result.out, "");
    }
    // Gives the owner access back, so that later use of the folder, its removal included, is not
    // denied.
    fs::permissions(source, fs::perms::owner_all);
    // None of the three calls wrote anything into DEST.
    EXPECT_TRUE(fs::is_empty(destination.path()));
}

// On a terminal a name holding control characters is written as the shell
// reads it back, one $'...' word; to a file or pipe, as it is.
TEST(RunWarnings, NamesOnATerminalShowTheirControlCharactersEscaped) {
    struct Case {
        std::string name;
        std::string onTerminal;
    };
    // Each name and how it must look on a terminal: bytes that need escaping are shown as
    // backslash-octal inside one $'...' word. The last name has only a space and letters, so it is
    // shown unchanged.
    const Case cases[] = {
        {"a\nb.png", "$'a\\nb.png'"},
        {"c\x1b[31md.png", "$'c\\033[31md.png'"},
        {"e'f\t.png", "$'e\\'f\\t.png'"},
        {"ページ\x7f.png", "$'ページ\\177.png'"},
        {"g\xc2\x9bh.png", "$'g\\302\\233h.png'"},
        {"i\xffj.png", "$'i\\377j.png'"},
        {"ページ k.png", "ページ k.png"},
    };
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 4);
    for (const Case& c : cases) {
        // As a FIFO, each name is warned of as not a file, so the warning carries the name.
        ASSERT_EQ(::mkfifo((source.path() / c.name).c_str(), 0644), 0) << c.onTerminal;
    }
    const auto warningOf = [](const std::string& shown) {
        return std::string(kWarningStart) + shown +
               " in SOURCE is a FIFO, not a file, and is not read as a page";
    };
    BatchCall call;
    call.arguments = {"--list", source.text()};
    // Standard error goes to a terminal here; RunBatch below pipes it instead, so the same call
    // shows both forms.
    BatchProcess onTerminal(call, BatchProcess::Errors::terminal);
    const BatchResult shown = onTerminal.Wait();
    const BatchResult piped = RunBatch(call);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onTerminal);
        // The trailing newline makes the name part match up to the end of the line.
        EXPECT_NE(shown.err.find(warningOf(c.onTerminal) + "\n"), std::string::npos) << shown.err;
        EXPECT_NE(piped.err.find(warningOf(c.name) + "\n"), std::string::npos) << piped.err;
    }
    // No raw escape byte reaches the terminal from any of the names.
    EXPECT_EQ(shown.err.find('\x1b'), std::string::npos);
}

// A failure names its page as every other line does.
TEST(RunWarnings, AFailedPageIsNamedEscapedOnATerminal) {
    ScratchFolder source, destination;
    fixtures::WriteBooklet(source.path(), 3);
    // Three good pages and one that cannot be decoded, named with control characters; the run goes
    // on and ends with exit code 1.
    fixtures::WriteBytes(source.path() / "p\x1b[2J.png", "no PNG at all");
    BatchCall call;
    call.arguments = {"-q", source.text(), destination.text()};
    BatchProcess onTerminal(call, BatchProcess::Errors::terminal);
    const BatchResult shown = onTerminal.Wait();
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_NE(shown.err.find(" failed: $'p\\033[2J.png': PNG page cannot be decoded: "), std::string::npos)
        << shown.err;
    // The escaped name must leave no raw escape byte on the terminal.
    EXPECT_EQ(shown.err.find('\x1b'), std::string::npos);
    const BatchResult piped = RunBatch(call);
    // Through a pipe the name is written as it is, escape byte included.
    EXPECT_NE(piped.err.find(" failed: p\x1b[2J.png: PNG page cannot be decoded: "), std::string::npos)
        << piped.err;
}

} // namespace
} // namespace vornalis
