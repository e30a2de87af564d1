#pragma once

#include "codecs/png/LazyParse.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vornalis {

// Takes the true symbols of a parse in stream order.
using SymbolOutput = std::function<void(const DeflateSymbol* symbols, std::size_t count)>;

// Parsers kept from one chunked parse for the next, so that their tables and
// symbol buffers are not taken and faulted in anew for every chunk.
class ParserPool {
public:
    // A kept parser, or none.
    std::unique_ptr<LazyParser> Take();
    void Give(std::unique_ptr<LazyParser> parser);

private:
    std::vector<std::unique_ptr<LazyParser>> spare_;
};

// Parses the window's bytes from the carrier's position up to cuts.back(), in
// parallel chunks: the carrier parses up to cuts[1], and a parse of its own
// from each cuts[k] up to cuts[k + 1]. Each parse then carries on into the
// next chunk until the two meet, and where they do not, the earlier parse
// carries on through the whole chunk. Hands the symbols of the joined parse
// to output, and returns the parse that is at the end (finished when the
// window reaches the stream's end). cuts[0] is the carrier's position or
// before it, and each cut at least 32 KiB after the window's origin (or the
// window starts the stream). The chunks are shared out among `threads`
// threads as each becomes free (a thread for each chunk when 0); the parsers
// come from the pool, when given, and go back to it.
std::unique_ptr<LazyParser> ParseInChunks(std::unique_ptr<LazyParser> carrier, const StreamWindow& window,
                                          const std::vector<std::uint64_t>& cuts, const SymbolOutput& output,
                                          unsigned threads = 0, ParserPool* pool = nullptr);

} // namespace vornalis
