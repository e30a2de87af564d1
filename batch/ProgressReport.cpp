#include "ProgressReport.h"

#include <iostream>

namespace vornalis::batch {

void ProgressReport::SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) {
    currentName_ = tmpFileName;
    if (terminal_) {
        DrawBar(spreadIndex);
    } else {
        std::cerr << '[' << spreadIndex + 1 << '/' << spreadCount_ << "] " << tmpFileName << '\n';
    }
}

void ProgressReport::SpreadWritten(std::size_t spreadIndex) {
    if (terminal_) {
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
