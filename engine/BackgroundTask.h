#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace vornalis {

// Work done on a thread of its own while the caller goes on, or at once on the
// caller's thread when no thread can be had. What the work raised is raised
// again by Join; a task left unjoined is waited for when it goes.
class BackgroundTask {
public:
    BackgroundTask() = default;
    ~BackgroundTask() { Wait(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Starts the work; a task started before must have been joined.
    template <class Work> void Start(Work work) {
        auto run = [this, work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                failure_ = std::current_exception();
            }
        };
        try {
            thread_ = std::thread(run);
        } catch (const std::system_error&) {
            run();
        }
    }

    // Waits for the work, and raises what it raised.
    void Join() {
        Wait();
        if (failure_) {
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }

private:
    void Wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::thread thread_;
    std::exception_ptr failure_;
};

} // namespace vornalis
