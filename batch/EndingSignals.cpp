#include "EndingSignals.h"

#include "files/TemporaryFile.h"

#include <pthread.h>
#include <signal.h>

#include <exception>
#include <thread>

namespace vornalis::batch {

namespace {

sigset_t EndingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&signals, signal);
    }
    return signals;
}

[[noreturn]] void EndBy(int signal) {
    RemoveTemporaryFilesForExit();
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Unblocked in this thread alone, so the signal raised here is delivered here.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    std::terminate();
}

} // namespace

void RemoveTemporaryFilesOnEndingSignals() {
    const sigset_t signals = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A signal that was ignored when the program started (as in a background
    // job of a non-interactive shell, or under nohup) stays ignored: it is
    // never pending. A SIGPIPE that a write to a closed pipe raises is meant
    // for the writing thread and stays pending there, blocked: the write
    // fails with EPIPE instead, and the program goes on. Only one sent to the
    // process ends it.
    std::thread([signals] {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        EndBy(signal);
    }).detach();
}

} // namespace vornalis::batch
