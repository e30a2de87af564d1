#include "codecs/png/Level7Deflate.h"

#include "codecs/png/ChunkedParse.h"

#include <zlib.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace vornalis {

namespace {

constexpr std::uint64_t kHistoryBytes = 32768;
constexpr std::uint64_t kChunkBytes = std::uint64_t{1} << 20;
// The last stream's tail is cut into chunks no smaller than this.
constexpr std::uint64_t kLeastChunkBytes = std::uint64_t{1} << 16;
// Past a batch's end, for the parses that run over it and their lookahead.
constexpr std::uint64_t kBatchMargin = 1024;
constexpr std::uint8_t kHeader[2] = {0x78, 0xDA}; // deflate, 32 KiB window, level 7

} // namespace

Level7Deflater::Level7Deflater(unsigned threads, Output output)
    : threads_(std::max(1u, threads)), output_(std::move(output)) {
    buffer_.reserve(static_cast<std::size_t>(kHistoryBytes + threads_ * kChunkBytes + 2 * kBatchMargin));
}

Level7Deflater::~Level7Deflater() {
    if (writing_.joinable()) {
        writing_.join();
    }
}

std::uint64_t Level7Deflater::MemoryPerThread() {
    // A chunk's bytes, its symbols (four bytes each, at most one a byte), the
    // places where its matches end (at most one every three bytes, sixteen
    // bytes each) and its hash tables; the batch being written meanwhile (its
    // symbols and bytes) and the writer's copy of its bytes; half the
    // writer's block of at most 16,383 matches of 258 bytes.
    return kChunkBytes * (1 + 4 + 6 + 4 + 1 + 1) + (std::uint64_t{1} << 18) + (std::uint64_t{2} << 20);
}

void Level7Deflater::Add(const std::uint8_t* data, std::size_t size) {
    adler_ = adler32_z(adler_, data, size);
    while (size > 0) {
        const std::uint64_t batchEnd = batchStart_ + threads_ * kChunkBytes + kBatchMargin;
        const std::uint64_t room = batchEnd - (bufferOrigin_ + buffer_.size());
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(room, size));
        buffer_.insert(buffer_.end(), data, data + take);
        data += take;
        size -= take;
        if (bufferOrigin_ + buffer_.size() == batchEnd) {
            RunBatch(false);
        }
    }
}

void Level7Deflater::Finish() {
    RunBatch(true);
    FinishWriting();
    writer_.Finish(bufferOrigin_ + buffer_.size());
    const std::uint8_t check[4] = {static_cast<std::uint8_t>(adler_ >> 24),
                                   static_cast<std::uint8_t>(adler_ >> 16),
                                   static_cast<std::uint8_t>(adler_ >> 8), static_cast<std::uint8_t>(adler_)};
    writer_.output.insert(writer_.output.end(), check, check + 4);
    Emit();
}

void Level7Deflater::StartWriting(WriteJob job) {
    try {
        writing_ = std::thread([this, job = std::move(job)] {
            try {
                Write(job);
            } catch (...) {
                writeFailure_ = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        Write(job);
    }
}

void Level7Deflater::FinishWriting() {
    if (writing_.joinable()) {
        writing_.join();
    }
    if (writeFailure_) {
        std::rethrow_exception(std::exchange(writeFailure_, nullptr));
    }
}

void Level7Deflater::Write(const WriteJob& job) {
    writer_.Add(job.symbols.data(), job.symbols.size(), job.bytes.data(), job.knownLength);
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

void Level7Deflater::RunBatch(bool last) {
    const std::uint64_t dataEnd = bufferOrigin_ + buffer_.size();
    const StreamWindow window{buffer_.data(), bufferOrigin_, buffer_.size(), last};
    const std::uint64_t stop = last ? dataEnd : batchStart_ + threads_ * kChunkBytes;
    const std::size_t count = last ? static_cast<std::size_t>(std::clamp<std::uint64_t>(
                                         (stop - batchStart_) / kLeastChunkBytes, 1, threads_))
                                   : threads_;
    std::vector<std::uint64_t> cuts(count + 1);
    for (std::size_t k = 0; k < count; ++k) {
        cuts[k] = batchStart_ + (stop - batchStart_) / count * k;
    }
    cuts[count] = stop;

    if (carrier_) {
        carrier_->MoveTo(window);
    } else {
        carrier_ = std::make_unique<LazyParser>(window, 0);
    }
    WriteJob job;
    job.knownLength = dataEnd;
    const std::uint64_t from = handedOn_;
    carrier_ =
        ParseInChunks(std::move(carrier_), window, cuts, [&](const DeflateSymbol* symbols, std::size_t size) {
            job.symbols.insert(job.symbols.end(), symbols, symbols + size);
            for (std::size_t i = 0; i < size; ++i) {
                handedOn_ += SymbolSpan(symbols[i]);
            }
        });
    job.bytes.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(from - bufferOrigin_),
                     buffer_.begin() + static_cast<std::ptrdiff_t>(handedOn_ - bufferOrigin_));
    FinishWriting();
    StartWriting(std::move(job));

    if (!last) {
        batchStart_ = stop;
        const std::uint64_t keepFrom = stop - kHistoryBytes;
        buffer_.erase(buffer_.begin(),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(keepFrom - bufferOrigin_));
        bufferOrigin_ = keepFrom;
    }
}

} // namespace vornalis
