#pragma once

namespace vornalis::batch {

// Makes Ctrl-C (SIGINT), SIGTERM, SIGHUP (a closed terminal) and a SIGPIPE sent
// to the process end the program as they always do, by that signal (a shell
// then sees 130, 143, 129 or 141), but only after the temporary files of the
// spreads being written are removed; spreads already in place stay. A write to
// a closed pipe fails instead of ending the program. Call it first in main,
// before any other thread starts: the signals are blocked in every thread and
// taken by one of their own, which may do what a signal handler may not.
void RemoveTemporaryFilesOnEndingSignals();

} // namespace vornalis::batch
