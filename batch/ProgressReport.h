#pragma once

#include "run/JoinRun.h"

#include <cstddef>
#include <string>

namespace vornalis::batch {

// Progress on standard error: a bar redrawn in place on a terminal, otherwise
// one line per spread.
class ProgressReport final : public JoinObserver {
public:
    ProgressReport(std::size_t spreadCount, bool terminal) : spreadCount_(spreadCount), terminal_(terminal) {}

    void SpreadStarted(std::size_t spreadIndex, const std::string& tmpFileName) override;
    void SpreadWritten(std::size_t spreadIndex) override;

    // Ends the bar's line so that what follows starts on a line of its own.
    void Finish();

private:
    void DrawBar(std::size_t spreadsDone);

    std::size_t spreadCount_;
    bool terminal_;
    bool barDrawn_ = false;
    std::string currentName_;
};

} // namespace vornalis::batch
