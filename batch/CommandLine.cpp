#include "CommandLine.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string_view>

namespace vornalis::batch {

namespace {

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
        if (argument != "--prefix" && argument != "--digits" && argument != "--binding" &&
            argument != "--format" && argument != "--gutter" && argument != "--jobs") {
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
    if (line.list && !line.joinOnlyOptions.empty()) {
        throw UsageError{line.joinOnlyOptions.front() + " does not go with --list"};
    }
    const std::size_t wanted = line.list ? 1 : 2;
    if (line.operands.size() != wanted) {
        throw UsageError{line.list ? "--list takes one folder, SOURCE" : "give two folders, SOURCE and DEST"};
    }
    return line;
}

} // namespace vornalis::batch
