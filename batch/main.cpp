// vornalis-batch: lists and joins a folder of booklet pages from the command line,
// with the same lists, checks and texts as the window.

#include "ErrorDisplay.h"
#include "lists/NameList.h"
#include "lists/PageList.h"
#include "run/JoinRun.h"

#include <unistd.h>

#include <cstddef>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitAllWritten = 0;
constexpr int kExitFailedPartWay = 1;
constexpr int kExitNotStarted = 2;

constexpr const char* kUsage =
    "usage: vornalis-batch --list [--prefix TEXT] [--digits TEXT] SOURCE\n"
    "       vornalis-batch [--binding right|left] [--format PNG|JPG|BMP] [--gutter TEXT]\n"
    "                      [--prefix TEXT] [--digits TEXT] SOURCE DEST\n"
    "       vornalis-batch --help | --version\n";

constexpr const char* kOptionHelp =
    "\n"
    "Joins the pages of a saddle-stitched booklet in SOURCE (PNG, JPEG or BMP files in\n"
    "reading order) into one spread per sheet side, written to DEST as 1a, 1b, 2a, ...\n"
    "\n"
    "  --list           print the page files, a line \"--\", then the spread names\n"
    "  --binding SIDE   right (the default) or left\n"
    "  --format FORMAT  PNG (the default), JPG or BMP\n"
    "  --gutter TEXT    a blank gutter of TEXT pixels between the two pages\n"
    "  --prefix TEXT    put TEXT before every spread name\n"
    "  --digits TEXT    pad sheet numbers with zeros to TEXT digits\n"
    "  --help           print this help\n"
    "  --version        print the version\n"
    "\n"
    "Exit status: 0 every spread written, 1 the run failed part way, 2 the run did not start.\n";

struct CommandLine {
    bool help = false;
    bool version = false;
    bool list = false;
    std::vector<std::string> joinOnlyOptions; // given, but meaningless with --list
    vornalis::NamingOptions naming;
    int binding = 0;
    std::string formatText = "PNG";
    bool gutterChecked = false;
    std::string gutterText = "0";
    std::vector<std::string> operands;
};

struct UsageError {
    std::string problem;
};

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (optionsEnded || !argument.starts_with("--")) {
            line.operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help") {
            line.help = true;
            return line;
        }
        if (argument == "--version") {
            line.version = true;
            return line;
        }
        if (argument == "--list") {
            line.list = true;
            continue;
        }
        if (argument != "--prefix" && argument != "--digits" && argument != "--binding" &&
            argument != "--format" && argument != "--gutter") {
            throw UsageError{"unknown option " + std::string(argument)};
        }
        if (k + 1 >= argc) {
            throw UsageError{std::string(argument) + " needs a value"};
        }
        const std::string value = argv[++k];
        if (argument == "--prefix") {
            line.naming.fixedName = true;
            line.naming.prefix = value;
        } else if (argument == "--digits") {
            line.naming.fixedDigits = true;
            line.naming.digitsText = value;
        } else if (argument == "--binding") {
            if (value != "right" && value != "left") {
                throw UsageError{"--binding takes right or left, not " + value};
            }
            line.binding = value == "right" ? 0 : 1;
            line.joinOnlyOptions.emplace_back(argument);
        } else if (argument == "--format") {
            if (value != "PNG" && value != "JPG" && value != "BMP") {
                throw UsageError{"--format takes PNG, JPG or BMP, not " + value};
            }
            line.formatText = value;
            line.joinOnlyOptions.emplace_back(argument);
        } else {
            line.gutterChecked = true;
            line.gutterText = value;
            line.joinOnlyOptions.emplace_back(argument);
        }
    }
    if (line.list && !line.joinOnlyOptions.empty()) {
        throw UsageError{line.joinOnlyOptions.front() + " does not go with --list"};
    }
    const std::size_t wanted = line.list ? 1 : 2;
    if (line.operands.size() != wanted) {
        throw UsageError{line.list ? "--list takes one folder, SOURCE" : "give two folders, SOURCE and DEST"};
    }
    return line;
}

