/*
 * Estimates from page headers how much memory a spread will take, and turns that estimate into how
 * many workers and encoder threads a run may use, and into the text shown when memory runs short.
 * MemoryAtHand takes the tightest of the system, control-group and address-space figures.
 * EstimateSpreadNeed sizes one spread from its two pages, and SpreadNeed::Total adds a margin and
 * a fixed per-worker overhead. ChooseWorkerCount and ChooseEncoderThreads weigh these totals
 * against the memory at hand.
 */
#include "run/MemoryBudget.h"

#include "raster/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vornalis {

namespace {

// A thread's stack (8 MiB), the arena glibc reserves for a thread (64 MiB),
// and the encoders' and decoders' state, with room to spare.
constexpr std::uint64_t kWorkerOverheadBytes = std::uint64_t{96} << 20;
// A thread's stack (8 MiB) and the arena glibc reserves for it (64 MiB).
constexpr std::uint64_t kThreadReserveBytes = std::uint64_t{72} << 20;

// The raster a decoder makes from a header; nothing for one it refuses.
std::uint64_t RasterBytes(std::int64_t width, std::int64_t height, int bitsPerPixel) {
    // A size that is zero, negative or beyond kMaxRasterPixels counts as no raster at all, so it
    // adds nothing to the estimate.
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxRasterPixels) {
        return 0;
    }
    return RowStride(width, bitsPerPixel) * static_cast<std::uint64_t>(height);
}

std::uint64_t PageBytes(const PageEstimate& page) {
    return page.header ? RasterBytes(page.header->width, page.header->height, page.header->bitsPerPixel) : 0;
}

// The file's bytes are held while it decodes; with no header only those are counted.
std::uint64_t DecodingBytes(const PageEstimate& page) {
    return page.fileBytes + (page.header ? page.header->decoderBytes : 0);
}

void Lower(std::optional<std::uint64_t>& lowest, std::uint64_t figure) {
    lowest = lowest ? std::min(*lowest, figure) : figure;
}

// A level already over its limit leaves zero headroom instead of wrapping around.
std::uint64_t Headroom(std::uint64_t limit, std::uint64_t used) {
    return limit > used ? limit - used : 0;
}

enum class Rounding { Up, Down };

// Bytes as people read them: whole megabytes below a gigabyte, else
// gigabytes to one decimal, rounded the way that never flatters.
std::string AmountText(std::uint64_t bytes, Rounding rounding) {
    const auto round = [rounding](double value) {
        return rounding == Rounding::Up ? std::ceil(value) : std::floor(value);
    };
    char text[32];
    if (bytes < 1'000'000'000) {
        std::snprintf(text, sizeof text, "%.0f MB", round(static_cast<double>(bytes) / 1e6));
    } else {
        // Dividing by 1e8, rounding, then dividing by 10 keeps one decimal: 1,234,567,890 bytes
        // gives 12.345…, so 1.2 GB rounded down and 1.3 GB rounded up.
        std::snprintf(text, sizeof text, "%.1f GB", round(static_cast<double>(bytes) / 1e8) / 10);
    }
    return text;
}

} // namespace

// With no known figure at all, the result is nothing, and callers take that as no bound.
std::optional<std::uint64_t> MemoryAtHand(const MemoryFigures& figures) {
    std::optional<std::uint64_t> lowest = figures.systemAvailable;
    for (const ControlGroupMemory& level : figures.controlGroups) {
        if (level.limit) {
            Lower(lowest, Headroom(*level.limit, level.usage));
        }
    }
    if (figures.addressSpaceLimit) {
        Lower(lowest, Headroom(*figures.addressSpaceLimit, figures.addressSpaceUsed));
    }
    return lowest;
}

std::uint64_t SpreadNeed::Total() const {
    const std::uint64_t held = spreadBytes + rightPageBytes + decodingBytes + sheetBytes;
    // For example, 800 MB held gives 800 + 100 MB plus 96 MiB of overhead.
    return held + held / 8 + kWorkerOverheadBytes;
}

std::uint64_t SecondDecodeBytes(const SpreadNeed& need) {
    return need.decodingBytes + kThreadReserveBytes;
}

SpreadNeed EstimateSpreadNeed(const PageEstimate& left, const PageEstimate& right, std::int32_t Nodo) {
    SpreadNeed need;
    need.rightPageBytes = PageBytes(right);
    // The pages are decoded one after the other, so only the larger decode counts.
    need.decodingBytes = std::max(DecodingBytes(left), DecodingBytes(right));
    need.pageFileBytes = std::max(left.fileBytes, right.fileBytes);
    if (!left.header) {
        return need;
    }
    // A right page with no header counts as zero by zero; for example, left 1000×1500, Nodo 20 and
    // right 1000×1400 give a spread of 2020×1500.
    const PageHeader rightHeader = right.header.value_or(PageHeader{});
    const std::int64_t width = left.header->width + Nodo + rightHeader.width;
    const std::int64_t height = std::max(left.header->height, rightHeader.height);
    need.spreadWidth = width;
    need.spreadHeight = height;
    need.spreadBytes = std::max(RasterBytes(width, height, left.header->bitsPerPixel), PageBytes(left));
    return need;
}

unsigned ChooseWorkerCount(const WorkerDemand& demand) {
    std::uint64_t count = std::max(demand.cores, 1u);
    count = std::min<std::uint64_t>(count, demand.spreads);
    if (demand.requested > 0) {
        count = std::min<std::uint64_t>(count, demand.requested);
    }
    if (demand.memoryAtHand && demand.workerNeed > 0) {
        // For example, 10 GB at hand and a 3 GB need allow 3 workers; a result of zero is still
        // raised to one.
        count = std::min(count, *demand.memoryAtHand / demand.workerNeed);
    }
    return static_cast<unsigned>(std::max<std::uint64_t>(count, 1));
}

unsigned ChooseEncoderThreads(const EncoderThreadDemand& demand) {
    // Each busy worker gets an equal share of the cores: 8 cores and 3 busy workers give 2 threads
    // each.
    unsigned threads = std::max(1u, demand.cores / std::max(1u, demand.workersBusy));
    const auto fits = [&](unsigned count) {
        return !demand.memoryAtHand ||
               std::uint64_t{demand.workersBusy} * (demand.workerNeed + count * demand.bytesPerThread) <=
                   *demand.memoryAtHand;
    };
    // Threads are dropped until every busy worker's need plus its threads' memory fits; one thread
    // is always left.
    while (threads > 1 && !fits(threads)) {
        --threads;
    }
    return threads;
}

std::string MemoryNeedText(std::uint64_t bytes) {
    return AmountText(bytes, Rounding::Up);
}

std::string MemoryShortText(std::uint64_t need, std::optional<std::uint64_t> atHand) {
    if (!atHand) {
        return "it needs more memory than the system gives";
    }
    const std::string available = AmountText(*atHand, Rounding::Down);
    // The need does fit the figure measured here, so the text gives no amount for it.
    if (need <= *atHand) {
        return "it needs more memory than the " + available + " available";
    }
    return "it needs " + AmountText(need, Rounding::Up) + " of memory; " + available + " available";
}

} // namespace vornalis
