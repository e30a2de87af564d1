#include "CommandLine.h"

#include "Error.h"
#include "lists/IntegerText.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace vornalis::batch {

namespace {

// The argument after option k, which becomes the next one looked at.
std::string OptionValue(std::string_view option, int argc, char** argv, int& k) {
    if (k + 1 >= argc) {
        throw UsageError{std::string(option) + " needs a value"};
    }
    return argv[++k];
}

PagePadding PaddingOf(const std::string& value) {
    if (value == "end") {
        return PagePadding::End;
    }
    if (value == "before-last") {
        return PagePadding::BeforeLast;
    }
    throw UsageError{"--pad takes end or before-last, not " + value};
}

// The creep text goes through StrToInt as the gutter text does.
std::int32_t CreepPixels(const std::string& value) {
    std::int32_t pixels = 0;
    try {
        pixels = StrToInt(value);
    } catch (const EngineError& error) {
        throw UsageError{std::string("--creep takes a number of pixels: ") + error.what()};
    }
    if (pixels < 0) {
        throw UsageError{"--creep cannot be negative: " + value};
    }
    return pixels;
}

// The options that pad, pair, creep, turn and preview the booklet; false for
// any other argument.
bool TakePrintOption(std::string_view option, int argc, char** argv, int& k, CommandLine& line) {
    if (option == "--pairs") {
        line.pairs = true;
    } else if (option == "--rotate-back") {
        line.print.rotateBacks = true;
        line.joinOnlyOptions.emplace_back(option);
    } else if (option == "--pad") {
        line.print.padding = PaddingOf(OptionValue(option, argc, argv, k));
    } else if (option == "--creep") {
        line.print.creep = CreepPixels(OptionValue(option, argc, argv, k));
        line.joinOnlyOptions.emplace_back(option);
    } else if (option == "--preview") {
        line.print.previewFile = OptionValue(option, argc, argv, k);
        line.joinOnlyOptions.emplace_back(option);
    } else {
        return false;
    }
    return true;
}

// Options meaningless with --list are refused there, except --binding, which
// chooses the pairing --pairs shows.
void CheckListOptions(const CommandLine& line) {
    if (line.pairs && !line.list) {
        throw UsageError{"--pairs goes only with --list"};
    }
    if (!line.list) {
        return;
    }
    for (const std::string& option : line.joinOnlyOptions) {
        if (!(line.pairs && option == "--binding")) {
            throw UsageError{option + " does not go with --list"};
        }
    }
}

// A count of workers: decimal digits worth at least 1. A count beyond what
// any machine has stands for no bound but the cores and the memory.
unsigned ParseJobs(const std::string& value) {
    const bool digitsOnly = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    if (!digitsOnly || value.find_first_not_of('0') == std::string::npos) {
        throw UsageError{"--jobs takes a whole number of at least 1, not " + value};
    }
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
    return error == std::errc() ? jobs : std::numeric_limits<unsigned>::max();
}

} // namespace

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
        if (TakePrintOption(argument, argc, argv, k, line)) {
            continue;
        }
        if (argument != "--prefix" && argument != "--digits" && argument != "--binding" &&
            argument != "--format" && argument != "--gutter" && argument != "--jobs") {
            throw UsageError{"unknown option " + std::string(argument)};
        }
        const std::string value = OptionValue(argument, argc, argv, k);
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
            line.binding = value == "right" ? Binding::right : Binding::left;
            line.joinOnlyOptions.emplace_back(argument);
        } else if (argument == "--format") {
            if (value != "PNG" && value != "JPG" && value != "BMP") {
                throw UsageError{"--format takes PNG, JPG or BMP, not " + value};
            }
            line.formatText = value;
            line.joinOnlyOptions.emplace_back(argument);
        } else if (argument == "--jobs") {
            line.jobs = ParseJobs(value);
            line.joinOnlyOptions.emplace_back(argument);
        } else {
            line.gutterChecked = true;
            line.gutterText = value;
            line.joinOnlyOptions.emplace_back(argument);
        }
    }
    CheckListOptions(line);
    const std::size_t wanted = line.list ? 1 : 2;
    if (line.operands.size() != wanted) {
        throw UsageError{line.list ? "--list takes one folder, SOURCE" : "give two folders, SOURCE and DEST"};
    }
    return line;
}

} // namespace vornalis::batch
