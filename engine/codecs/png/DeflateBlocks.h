#pragma once

#include "codecs/png/LazyParse.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornalis {

// Writes a parse's symbols as zlib writes them: a block every 16,383
// symbols from the stream's start, each stored, with the fixed codes or with
// codes of its own, whichever zlib's sizes choose, and zlib's Huffman codes and
// bit packing. Output collects the raw deflate bytes made so far.
class DeflateBlockWriter {
public:
    // Takes the next symbols of the parse. bytes holds the stream bytes they
    // stand for; knownLength is how long the stream is known to be at least
    // (its whole length once the last symbols come).
    void Add(const DeflateSymbol* symbols, std::size_t count, const std::uint8_t* bytes,
             std::uint64_t knownLength);

    // How far into the stream the symbols taken reach.
    std::uint64_t Position() const { return position_; }

    // Writes the last block, of a stream of that length.
    void Finish(std::uint64_t streamLength);

    std::vector<std::uint8_t> output;

private:
    void TakeSymbol(DeflateSymbol symbol, std::uint64_t knownLength);
    void PassLoopTop(std::uint64_t position, std::uint64_t knownLength);
    void FlushBlock(bool last, bool storable);
    void WriteBits(std::uint32_t value, unsigned count);
    void AlignToByte();
    void WriteStored(bool last);
    void WriteCompressed(const std::uint16_t* literalLengths, const std::uint16_t* literalCodes,
                         const std::uint16_t* distanceLengths, const std::uint16_t* distanceCodes);

    std::array<std::uint16_t, 286> literalCounts_{};
    std::array<std::uint16_t, 30> distanceCounts_{};
    std::vector<DeflateSymbol> block_;
    std::uint64_t blockStart_ = 0;
    std::uint64_t position_ = 0;
    // zlib's window: where its bytes start, which decides whether a block's
    // bytes are still at hand to be stored, and the last loop position seen.
    std::uint64_t windowStart_ = 0;
    std::uint64_t lastLoopTop_ = 0;
    bool anyLoopTop_ = false;
    // A block that reached its symbol count, flushed when the next symbol
    // comes: one that ends with the stream's last literal is the last block.
    bool blockFull_ = false;
    bool fullBlockStorable_ = false;
    // Bytes from blockBytesOrigin_ on, for stored blocks.
    std::vector<std::uint8_t> blockBytes_;
    std::uint64_t blockBytesOrigin_ = 0;
    std::uint64_t bitBuffer_ = 0;
    unsigned bitCount_ = 0;
};

} // namespace vornalis
