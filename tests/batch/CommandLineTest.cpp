/*
 * Checks how vornalis-batch reads its command line: help and version output, the accepted
 * spellings of options and values, the exact bad-usage text with exit 2, "--" before folder names,
 * quiet mode, the progress bar and failed writes to standard output. Runs go through RunBatch, or
 * through BatchProcess when the child's standard error must be a terminal. BatchCall takes the
 * arguments plus three more fields, which these tests use for a standard output file, environment
 * settings such as TERM, and a folder. Every bad-usage case compares the whole usage block, so any
 * change to that text must also be made in that test.
 */
#include "BatchProcess.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// Takes the arguments by value and returns them with more appended, so calls can nest to build a
// command line from parts.
Arguments With(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Help goes to standard output with exit 0 and nothing on standard error. Its text must start with
// the usage lines and name each option with its value placeholder.
TEST(CommandLine, HelpAndVersionInShortAndLongForm) {
    const BatchResult help = RunBatch({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.empty());
    EXPECT_EQ(help.out.rfind("Usage: vornalis-batch [OPTION]... SOURCE DEST\n"
                             "  or:  vornalis-batch --list [--pairs [--binding=SIDE]] [--pad=WHERE]\n"
                             "                        [--prefix=NAME] [--digits=DIGITS] SOURCE\n",
                             0),
              0u)
        << help.out;
    for (const char* metavar : {"--binding=SIDE", "--format=FORMAT", "--gutter=PIXELS", "--prefix=NAME",
                                "--digits=DIGITS", "-q, --quiet", "-h, --help", "-V, --version"}) {
        EXPECT_NE(help.out.find(metavar), std::string::npos) << metavar;
    }
    EXPECT_NE(help.out.find("Examples:\n"
                            "  vornalis-batch --list scans\n"
                            "  vornalis-batch --binding=left --format=JPG --gutter=20 scans spreads\n"),
              std::string::npos)
        << help.out;
    // -h, the shortened --he, and -qh with a stray folder all print the same help text.
    for (const Arguments& same : {Arguments{"-h"}, Arguments{"--he"}, Arguments{"-qh", "a"}}) {
        EXPECT_EQ(RunBatch(same).out, help.out) << same.front();
    }
    // -qV shows that a quiet flag bundled before V does not silence the version line.
    for (const Arguments& version : {Arguments{"--version"}, Arguments{"-V"}, Arguments{"-qV"}}) {
        const BatchResult result = RunBatch(version);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "vornalis-batch 1.01\n") << version.front();
    }
}

// Every value option takes its value after "=" or as the next argument, and
// options may stand after the folders; each way gives the same spreads.
TEST(CommandLine, ValuesAfterAnEqualsSignOrAsTheNextArgument) {
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 8);
    const Arguments spaced = {"--binding", "left",     "--format", "BMP",      "--gutter",
                              "3",         "--prefix", "s",        "--digits", "2"};
    // Three forms: every value after "=", long names cut short such as --bind, and a mix of "="
    // and separate values.
    const Arguments forms[] = {
        {"--binding=left", "--format=BMP", "--gutter=3", "--prefix=s", "--digits=2"},
        {"--bind=left", "--form=BMP", "--gut=3", "--pref=s", "--dig=2"},
        {"--binding=left", "--format", "BMP", "--gutter=3", "--prefix", "s", "--digits=2"},
    };
    // The reference run uses separate value arguments. Every form must give the same four file
    // names with the same bytes.
    ScratchFolder reference;
    ASSERT_EQ(RunBatch(With(spaced, {source.text(), reference.text()})).exitCode, 0);
    const Names spreads = {"s01a.bmp", "s01b.bmp", "s02a.bmp", "s02b.bmp"};
    ASSERT_EQ(fixtures::FolderContent(reference.path()), spreads);
    for (const Arguments& form : forms) {
        SCOPED_TRACE(Lines(form));
        ScratchFolder destination;
        // Here the options sit between the source and the destination folder.
        const BatchResult result = RunBatch(With({source.text()}, With(form, {destination.text()})));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        ASSERT_EQ(fixtures::FolderContent(destination.path()), spreads);
        for (const std::string& spread : spreads) {
            EXPECT_EQ(fixtures::FileBytes(destination.path() / spread),
                      fixtures::FileBytes(reference.path() / spread))
                << spread;
        }
    }
}