// Progress on standard error: a bar redrawn in place on a terminal, otherwise
// one line per spread.
class ProgressReport final : public vornalis::JoinObserver {
public:
    ProgressReport(std::size_t spreadCount, bool terminal) : spreadCount_(spreadCount), terminal_(terminal) {}

    void SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) override {
        currentName_ = tmpFileName;
        if (terminal_) {
            DrawBar(spreadIndex);
        } else {
            std::cerr << '[' << spreadIndex + 1 << '/' << spreadCount_ << "] " << tmpFileName << '\n';
        }
    }

    void SpreadWritten(std::size_t spreadIndex) override {
        if (terminal_) {
            DrawBar(spreadIndex + 1);
        }
    }

    // Ends the bar's line so that what follows starts on a line of its own.
    void Finish() {
        if (barDrawn_) {
            std::cerr << '\n';
        }
    }

private:
    void DrawBar(std::size_t spreadsDone) {
        constexpr std::size_t kBarWidth = 30;
        const std::size_t filled = spreadCount_ == 0 ? kBarWidth : spreadsDone * kBarWidth / spreadCount_;
        // "\x1b[K" clears what a longer earlier name left on the line.
        std::cerr << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
                  << spreadsDone << '/' << spreadCount_ << ' ' << currentName_ << "\x1b[K" << std::flush;
        barDrawn_ = true;
    }

    std::size_t spreadCount_;
    bool terminal_;
    bool barDrawn_ = false;
    std::string currentName_;
};

int ListFolder(const CommandLine& line) {
    const std::vector<std::string> pageList = vornalis::BuildPageList(line.operands[0]);
    const std::vector<std::string> nameList = vornalis::BuildNameList(pageList.size(), line.naming);
    for (const std::string& page : pageList) {
        std::cout << page << '\n';
    }
    std::cout << "--\n";
    for (const std::string& name : nameList) {
        std::cout << name << '\n';
    }
    return kExitAllWritten;
}

int JoinFolder(const CommandLine& line) {
    vornalis::JoinSettings settings;
    settings.sourceFolderText = line.operands[0];
    settings.destFolderText = line.operands[1];
    settings.pageList = vornalis::BuildPageList(settings.sourceFolderText);
    settings.nameList = vornalis::BuildNameList(settings.pageList.size(), line.naming);
    settings.binding = line.binding;
    settings.formatText = line.formatText;
    if (const auto refusal = vornalis::JoinRefusal(settings.pageList.size())) {
        std::cerr << *refusal << '\n';
        return kExitNotStarted;
    }
    const std::int32_t Nodo = vornalis::GutterWidth(line.gutterChecked, line.gutterText);

    ProgressReport progress(settings.pageList.size() / 2, isatty(STDERR_FILENO) == 1);
    const vornalis::JoinOutcome outcome = vornalis::RunJoin(settings, Nodo, progress);
    progress.Finish();
    if (outcome.failed) {
        const std::string spreadName = outcome.failedSpread < settings.nameList.size()
                                           ? settings.nameList[outcome.failedSpread]
                                           : "number " + std::to_string(outcome.failedSpread + 1);
        std::cerr << "spread " << spreadName << " failed: " << outcome.failureCause << '\n';
        std::cout << vornalis::kRunFailedText << '\n';
    }
    std::cout << vornalis::kRunDoneText << '\n';
    return outcome.failed ? kExitFailedPartWay : kExitAllWritten;
}

} // namespace

int main(int argc, char** argv) {
    CommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "vornalis-batch: " << error.problem << '\n' << kUsage;
        return kExitNotStarted;
    }
    if (line.help) {
        std::cout << kUsage << kOptionHelp;
        return kExitAllWritten;
    }
    if (line.version) {
        std::cout << "vornalis-batch " << VORNALIS_VERSION << '\n';
        return kExitAllWritten;
    }
    try {
        return line.list ? ListFolder(line) : JoinFolder(line);
    } catch (const std::exception& error) {
        std::cerr << vornalis::ErrorDisplayText(error.what()) << '\n';
        return kExitNotStarted;
    }
}
