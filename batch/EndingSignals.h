#pragma once

namespace vornalis::batch {

// Makes Ctrl-C (SIGINT) and SIGTERM end the program as they always do, by that
// signal (a shell then sees 130 or 143), but only after the temporary files of
// the spreads being written are removed; spreads already in place stay. Call it
// first in main, before any other thread starts: the two signals are blocked
// in every thread and taken by one of their own, which may do what a signal
// handler may not.
void RemoveTemporaryFilesOnEndingSignals();

} // namespace vornalis::batch
