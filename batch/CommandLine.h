#pragma once

#include "codecs/Formats.h"
#include "lists/Binding.h"
#include "lists/NameList.h"
#include "paper/Length.h"
#include "run/PrintOptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornalis::batch {

inline constexpr const char* kUsageText =
    "Usage: vornalis-batch [OPTION]... SOURCE DEST\n"
    "  or:  vornalis-batch --list [--pairs [--binding=SIDE]] [--pad=WHERE]\n"
    "                        [--prefix=NAME] [--digits=DIGITS] SOURCE\n"
    "  or:  vornalis-batch --steps [OPTION]... SOURCE\n"
    "  or:  vornalis-batch --dummy=PAGES [OPTION]... DEST\n"
    "  or:  vornalis-batch --duplex-test=FILE [--paper=SIZE]\n";

inline constexpr const char* kTryHelpText = "Try 'vornalis-batch --help' for more information.\n";

inline constexpr const char* kOptionHelpText =
    "Join the pages of a saddle-stitched booklet in SOURCE (PNG, JPEG or BMP files\n"
    "named in reading order) into one spread per sheet side, written to DEST as\n"
    "1a, 1b, 2a, 2b, ...\n"
    "\n"
    "      --list             print the page files, a line \"--\", then the spread names\n"
    "      --binding=SIDE     right (the default) or left\n"
    "      --format=FORMAT    PNG (the default), JPG or BMP\n"
    "      --gutter=PIXELS    a blank gutter of PIXELS between the two pages, or of a\n"
    "                         length in mm or in (5mm, 0.2in)\n"
    "      --prefix=NAME      put NAME before every spread name\n"
    "      --digits=DIGITS    pad sheet numbers with zeros to DIGITS digits\n"
    "      --pad=WHERE        add blank pages up to a multiple of 4: at the end, or\n"
    "                         before-last so that the back cover stays last\n"
    "      --pairs            with --list: one line per spread instead, NAME, LEFT and\n"
    "                         RIGHT page separated by tabs\n"
    "      --creep=PIXELS     move the pages of inner sheets toward the fold, up to\n"
    "                         PIXELS (or a length: 1.5mm) on the innermost sheet;\n"
    "                         no wider than the narrowest page\n"
    "      --rotate-back      turn every b spread by 180 degrees, for printers that\n"
    "                         turn the back of the sheet upside down (--duplex=long)\n"
    "      --duplex=HOW       how the printer prints both sides: short (the default),\n"
    "                         flipping on the short edge; long, flipping on the long\n"
    "                         edge, every b spread turned; manual, for printers without\n"
    "                         duplex: --pdf=FILE then holds the fronts and FILE-backs\n"
    "                         the backs, and the steps to follow are printed\n"
    "      --backs=ORDER      with --duplex=manual: the backs in the same order as the\n"
    "                         fronts, or in reverse order (the default)\n"
    "      --backs-turn       with --duplex=manual: every page of the backs' PDF turned\n"
    "                         by 180 degrees\n"
    "      --page-numbers[=outside]  every page's number, small and grey, at the bottom\n"
    "                         corner on the fold's side, or on the outer side\n"
    "      --steps            print the steps of printing and folding the booklet with\n"
    "                         the options given, and exit without writing anything\n"
    "      --dummy=PAGES      instead of SOURCE's pages, a booklet of PAGES white pages\n"
    "                         each showing its number, sheet and side, half the --paper\n"
    "                         sheet (A4) in size, at --dpi (150): to print and fold first\n"
    "      --duplex-test=FILE write FILE, a PDF of two pages on the --paper sheet (A4)\n"
    "                         that, printed once, tells which --duplex, --backs and\n"
    "                         --backs-turn your printer needs\n"
    "      --preview=FILE     also write FILE, a PNG overview of every sheet, once every\n"
    "                         spread is written\n"
    "      --pdf=FILE         also write FILE, a PDF of every spread in order, one page\n"
    "                         each at the size the resolution gives, once every spread\n"
    "                         is written; FILE - is standard output (not a terminal)\n"
    "      --dpi=N|page       record N dots per inch, or the first page's own resolution,\n"
    "                         in every spread file (and use it for the PDF)\n"
    "      --paper=SIZE       put every spread on a white sheet of SIZE at the booklet's\n"
    "                         resolution: A3, A4, A5, B4, B5 (JIS), letter, legal,\n"
    "                         tabloid, half-letter, or WIDTHxHEIGHT in mm or in\n"
    "      --scale=HOW        with --paper: fit (the default) the largest spread to the\n"
    "                         sheet, shrink only, or actual size; one scale for all\n"
    "      --margin=LENGTH    with --paper: a border of the sheet left empty (3mm)\n"
    "      --keep-colour      compose every spread in 24-bit colour, so that a colour\n"
    "                         page keeps its colours beside a grey or palette page\n"
    "      --align=WHERE      top (the default), centre or bottom: where a shorter page\n"
    "                         stands in its spread\n"
    "      --jobs=N           make at most N spreads at once (default: one a core, as\n"
    "                         memory allows)\n"
    "      --split-wide       cut each double-page spread (a page at least 1.5 times as\n"
    "                         wide for its height as the median page) into its two\n"
    "                         pages, in reading order\n"
    "      --split-overlap=LENGTH  with --split-wide: each half reaches LENGTH past\n"
    "                         the middle, in pixels or in mm or in (2mm)\n"
    "      --blank-before=NAME  put a blank page before the page file NAME (repeatable)\n"
    "      --signature=SHEETS  pair the pages in nested groups of SHEETS sheets each;\n"
    "                         1 for single folded sheets stapled at the side; with\n"
    "                         --list --pairs a fourth column gives the group\n"
    "  -q, --quiet            no progress and no warnings on standard error (of pages\n"
    "                         that are damaged, are no files, lose colour, ...)\n"
    "  -h, --help             print this help and exit\n"
    "  -V, --version          print the version and exit\n"
    "\n"
    "Examples:\n"
    "  vornalis-batch --list scans\n"
    "  vornalis-batch --binding=left --format=JPG --gutter=20 scans spreads\n"
    "\n"
    "Names with control characters are quoted $'...' on a terminal, as ls does.\n"
    "Exit status: 0 every spread written, 1 the run failed part way or its preview or PDF\n"
    "was not written, 2 the run did not start.\n";

