#include "codecs/png/ChunkedParse.h"

#include <exception>
#include <system_error>
#include <thread>

namespace vornalis {

namespace {

// Runs work(0) .. work(count - 1), on a thread each but the first, which runs
// here; a thread that cannot be started leaves its work to this one. The
// first exception raised is raised again here once every thread is done.
template <class Work> void RunInParallel(std::size_t count, Work&& work) {
    std::vector<std::exception_ptr> failures(count);
    const auto guarded = [&](std::size_t k) {
        try {
            work(k);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> leftOver;
    for (std::size_t k = 1; k < count; ++k) {
        try {
            threads.emplace_back(guarded, k);
        } catch (const std::system_error&) {
            leftOver.push_back(k);
        }
    }
    guarded(0);
    for (const std::size_t k : leftOver) {
        guarded(k);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace

std::unique_ptr<LazyParser> ParseInChunks(std::unique_ptr<LazyParser> carrier, const StreamWindow& window,
                                          const std::vector<std::uint64_t>& cuts,
                                          const SymbolOutput& output) {
    const std::size_t count = cuts.size() - 1;
    std::vector<std::unique_ptr<LazyParser>> parsers(count);
    parsers[0] = std::move(carrier);
    // Where each chunk's own parse got to, and where its matches ended.
    std::vector<std::uint64_t> reached(count);
    std::vector<std::vector<MatchEnd>> matchEnds(count);
    RunInParallel(count, [&](std::size_t k) {
        if (k > 0) {
            parsers[k] = std::make_unique<LazyParser>(window, cuts[k]);
        }
        parsers[k]->ParseUntil(cuts[k + 1], k > 0);
        reached[k] = parsers[k]->Position();
        matchEnds[k] = std::move(parsers[k]->matchEnds);
        parsers[k]->matchEnds.clear();
    });

    // Each parse carries on into the next chunk until the two meet, all at once.
    std::vector<MatchEnd> meetings(count);
    std::vector<char> met(count, 0);
    if (count > 1) {
        RunInParallel(count - 1, [&](std::size_t i) {
            const std::size_t k = i + 1;
            met[k] =
                parsers[k - 1]->ParseUntilMeeting(cuts[k], matchEnds[k], reached[k], meetings[k]) ? 1 : 0;
        });
    }

    // The joined parse follows each chunk's parse from where it met the one
    // before; a parse that met no later one carries on here, one chunk after
    // another.
    std::size_t current = 0;
    std::size_t from = 0;
    const auto hand = [&] {
        const std::vector<DeflateSymbol>& symbols = parsers[current]->symbols;
        output(symbols.data() + from, symbols.size() - from);
    };
    for (std::size_t k = 1; k < count; ++k) {
        MatchEnd meeting = meetings[k];
        const bool meets = current == k - 1 ? met[k] != 0
                                            : parsers[current]->ParseUntilMeeting(cuts[k], matchEnds[k],
                                                                                  reached[k], meeting);
        if (meets) {
            hand();
            current = k;
            from = meeting.symbolCount;
        }
    }
    if (window.atEnd && parsers[current]->Position() == window.origin + window.size) {
        parsers[current]->Finish();
    }
    hand();
    parsers[current]->symbols.clear();
    return std::move(parsers[current]);
}

} // namespace vornalis