// Every case must exit 2, print nothing on standard output, and print exactly the problem line
// followed by the usage block on standard error.
TEST(CommandLine, BadUsageNamesTheProblemShowsUsageAndExits2) {
    // Shared endings of the messages for length values and for paper sizes.
    const std::string kLengths =
        "a whole number of pixels (12 or 12px) or a decimal number of mm or in (3.5mm, 0.25in)";
    const std::string kSheets =
        "A3, A4, A5, B4, B5, letter, legal, tabloid, half-letter, or WIDTHxHEIGHT in mm "
        "or in (210x297mm, 8.5x11in)";
    struct Case {
        Arguments arguments;
        std::string problem;
    };
    // "--format=" with no folders, and "--signature=" with --list, show that a bad value is
    // reported ahead of the folder count or the --list conflict. -qx shows bundled short options
    // are checked letter by letter, and "--unknown=3" is named without its value.
    const Case cases[] = {
        {{}, "give two folders, SOURCE and DEST"},
        {{"only-source"}, "give two folders, SOURCE and DEST"},
        {{"a", "b", "c"}, "give two folders, SOURCE and DEST"},
        {{"--unknown", "a", "b"}, "unknown option --unknown"},
        {{"--unknown=3", "a", "b"}, "unknown option --unknown"},
        {{"-x", "a", "b"}, "unknown option -x"},
        {{"-qx", "a", "b"}, "unknown option -x"},
        {{"--list=yes", "a"}, "--list takes no value"},
        {{"--quiet=1", "a", "b"}, "--quiet takes no value"},
        {{"--binding=up", "a", "b"}, "--binding takes right or left, not up"},
        {{"--format", "png", "a", "b"}, "--format takes PNG, JPG or BMP, not png"},
        {{"--format="}, "--format takes PNG, JPG or BMP, not "},
        {{"a", "b", "--gutter"}, "--gutter needs a value"},
        {{"--jobs", "0", "a", "b"}, "--jobs takes a whole number of at least 1, not 0"},
        {{"--jobs=two", "a", "b"}, "--jobs takes a whole number of at least 1, not two"},
        {{"--jobs", "-1", "a", "b"}, "--jobs takes a whole number of at least 1, not -1"},
        {{"--jobs=", "a", "b"}, "--jobs takes a whole number of at least 1, not "},
        {{"--jobs", "+2", "a", "b"}, "--jobs takes a whole number of at least 1, not +2"},
        {{"a", "b", "--jobs"}, "--jobs needs a value"},
        {{"--list", "--jobs", "2", "a"}, "--jobs does not go with --list"},
        {{"--dpi", "0", "a", "b"}, "--dpi takes page or a whole number from 1 to 65535, not 0"},
        {{"--dpi=65536", "a", "b"}, "--dpi takes page or a whole number from 1 to 65535, not 65536"},
        {{"--dpi", "-300", "a", "b"}, "--dpi takes page or a whole number from 1 to 65535, not -300"},
        {{"--dpi=300dpi", "a", "b"}, "--dpi takes page or a whole number from 1 to 65535, not 300dpi"},
        {{"--dpi=Page", "a", "b"}, "--dpi takes page or a whole number from 1 to 65535, not Page"},
        {{"--dpi=", "a", "b"}, "--dpi takes page or a whole number from 1 to 65535, not "},
        {{"--pdf=", "a", "b"}, "--pdf needs a file name"},
        {{"a", "b", "--pdf"}, "--pdf needs a value"},
        {{"--list", "--pdf", "x.pdf", "a"}, "--pdf does not go with --list"},
        {{"--list", "--dpi", "300", "a"}, "--dpi does not go with --list"},
        {{"--list"}, "--list takes one folder, SOURCE"},
        {{"--list", "a", "b"}, "--list takes one folder, SOURCE"},
        {{"--list", "--format=BMP", "a"}, "--format does not go with --list"},
        {{"--gutter=2", "--list", "a"}, "--gutter does not go with --list"},
        {{"--signature=0", "a", "b"}, "--signature takes a whole number of at least 1, not 0"},
        {{"--signature", "two", "a", "b"}, "--signature takes a whole number of at least 1, not two"},
        {{"--signature=", "--list", "a"}, "--signature takes a whole number of at least 1, not "},
        {{"--signature=-2", "a", "b"}, "--signature takes a whole number of at least 1, not -2"},
        {{"a", "b", "--signature"}, "--signature needs a value"},
        {{"--split-overlap=4", "a", "b"}, "--split-overlap goes only with --split-wide"},
        {{"--split-wide", "--split-overlap=-4", "a", "b"}, "--split-overlap cannot be negative: -4"},
        {{"--split-wide", "--split-overlap=-1mm", "a", "b"}, "--split-overlap cannot be negative: -1mm"},
        {{"--split-wide", "--split-overlap=2cm", "a", "b"},
         "--split-overlap takes " + kLengths + ", not 2cm"},
        {{"--split-wide=yes", "a", "b"}, "--split-wide takes no value"},
        {{"a", "b", "--blank-before"}, "--blank-before needs a value"},
        {{"--list", "--format=BMP", "--split-wide", "a"}, "--format does not go with --list"},
        {{"--gutter=3cm", "a", "b"}, "--gutter takes " + kLengths + ", not 3cm"},
        {{"--gutter", "1.5.2mm", "a", "b"}, "--gutter takes " + kLengths + ", not 1.5.2mm"},
        {{"--gutter=2.5px", "a", "b"}, "--gutter takes " + kLengths + ", not 2.5px"},
        {{"--creep=4pt", "a", "b"}, "--creep takes " + kLengths + ", not 4pt"},
        {{"--creep=abc", "a", "b"}, "--creep: 'abc' は整数ではありません"},
        {{"--creep=-2mm", "a", "b"}, "--creep cannot be negative: -2mm"},
        {{"--paper=A4", "--margin=wide", "a", "b"}, "--margin takes " + kLengths + ", not wide"},
        {{"--paper=A4", "--margin=", "a", "b"}, "--margin takes " + kLengths + ", not "},
        {{"--paper=A4", "--margin=-1mm", "a", "b"}, "--margin cannot be negative: -1mm"},
        {{"--margin=5mm", "a", "b"}, "--margin goes only with --paper"},
        {{"--scale=fit", "a", "b"}, "--scale goes only with --paper"},
        {{"--paper=A4", "--scale=full", "a", "b"}, "--scale takes fit, shrink or actual, not full"},
        {{"--paper=A6", "a", "b"}, "--paper takes " + kSheets + ", not A6"},
        {{"--paper", "210x297", "a", "b"}, "--paper takes " + kSheets + ", not 210x297"},
        {{"--paper=0x297mm", "a", "b"}, "--paper takes " + kSheets + ", not 0x297mm"},
        {{"--list", "--paper=A4", "a"}, "--paper does not go with --list"},
        {{"--duplex=both", "a", "b"}, "--duplex takes short, long or manual, not both"},
        {{"--duplex", "Manual", "a", "b"}, "--duplex takes short, long or manual, not Manual"},
        {{"--backs=same", "a", "b"}, "--backs goes only with --duplex=manual"},
        {{"--duplex=manual", "--backs=front", "a", "b"}, "--backs takes same or reverse, not front"},
        {{"--backs-turn", "--duplex=long", "a", "b"}, "--backs-turn goes only with --duplex=manual"},
        {{"--duplex=manual", "--rotate-back", "--backs-turn", "a", "b"},
         "--backs-turn goes only with --duplex=manual"},
        {{"--backs-turn=1", "--duplex=manual", "a", "b"}, "--backs-turn takes no value"},
        {{"--list", "--duplex=manual", "a"}, "--duplex does not go with --list"},
        {{"--page-numbers=inside", "a", "b"}, "--page-numbers takes no value or outside, not inside"},
        {{"--page-numbers=", "a", "b"}, "--page-numbers takes no value or outside, not "},
        {{"--list", "--page-numbers", "a"}, "--page-numbers does not go with --list"},
        {{"--steps", "a", "b"}, "--steps takes one folder, SOURCE"},
        {{"--steps"}, "--steps takes one folder, SOURCE"},
        {{"--steps", "--list", "a"}, "--steps does not go with --list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Lines(c.arguments));
        const BatchResult result = RunBatch(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        // The problem line carries the program name and is followed by every usage form and the
        // pointer to --help.
        EXPECT_EQ(result.err, "vornalis-batch: " + c.problem + "\n" +
                                  "Usage: vornalis-batch [OPTION]... SOURCE DEST\n"
                                  "  or:  vornalis-batch --list [--pairs [--binding=SIDE]] [--pad=WHERE]\n"
                                  "                        [--prefix=NAME] [--digits=DIGITS] SOURCE\n"
                                  "  or:  vornalis-batch --steps [OPTION]... SOURCE\n"
                                  "  or:  vornalis-batch --dummy=PAGES [OPTION]... DEST\n"
                                  "  or:  vornalis-batch --duplex-test=FILE [--paper=SIZE]\n"
                                  "Try 'vornalis-batch --help' for more information.\n");
    }
}

// A folder whose name starts with "-" follows "--".
TEST(CommandLine, DoubleDashEndsTheOptions) {
    // The folders are created inside the scratch folder, which goes in the call's last field, so
    // the bare names -pages and -spreads are given to the program.
    ScratchFolder scratch;
    fs::create_directories(scratch.path() / "-pages");
    fs::create_directories(scratch.path() / "-spreads");
    fixtures::WriteBooklet(scratch.path() / "-pages", 4);
    const BatchResult result =
        RunBatch(BatchCall{{"-q", "--", "-pages", "-spreads"}, {}, {}, scratch.text()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fixtures::FolderContent(scratch.path() / "-spreads"), (Names{"1a.png", "1b.png"}));
}

// Quiet leaves standard error to errors, in a folder with traps that would be
// warned of: no progress, no warnings.
TEST(CommandLine, QuietRunsShowOnlyErrors) {
    // Each case gives the options, whether p01.bmp is made corrupt, the expected standard output
    // and the expected start of standard error.
    struct Case {
        std::string name;
        Arguments options;
        bool corruptPage;
        std::string out;
        std::string errStart; // empty: nothing on standard error
    };
    const Case cases[] = {
        {"clean run", {"-q"}, false, Lines({kRunDoneText}), ""},
        {"failed run",
         {"--quiet"},
         true,
         Lines({kRunFailedText, kRunDoneText}),
         ErrorLine("spread 1b failed: ")},
        {"listing",
         {"--quiet", "--list"},
         false,
         Lines({"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp", "--", "1a", "1b"}),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder source, destination;
        fixtures::WriteBooklet(source.path(), 4);
        // Both traps are set for every case, the listing included, so none of them may add text to
        // standard error under quiet.
        fixtures::WritePage(source.path() / "IMG_9.PNG", 0);
        fixtures::WriteBytes(destination.path() / "7a.png", "left by a larger booklet");
        if (c.corruptPage) {
            // p01.bmp lies on spread 1b, so the failure line names 1b.
            fixtures::WriteBytes(source.path() / "p01.bmp", "corrupt");
        }
        // A case is a listing when --list is its last option; a listing takes only the source
        // folder.
        const bool listing = c.options.back() == "--list";
        const Arguments folders =
            listing ? Arguments{source.text()} : Arguments{source.text(), destination.text()};
        const BatchResult result = RunBatch(With(c.options, folders));
        EXPECT_EQ(result.out, c.out);
        // Standard error must begin with the expected start and be empty exactly when no start is
        // given, so a clean quiet run prints nothing there.
        EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart);
        EXPECT_EQ(result.err.empty(), c.errStart.empty()) << result.err;
    }
}

// The bar is redrawn with a carriage return and "clear to the end of the line";
// a terminal that cannot take them, or no terminal, gets a line per spread.
TEST(CommandLine, ProgressBarOnlyOnATerminalThatTakesIt) {
    struct Case {
        std::string term;
        Arguments options;
        std::string err; // empty: the bar
    };
    // Four pages give two spreads, so two progress lines appear when the bar is not used.
    const std::string lines = Lines({"[1/2] 1a", "[2/2] 1b"});
    // xterm-256color takes the bar. dumb and an empty TERM get plain lines. Quiet prints nothing
    // even where the bar would be taken.
    const Case cases[] = {
        {"TERM=xterm-256color", {}, ""},
        {"TERM=dumb", {}, lines},
        {"TERM=", {}, lines},
        {"TERM=xterm", {"-q"}, "nothing"},
    };
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        ScratchFolder destination;
        // Errors::terminal is the mode these cases use so that standard error is a terminal, as
        // the bar requires. The TERM setting goes in the environment field.
        BatchProcess process(
            BatchCall{With(c.options, {source.text(), destination.text()}), {}, {c.term}, {}},
            BatchProcess::Errors::terminal);
        const BatchResult result = process.Wait();
        EXPECT_EQ(result.exitCode, 0);
        if (c.err == "nothing") {
            EXPECT_EQ(result.err, "");
        } else if (c.err.empty()) {
            // At 2/2 the bar is 30 characters, all #. It is redrawn after a carriage return and
            // ends with the clear-to-end-of-line escape.
            EXPECT_NE(result.err.find("\r[##############################] 2/2 1b\x1b[K"), std::string::npos)
                << result.err;
            // The last redraw is closed with a newline, so anything printed next starts on its own
            // line.
            EXPECT_TRUE(result.err.ends_with("\x1b[K\n")) << result.err;
        } else {
            EXPECT_EQ(result.err, c.err);
        }
    }
}

// /dev/full can be opened but every write to it fails with no space left. So each mode that prints
// to standard output must report that error and exit 2.
TEST(CommandLine, FailedWriteToStandardOutputIsAnErrorWithExit2) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full to write to";
    }
    ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 4);
    const Arguments cases[] = {{"--list", source.text()}, {"--help"}, {"--version"}, {"-q", source.text()}};
    for (Arguments arguments : cases) {
        SCOPED_TRACE(Lines(arguments));
        ScratchFolder destination;
        // The quiet join still prints its done text to standard output, so it needs a destination
        // folder added.
        const bool join = arguments.front() == "-q";
        if (join) {
            arguments.push_back(destination.text());
        }
        // The second field of BatchCall sends standard output to /dev/full.
        const BatchResult result = RunBatch(BatchCall{arguments, "/dev/full", {}, {}});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "vornalis-batch: cannot write to standard output: No space left on device\n");
        // The spreads are all written even though the run ends with exit 2.
        if (join) {
            EXPECT_EQ(fixtures::FolderContent(destination.path()), (Names{"1a.png", "1b.png"}));
        }
    }
}

} // namespace
} // namespace vornalis
