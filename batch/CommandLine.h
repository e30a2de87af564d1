#pragma once

#include "compose/Binding.h"
#include "lists/NameList.h"
#include "run/PrintOptions.h"

#include <string>
#include <vector>

namespace vornalis::batch {

inline constexpr const char* kUsageText =
    "usage: vornalis-batch --list [--pad end|before-last] [--pairs [--binding right|left]]\n"
    "                      [--prefix TEXT] [--digits TEXT] SOURCE\n"
    "       vornalis-batch [--binding right|left] [--format PNG|JPG|BMP] [--gutter TEXT]\n"
    "                      [--pad end|before-last] [--creep PIXELS] [--rotate-back]\n"
    "                      [--preview FILE] [--prefix TEXT] [--digits TEXT] [--jobs N]\n"
    "                      SOURCE DEST\n"
    "       vornalis-batch --help | --version\n";

inline constexpr const char* kOptionHelpText =
    "\n"
    "Joins the pages of a saddle-stitched booklet in SOURCE (PNG, JPEG or BMP files in\n"
    "reading order) into one spread per sheet side, written to DEST as 1a, 1b, 2a, ...\n"
    "\n"
    "  --list           print the page files, a line \"--\", then the spread names\n"
    "  --binding SIDE   right (the default) or left\n"
    "  --format FORMAT  PNG (the default), JPG or BMP\n"
    "  --gutter TEXT    a blank gutter of TEXT pixels between the two pages\n"
    "  --pad WHERE      add blank pages up to a multiple of 4: at the end, or\n"
    "                   before-last so that the back cover stays last\n"
    "  --pairs          with --list: one line per spread instead, NAME, LEFT and RIGHT\n"
    "                   page separated by tabs\n"
    "  --creep PIXELS   move the pages of inner sheets toward the fold, up to PIXELS\n"
    "                   on the innermost sheet\n"
    "  --rotate-back    turn every b spread by 180 degrees, for printers that turn\n"
    "                   the back of the sheet upside down\n"
    "  --preview FILE   also write FILE, a PNG overview of every sheet, once every\n"
    "                   spread is written\n"
    "  --prefix TEXT    put TEXT before every spread name\n"
    "  --digits TEXT    pad sheet numbers with zeros to TEXT digits\n"
    "  --jobs N         make at most N spreads at once (default: one a core, as memory allows)\n"
    "  --help           print this help\n"
    "  --version        print the version\n"
    "\n"
    "Exit status: 0 every spread written, 1 the run failed part way or its preview was not\n"
    "written, 2 the run did not start.\n";

// What the arguments ask for. Texts the engine checks itself (gutter, digits,
// prefix) are passed on as given.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool list = false;
    bool pairs = false;
    std::vector<std::string> joinOnlyOptions; // given, but meaningless with --list
    NamingOptions naming;
    Binding binding = Binding::right;
    std::string formatText = "PNG";
    bool gutterChecked = false;
    std::string gutterText = "0";
    unsigned jobs = 0; // 0: as many as the cores and the memory allow
    PrintOptions print;
    std::vector<std::string> operands;
};

// Arguments that do not form a command line; the problem is shown before the usage.
struct UsageError {
    std::string problem;
};

// Raises UsageError for unknown options, missing or refused values, options
// that do not go together and a wrong number of folders. --help and --version
// end the parsing at once.
CommandLine ParseCommandLine(int argc, char** argv);

} // namespace vornalis::batch