// How the printer prints both sides: flipping the sheet on its short edge,
// on its long edge (the backs turned for it), or not at all (by hand).
enum class Duplex { shortEdge, longEdge, manual };

// What --dpi asks for: a resolution given, or the first page's own.
struct ResolutionRequest {
    bool fromFirstPage = false;
    std::uint32_t dotsPerInch = 0; // when not from the first page
};

// What the arguments ask for. Texts the engine checks itself (gutter, digits,
// prefix) are passed on as given.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool list = false;
    bool quiet = false;
    bool pairs = false;
    bool steps = false;                       // print the printing steps instead of running
    std::optional<std::size_t> dummyPages;    // a dummy booklet of that many pages instead of SOURCE's
    std::string duplexTestFile;               // where the printer's test sheet goes; empty for a run
    std::vector<std::string> joinOnlyOptions; // given, but meaningless with --list
    NamingOptions naming;
    Binding binding = Binding::right;
    SpreadFormat format = SpreadFormat::png;
    bool gutterChecked = false;
    std::string gutterText = "0";
    std::optional<Length> gutterLength; // a gutter given with a unit; else the text is read as always
    Length creep;                       // made pixels at the booklet's resolution
    std::optional<Length> margin;       // likewise; given only with --paper
    std::optional<Length> splitOverlap; // likewise; given only with --split-wide
    bool sheetScaleGiven = false;
    unsigned jobs = 0; // 0: as many as the cores and the memory allow
    std::optional<ResolutionRequest> resolution;
    Duplex duplex = Duplex::shortEdge;
    std::optional<BackOrder> backs; // given with --backs
    bool backsTurn = false;
    PrintOptions print; // with the duplex settled into it
    std::vector<std::string> operands;
};

// The most pages a dummy booklet has.
inline constexpr std::size_t kMaxDummyPages = 10000;

// Arguments that do not form a command line; the problem is shown before the usage.
struct UsageError {
    std::string problem;
};

// Parses the arguments as getopt_long does: "--format=JPG" or "--format JPG",
// short options that may be grouped ("-qV"), unambiguous abbreviations of long
// ones, operands anywhere, and "--" ending the options. Raises UsageError for
// unknown options, missing or refused values and a wrong number of folders.
// --help and --version end the parsing at once.
CommandLine ParseCommandLine(int argc, char** argv);

} // namespace vornalis::batch
