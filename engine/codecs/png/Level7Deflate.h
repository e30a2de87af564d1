#pragma once

#include "BackgroundTask.h"
#include "codecs/png/ChunkedParse.h"
#include "codecs/png/DeflateBlocks.h"
#include "codecs/png/LazyParse.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vornalis {

// A zlib stream byte for byte as zlib's deflate writes it at level 7 with a
// 32 KiB window and memory level 8, its parse spread over several threads:
// the bytes come in batches of a few chunks a thread; each chunk is parsed on
// its own, primed with the 32 KiB before it, and the parse of the chunk before
// carries on into it until the two meet where both have just ended a match;
// where they never meet (a long run of one byte value) the earlier parse
// carries on through the whole chunk. The symbols are then written in order.
// A batch is parsed while the next one comes in, and written while the next
// one is parsed.
class Level7Deflater {
public:
    using Output = std::function<void(const std::uint8_t*, std::size_t)>;

    // Parses on up to `threads` threads (at least one); output takes the
    // stream's bytes as they are made.
    Level7Deflater(unsigned threads, Output output);
    ~Level7Deflater();
    Level7Deflater(const Level7Deflater&) = delete;
    Level7Deflater& operator=(const Level7Deflater&) = delete;

    void Add(const std::uint8_t* data, std::size_t size);
    // Ends the stream: the last block and the Adler-32 check.
    void Finish();

    // The most memory a deflater holds for each of its threads (at least two):
    // its buffers and the parses' symbols.
    static std::uint64_t MemoryPerThread();

private:
    // A batch's symbols for the writer, with the stream bytes they stand for.
    struct WriteJob {
        std::vector<DeflateSymbol> symbols;
        std::vector<std::uint8_t> bytes;
        std::uint64_t knownLength = 0;
    };

    // Stream bytes from origin on, to be parsed from start on.
    struct Batch {
        std::vector<std::uint8_t> bytes;
        std::uint64_t origin = 0;
        std::uint64_t start = 0;
    };

    std::uint64_t BatchEnd() const;
    // Hands the full batch over to be parsed and starts the next one with the
    // 32 KiB of history it needs.
    void StartParsing();
    void ParseBatch(const Batch& batch, bool last);
    // The writer works through one batch on a thread of its own while the
    // next batch is parsed.
    void StartWriting();
    void Write();
    void Emit();

    unsigned threads_;
    Output output_;
    Batch filling_;
    Batch parsing_;
    std::unique_ptr<LazyParser> carrier_;
    ParserPool pool_;
    std::uint64_t handedOn_ = 0; // how far the symbols handed to the writer reach
    DeflateBlockWriter writer_;
    // The batch being gathered for the writer, and the one it works through;
    // their buffers serve batch after batch.
    WriteJob nextJob_;
    WriteJob job_;
    unsigned long adler_ = 1;
    bool headerWritten_ = false;
    // Last, so that they are waited for before what they work on goes: the
    // parser starts the writer, and both use the members above.
    BackgroundTask writing_;
    BackgroundTask parser_;
};

} // namespace vornalis
