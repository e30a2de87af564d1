#pragma once

#include "run/JoinRun.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vornalis::batch {

// How progress shows on standard error.
enum class ProgressStyle { bar, lines, none };

// A bar redrawn in place only where standard error is a terminal that takes
// its escape codes (TERM set and not "dumb"), one line per spread elsewhere,
// nothing at all when the run is to be quiet.
ProgressStyle ProgressStyleFor(bool quiet);

// Progress on standard error in the given style, and the run's warnings
// among it, each on a line of its own; a quiet run shows neither.
class ProgressReport final : public JoinObserver {
public:
    ProgressReport(const std::vector<std::string>& nameList, ProgressStyle style)
        : nameList_(nameList), spreadCount_(nameList.size()), style_(style) {}

    void SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) override;
    void SpreadWritten(std::size_t spreadIndex) override;
    void Warned(const RunWarning& warning) override;

    // Ends the bar's line so that what follows starts on a line of its own.
    void Finish();

private:
    void DrawBar(std::size_t spreadsDone);

    const std::vector<std::string>& nameList_;
    std::size_t spreadCount_;
    ProgressStyle style_;
    bool barDrawn_ = false;
    std::size_t spreadsDone_ = 0;
    std::string currentName_;
};

} // namespace vornalis::batch
