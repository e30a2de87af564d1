#pragma once

#include "decode/PageProbe.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// One level of the process's control group (its own, then each parent).
struct ControlGroupMemory {
    std::optional<std::uint64_t> limit; // memory.max; nothing when it is "max"
    std::uint64_t usage = 0;            // memory.current
};

// What bounds the memory a run may take, as the system tells it.
struct MemoryFigures {
    std::optional<std::uint64_t> systemAvailable; // MemAvailable of /proc/meminfo
    std::vector<ControlGroupMemory> controlGroups;
    std::optional<std::uint64_t> addressSpaceLimit; // RLIMIT_AS; nothing when unlimited
    std::uint64_t addressSpaceUsed = 0;             // what the process maps already
};

// The memory a run may take: the lowest of the system's available memory,
// each control group's limit less its usage, and the address-space limit less
// what the process maps already; nothing when no figure bounds it.
std::optional<std::uint64_t> MemoryAtHand(const MemoryFigures& figures);

// What a worker holds while it makes one spread: the spread it composes the
// left page into, the right page, the page file being decoded with the
// decoder's own memory, and any sheet the spread is put on.
struct SpreadNeed {
    std::uint64_t spreadBytes = 0;
    std::uint64_t rightPageBytes = 0;
    std::uint64_t decodingBytes = 0;
    std::uint64_t pageFileBytes = 0; // the larger page file, part of decodingBytes
    std::int64_t spreadWidth = 0;    // as composed, when the left page's header is known; else 0
    std::int64_t spreadHeight = 0;
    std::uint64_t sheetBytes = 0; // the sheet the spread is put on, and what resampling onto it holds

    // All of it with a margin, and what every worker holds whatever it makes
    // (its stack, its allocator's arena, the encoders' state).
    std::uint64_t Total() const;
};

// The need of a spread from the headers of its pages and the gutter. A page
// whose header is unknown counts as holding nothing, and so does the spread
// when it is the left page's; a spread the composition will refuse counts as
// its left page.
SpreadNeed EstimateSpreadNeed(const PageEstimate& left, const PageEstimate& right, std::int32_t Nodo);

// What decoding a spread's two pages at once holds beyond its need: a second
// page file and decoder at work (as much as the larger page's) and the second
// thread's stack and arena.
std::uint64_t SecondDecodeBytes(const SpreadNeed& need);

struct WorkerDemand {
    unsigned cores = 1;
    std::size_t spreads = 0;
    unsigned requested = 0; // at most this many workers; 0 for no bound
    std::optional<std::uint64_t> memoryAtHand;
    std::uint64_t workerNeed = 0;
};

// As many workers as there are cores, but no more than there are spreads, than
// were asked for, or than the memory at hand holds; always at least one (a
// spread too large for even one is refused on its own).
unsigned ChooseWorkerCount(const WorkerDemand& demand);

struct EncoderThreadDemand {
    unsigned cores = 1;
    unsigned workersBusy = 1; // workers making spreads now, this one among them
    std::optional<std::uint64_t> memoryAtHand;
    std::uint64_t workerNeed = 0;     // what each busy worker holds besides its encoder's threads
    std::uint64_t bytesPerThread = 0; // what each thread of an encoder holds
};

// How many threads a worker's encoder may take: its share of the cores the
// busy workers leave idle, no fewer than one, and no more than the memory at
// hand holds for every busy worker.
unsigned ChooseEncoderThreads(const EncoderThreadDemand& demand);

// Why a spread was not made for want of memory, for a need beyond what is at
// hand ("it needs 2.6 GB of memory; 1.9 GB available") or an allocation that
// failed all the same.
std::string MemoryShortText(std::uint64_t need, std::optional<std::uint64_t> atHand);

// A memory need as people read it ("12 MB", "2.6 GB"), rounded up.
std::string MemoryNeedText(std::uint64_t bytes);

} // namespace vornalis
