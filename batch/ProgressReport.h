#pragma once

#include "run/JoinRun.h"

#include <cstddef>
#include <string>

namespace vornalis::batch {

// How progress shows on standard error.
enum class ProgressStyle { bar, lines, none };

// A bar redrawn in place only where standard error is a terminal that takes
// its escape codes (TERM set and not "dumb"), one line per spread elsewhere,
// nothing at all when the run is to be quiet.
ProgressStyle ProgressStyleFor(bool quiet);

// Progress on standard error in the given style.
class ProgressReport final : public JoinObserver {
public:
    ProgressReport(std::size_t spreadCount, ProgressStyle style) : spreadCount_(spreadCount), style_(style) {}

    void SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) override;
    void SpreadWritten(std::size_t spreadIndex) override;

    // Ends the bar's line so that what follows starts on a line of its own.
    void Finish();

private:
    void DrawBar(std::size_t spreadsDone);

    std::size_t spreadCount_;
    ProgressStyle style_;
    bool barDrawn_ = false;
    std::string currentName_;
};

} // namespace vornalis::batch
