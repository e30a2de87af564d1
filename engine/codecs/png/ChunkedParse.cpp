#include "codecs/png/ChunkedParse.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace vornalis {

namespace {

// Runs work(0) .. work(count - 1), each on whichever of `workers` threads is
// free, one of them this one; a thread that cannot be started leaves its
// share to the others. The first exception raised is raised again here once
// every thread is done.
template <class Work> void RunInParallel(std::size_t count, std::size_t workers, Work&& work) {
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    const auto drain = [&] {
        for (std::size_t k = next++; k < count; k = next++) {
            try {
                work(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < std::min(workers, count); ++t) {
        try {
            threads.emplace_back(drain);
        } catch (const std::system_error&) {
            break;
        }
    }
    drain();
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

std::unique_ptr<LazyParser> ParserPool::Take() {
    if (spare_.empty()) {
        return nullptr;
    }
    std::unique_ptr<LazyParser> parser = std::move(spare_.back());
    spare_.pop_back();
    return parser;
}

void ParserPool::Give(std::unique_ptr<LazyParser> parser) {
    spare_.push_back(std::move(parser));
}

std::unique_ptr<LazyParser> ParseInChunks(std::unique_ptr<LazyParser> carrier, const StreamWindow& window,
                                          const std::vector<std::uint64_t>& cuts, const SymbolOutput& output,
                                          unsigned threads, ParserPool* pool) {
    const std::size_t count = cuts.size() - 1;
    const std::size_t workers = threads == 0 ? count : threads;
    std::vector<std::unique_ptr<LazyParser>> parsers(count);
    parsers[0] = std::move(carrier);
    for (std::size_t k = 1; k < count && pool != nullptr; ++k) {
        parsers[k] = pool->Take();
    }
    // Where each chunk's own parse got to; its parser keeps where its matches ended.
    std::vector<std::uint64_t> reached(count);
    RunInParallel(count, workers, [&](std::size_t k) {
        if (k > 0) {
            if (parsers[k]) {
                parsers[k]->Restart(window, cuts[k]);
            } else {
                parsers[k] = std::make_unique<LazyParser>(window, cuts[k]);
            }
        }
        parsers[k]->ParseUntil(cuts[k + 1], k > 0);
        reached[k] = parsers[k]->Position();
    });
    const auto matchEnds = [&](std::size_t k) -> const std::vector<MatchEnd>& {
        return parsers[k]->matchEnds;
    };

    // Each parse carries on into the next chunk until the two meet, all at once.
    std::vector<MatchEnd> meetings(count);
    std::vector<char> met(count, 0);
    if (count > 1) {
        RunInParallel(count - 1, workers, [&](std::size_t i) {
            const std::size_t k = i + 1;
            met[k] =
                parsers[k - 1]->ParseUntilMeeting(cuts[k], matchEnds(k), reached[k], meetings[k]) ? 1 : 0;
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
                                            : parsers[current]->ParseUntilMeeting(cuts[k], matchEnds(k),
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
    parsers[current]->matchEnds.clear();
    for (std::size_t k = 0; k < count && pool != nullptr; ++k) {
        if (k != current && parsers[k]) {
            pool->Give(std::move(parsers[k]));
        }
    }
    return std::move(parsers[current]);
}

} // namespace vornalis
