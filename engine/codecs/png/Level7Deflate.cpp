#include "codecs/png/Level7Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace vornalis {

namespace {

constexpr std::uint64_t kHistoryBytes = 32768;
// A batch holds this many bytes for each thread, cut into a few chunks so that
// a thread that is done early takes another.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{1} << 20;
constexpr std::uint64_t kChunksPerThread = 8;
// What each chunk's parser holds for its hash chains: the heads of 32 Ki
// chains and the links of 32 Ki positions, 2 and 8 bytes each.
constexpr std::uint64_t kParserTableBytes = std::uint64_t{320} << 10;
// The last stream's tail is cut into chunks no smaller than this.
constexpr std::uint64_t kLeastChunkBytes = std::uint64_t{1} << 16;
// Past a batch's end, for the parses that run over it and their lookahead.
constexpr std::uint64_t kBatchMargin = 1024;
constexpr std::uint8_t kHeader[2] = {0x78, 0xDA}; // deflate, 32 KiB window, level 7

} // namespace

Level7Deflater::Level7Deflater(unsigned threads, Output output)
    : threads_(std::max(1u, threads)), output_(std::move(output)) {}

Level7Deflater::~Level7Deflater() = default;

std::uint64_t Level7Deflater::MemoryPerThread() {
    // Its share of the batch coming in and of the one being parsed, their
    // chunks' symbols (four bytes each, at most one a byte) and the places
    // where their matches end (at most one every three bytes, sixteen bytes
    // each); the batch being written meanwhile (its symbols and bytes) and the
    // writer's copy of its bytes; its chunks' hash tables; half the writer's
    // block of at most 16,383 matches of 258 bytes; the thread's stack (8 MiB)
    // and the arena glibc reserves for it (64 MiB).
    return kBytesPerThread * (2 + 4 + 6 + 4 + 1 + 1) + kChunksPerThread * kParserTableBytes +
           (std::uint64_t{2} << 20) + (std::uint64_t{72} << 20);
}

std::uint64_t Level7Deflater::BatchEnd() const {
    return filling_.start + threads_ * kBytesPerThread + kBatchMargin;
}

void Level7Deflater::Add(const std::uint8_t* data, std::size_t size) {
    adler_ = adler32_z(adler_, data, size);
    while (size > 0) {
        const std::uint64_t room = BatchEnd() - (filling_.origin + filling_.bytes.size());
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(room, size));
        filling_.bytes.insert(filling_.bytes.end(), data, data + take);
        data += take;
        size -= take;
        if (filling_.origin + filling_.bytes.size() == BatchEnd()) {
            StartParsing();
        }
    }
}

void Level7Deflater::Finish() {
    parser_.Join();
    ParseBatch(filling_, true);
    writing_.Join();
    writer_.Finish(filling_.origin + filling_.bytes.size());
    const std::uint8_t check[4] = {static_cast<std::uint8_t>(adler_ >> 24),
                                   static_cast<std::uint8_t>(adler_ >> 16),
                                   static_cast<std::uint8_t>(adler_ >> 8), static_cast<std::uint8_t>(adler_)};
    writer_.output.insert(writer_.output.end(), check, check + 4);
    Emit();
}

void Level7Deflater::StartParsing() {
    parser_.Join();
    const std::uint64_t stop = filling_.start + threads_ * kBytesPerThread;
    std::swap(parsing_, filling_);
    const auto keepFrom = static_cast<std::ptrdiff_t>(stop - kHistoryBytes - parsing_.origin);
    filling_.bytes.assign(parsing_.bytes.begin() + keepFrom, parsing_.bytes.end());
    filling_.origin = stop - kHistoryBytes;
    filling_.start = stop;
    parser_.Start([this] { ParseBatch(parsing_, false); });
}

void Level7Deflater::StartWriting() {
    std::swap(job_, nextJob_);
    writing_.Start([this] { Write(); });
}

void Level7Deflater::Write() {
    writer_.Add(job_.symbols.data(), job_.symbols.size(), job_.bytes.data(), job_.knownLength);
    Emit();
}

void Level7Deflater::Emit() {
    if (!headerWritten_) {
        output_(kHeader, sizeof kHeader);
        headerWritten_ = true;
    }
    if (!writer_.output.empty()) {
        output_(writer_.output.data(), writer_.output.size());
        writer_.output.clear();
    }
}

void Level7Deflater::ParseBatch(const Batch& batch, bool last) {
    const std::uint64_t dataEnd = batch.origin + batch.bytes.size();
    const StreamWindow window{batch.bytes.data(), batch.origin, batch.bytes.size(), last};
    const std::uint64_t stop = last ? dataEnd : batch.start + threads_ * kBytesPerThread;
    const std::uint64_t most = threads_ * kChunksPerThread;
    const auto count = static_cast<std::size_t>(
        last ? std::clamp<std::uint64_t>((stop - batch.start) / kLeastChunkBytes, 1, most) : most);
    std::vector<std::uint64_t> cuts(count + 1);
    for (std::size_t k = 0; k < count; ++k) {
        cuts[k] = batch.start + (stop - batch.start) / count * k;
    }
    cuts[count] = stop;

    if (carrier_) {
        carrier_->MoveTo(window);
    } else {
        carrier_ = std::make_unique<LazyParser>(window, 0);
    }
    WriteJob& job = nextJob_;
    job.symbols.clear();
    job.knownLength = dataEnd;
    const std::uint64_t from = handedOn_;
    carrier_ = ParseInChunks(
        std::move(carrier_), window, cuts,
        [&](const DeflateSymbol* symbols, std::size_t size) {
            job.symbols.insert(job.symbols.end(), symbols, symbols + size);
            for (std::size_t i = 0; i < size; ++i) {
                handedOn_ += SymbolSpan(symbols[i]);
            }
        },
        threads_, &pool_);
    job.bytes.assign(batch.bytes.begin() + static_cast<std::ptrdiff_t>(from - batch.origin),
                     batch.bytes.begin() + static_cast<std::ptrdiff_t>(handedOn_ - batch.origin));
    writing_.Join();
    StartWriting();
}

} // namespace vornalis
