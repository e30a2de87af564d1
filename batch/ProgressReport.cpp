/*
 * Shows a join's progress on standard error through JoinObserver's callbacks, in the style
 * ProgressStyleFor picks. In bar style each started or written spread redraws one line in place.
 * barDrawn_ and spreadsDone_ let Warned clear that line, write the warning, and redraw the bar at
 * the same count, and Finish ends the line once the run is over. Lines style writes one numbered
 * line per started spread, counted from 1, and none style writes nothing.
 */
#include "ProgressReport.h"

#include "ErrorLines.h"
#include "ShownNames.h"
#include "TrapWarnings.h"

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
    currentName_ = Shown(tmpFileName);
    if (style_ == ProgressStyle::bar) {
        DrawBar(spreadIndex);
    } else if (style_ == ProgressStyle::lines) {
        std::cerr << '[' << spreadIndex + 1 << '/' << spreadCount_ << "] " << currentName_ << '\n';
    }
}

void ProgressReport::Warned(const RunWarning& warning) {
    if (style_ == ProgressStyle::none) {
        return;
    }
    // The warning takes the bar's line, and the bar comes back below it.
    if (barDrawn_) {
        std::cerr << "\r\x1b[K";
    }
    WriteErrorLine("warning: " + RunWarningText(warning, nameList_));
    if (barDrawn_) {
        DrawBar(spreadsDone_);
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
    spreadsDone_ = spreadsDone;
    constexpr std::size_t kBarWidth = 30;
    // With 12 spreads and 5 done, 5*30/12 gives 12 '#' and 18 '.'; a run with no spreads draws a
    // full bar instead of dividing by zero.
    const std::size_t filled = spreadCount_ == 0 ? kBarWidth : spreadsDone * kBarWidth / spreadCount_;
    // "\x1b[K" clears what a longer earlier name left on the line.
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
              << spreadsDone << '/' << spreadCount_ << ' ' << currentName_ << "\x1b[K" << std::flush;
    barDrawn_ = true;
}

} // namespace vornalis::batch
