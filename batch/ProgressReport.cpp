#include "ProgressReport.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace vornalis::batch {

ProgressStyle ProgressStyleFor(bool quiet) {
    if (quiet) {
        return ProgressStyle::none;
    }
    const char* term = std::getenv("TERM");
    const bool capableTerminal = term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
    return capableTerminal && isatty(STDERR_FILENO) == 1 ? ProgressStyle::bar : ProgressStyle::lines;
}

void ProgressReport::SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) {
    currentName_ = tmpFileName;
    if (style_ == ProgressStyle::bar) {
        DrawBar(spreadIndex);
    } else if (style_ == ProgressStyle::lines) {
        std::cerr << '[' << spreadIndex + 1 << '/' << spreadCount_ << "] " << tmpFileName << '\n';
    }
}

void ProgressReport::SpreadWritten(std::size_t spreadIndex) {
    if (style_ == ProgressStyle::bar) {
        DrawBar(spreadIndex + 1);
    }
}

void ProgressReport::Finish() {
    if (barDrawn_) {
        std::cerr << '\n';
    }
}

void ProgressReport::DrawBar(std::size_t spreadsDone) {
    constexpr std::size_t kBarWidth = 30;
    const std::size_t filled = spreadCount_ == 0 ? kBarWidth : spreadsDone * kBarWidth / spreadCount_;
    // "\x1b[K" clears what a longer earlier name left on the line.
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
              << spreadsDone << '/' << spreadCount_ << ' ' << currentName_ << "\x1b[K" << std::flush;
    barDrawn_ = true;
}

} // namespace vornalis::batch
