/*
 * Turns a parse's symbols into raw deflate bytes, choosing each block's form as zlib would. Add
 * copies the stream bytes the symbols cover and passes each symbol to TakeSymbol, which follows
 * zlib's window slides, counts literal/length and distance codes, and marks the block full at
 * 16,383 symbols. A full block is written only when the next symbol arrives or in Finish.
 * FlushBlock builds codes for the literal, distance and code-length alphabets with CodeBuilder,
 * compares the stored, fixed and dynamic sizes, writes the smallest, and resets the counts.
 * WriteBits packs the bits LSB first, and the code tables are built once on first use.
 */
#include "codecs/png/DeflateBlocks.h"

#include <algorithm>
#include <cstring>

namespace vornalis {

namespace {

// Symbols per block. A block that reaches this count stays open as full until the next symbol or
// Finish decides how it is written.
constexpr std::size_t kBlockSymbols = 16383;
constexpr std::uint64_t kWindowSize = 32768;
// zlib slides its 64 KiB window by half once the position passes this far
// into it with too little lookahead left.
constexpr std::uint64_t kMinLookahead = 258 + 3 + 1;
// 65536 - 262 = 65274 bytes past the window's start.
constexpr std::uint64_t kSlidePoint = 2 * kWindowSize - kMinLookahead;
constexpr unsigned kEndOfBlock = 256;
constexpr int kLiteralCodes = 286;
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = 19;
constexpr int kMaxBits = 15;
constexpr int kMaxLengthBits = 7;
// 573 slots hold 286 leaves plus their internal nodes. The heap fills from index 1 upward, and
// sorted nodes fill from the end downward.
constexpr int kHeapSize = 2 * kLiteralCodes + 1;

// Indexed by length code minus 257. The last entry is 0 because length 258 has a code of its own.
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthExtra[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Example: code 0b110 with length 3 gives 0, then 0b1, then 0b011.
unsigned ReverseBits(unsigned code, int length) {
    unsigned reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

// Canonical codes, bit-reversed for LSB-first output, for the lengths of
// codes 0..maxCode.
void AssignCodes(const std::uint16_t* lengths, int maxCode, const std::uint16_t* lengthCounts,
                 std::uint16_t* codes) {
    std::uint16_t next[kMaxBits + 1] = {};
    unsigned code = 0;
    // next[bits] is the first code of each length. For the fixed literal counts (24 of length 7,
    // 152 of length 8, 112 of length 9), next[7]=0, next[8]=(0+24)<<1=48 and
    // next[9]=(48+152)<<1=400. lengthCounts[0] must be 0.
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        code = (code + lengthCounts[bits - 1]) << 1;
        next[bits] = static_cast<std::uint16_t>(code);
    }
    for (int n = 0; n <= maxCode; ++n) {
        if (lengths[n] != 0) {
            // The post-increment gives codes of equal length in symbol order.
            codes[n] = static_cast<std::uint16_t>(ReverseBits(next[lengths[n]]++, lengths[n]));
        }
    }
}

// lengthCode maps a match length minus 3 to its code index 0..28. distanceCode maps a distance
// minus 1 directly when below 256, and as (d>>7)+256 above that. It also holds the fixed codes.
struct StaticTables {
    std::uint8_t lengthCode[256] = {};
    std::uint8_t baseLength[29] = {};
    std::uint8_t distanceCode[512] = {};
    std::uint16_t baseDistance[30] = {};
    std::uint16_t literalLengths[288] = {};
    std::uint16_t literalCodes[288] = {};
    std::uint16_t distanceLengths[30] = {};
    std::uint16_t distanceCodes[30] = {};

    StaticTables() {
        unsigned length = 0;
        // Codes 0..27 cover 8·1+4·2+4·4+4·8+4·16+4·32 = 256 lengths, so lengthCode[0..255] is
        // filled before entry 255 is overwritten.
        for (int code = 0; code < 28; ++code) {
            baseLength[code] = static_cast<std::uint8_t>(length);
            for (unsigned n = 0; n < (1u << kLengthExtra[code]); ++n) {
                lengthCode[length++] = static_cast<std::uint8_t>(code);
            }
        }
        // Length 258 has a code of its own rather than 284 with all extra bits set.
        lengthCode[255] = 28;
        baseLength[28] = 255;
        unsigned distance = 0;
        int code = 0;
        for (; code < 16; ++code) {
            baseDistance[code] = static_cast<std::uint16_t>(distance);
            for (unsigned n = 0; n < (1u << kDistanceExtra[code]); ++n) {
                distanceCode[distance++] = static_cast<std::uint8_t>(code);
            }
        }
        // The first 16 codes cover distances 0..255, so distance is now 256>>7 = 2. Example:
        // distance-1 = 300 gives 300>>7 = 2, and distanceCode[258] = code 16 with base 2<<7 = 256.
        distance >>= 7;
        for (; code < kDistanceCodes; ++code) {
            baseDistance[code] = static_cast<std::uint16_t>(distance << 7);
            for (unsigned n = 0; n < (1u << (kDistanceExtra[code] - 7)); ++n) {
                distanceCode[256 + distance++] = static_cast<std::uint8_t>(code);
            }
        }
        std::uint16_t counts[kMaxBits + 1] = {};
        for (int n = 0; n < 288; ++n) {
            // Deflate's fixed literal/length code lengths, whose counts feed AssignCodes.
            literalLengths[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
            ++counts[literalLengths[n]];
        }
        AssignCodes(literalLengths, 287, counts, literalCodes);
        for (int n = 0; n < kDistanceCodes; ++n) {
            distanceLengths[n] = 5;
            // The fixed distance codes are all 5 bits long, so each code is just its index
            // reversed.
            distanceCodes[n] = static_cast<std::uint16_t>(ReverseBits(static_cast<unsigned>(n), 5));
        }
    }

    // Takes the distance minus one, as the tables are built on it.
    unsigned DistanceCode(unsigned distanceLessOne) const {
        return distanceLessOne < 256 ? distanceCode[distanceLessOne]
                                     : distanceCode[256 + (distanceLessOne >> 7)];
    }
};

// The tables are built on the first call. A function-local static is initialized once, even when
// called from several threads.
const StaticTables& Tables() {
    static const StaticTables tables;
    return tables;
}

// What a code set's construction needs to know of its alphabet.
struct Alphabet {
    // The number of codes, the length limit, and the extra bits of codes from extraBase on. A null
    // fixedLengths leaves fixedBits untouched.
    int size;
    int maxLength;
    const std::uint8_t* extraBits; // for codes from extraBase on
    int extraBase;
    const std::uint16_t* fixedLengths; // nullptr when the alphabet has no fixed codes
};

// zlib's Huffman construction for one alphabet: its heap order (frequency,
// then depth), its forced second code, its rule for lengths past the limit.
// Adds the block's bits under these codes to dynamicBits, and under the fixed
// codes to fixedBits. Returns the largest code used.
class CodeBuilder {
public:
    // Leaves are heaped by frequency. Two of the least are popped and get a parent, which goes
    // back into the heap, until one root is left. Popped nodes are stored from heapMax_ downward,
    // root last.
    int Build(const std::uint16_t* counts, const Alphabet& alphabet, std::uint16_t* lengths,
              std::uint16_t* codes, std::int64_t& dynamicBits, std::int64_t& fixedBits) {
        alphabet_ = &alphabet;
        std::copy(counts, counts + alphabet.size, frequency_);
        int maxCode = -1;
        heapLength_ = 0;
        heapMax_ = kHeapSize;
        for (int n = 0; n < alphabet.size; ++n) {
            if (frequency_[n] != 0) {
                heap_[++heapLength_] = maxCode = n;
                depth_[n] = 0;
            } else {
                length_[n] = 0;
            }
        }
        // A code needs two leaves. Each forced node gets frequency 1, and the sums lose 1 bit and
        // its fixed length up front.
        while (heapLength_ < 2) {
            // Example: only code 5 used gives forced node 0, and maxCode stays 5. No code used
            // gives nodes 0 then 1, and maxCode becomes 1.
            const int node = heap_[++heapLength_] = maxCode < 2 ? ++maxCode : 0;
            frequency_[node] = 1;
            depth_[node] = 0;
            --dynamicBits;
            if (alphabet.fixedLengths != nullptr) {
                fixedBits -= alphabet.fixedLengths[node];
            }
        }
        for (int n = heapLength_ / 2; n >= 1; --n) {
            SiftDown(n);
        }
        // Internal nodes are numbered from the alphabet's size up, so n > maxCode marks them
        // later.
        int node = alphabet.size;
        do {
            const int least = heap_[1];
            heap_[1] = heap_[heapLength_--];
            SiftDown(1);
            const int next = heap_[1];
            heap_[--heapMax_] = least;
            heap_[--heapMax_] = next;
            frequency_[node] = static_cast<std::uint16_t>(frequency_[least] + frequency_[next]);
            depth_[node] = static_cast<std::uint8_t>(std::max(depth_[least], depth_[next]) + 1);
            parent_[least] = parent_[next] = static_cast<std::uint16_t>(node);
            heap_[1] = node++;
            SiftDown(1);
        } while (heapLength_ >= 2);
        heap_[--heapMax_] = heap_[1];
        AssignLengths(maxCode, dynamicBits, fixedBits);
        for (int n = 0; n <= maxCode; ++n) {
            lengths[n] = length_[n];
        }
        AssignCodes(lengths, maxCode, lengthCounts_, codes);
        return maxCode;
    }

private:
    // Ties in frequency go to the shallower node, and equal depth counts as smaller. This order
    // decides the lengths.
    bool Smaller(int n, int m) const {
        return frequency_[n] < frequency_[m] || (frequency_[n] == frequency_[m] && depth_[n] <= depth_[m]);
    }

    void SiftDown(int k) {
        const int v = heap_[k];
        int j = k << 1;
        while (j <= heapLength_) {
            if (j < heapLength_ && Smaller(heap_[j + 1], heap_[j])) {
                ++j;
            }
            if (Smaller(v, heap_[j])) {
                break;
            }
            heap_[k] = heap_[j];
            k = j;
            j <<= 1;
        }
        heap_[k] = v;
    }

    // From the root outward, each parent precedes its children, so a node's length is its parent's
    // plus one. Only leaves add frequency × (length + extra bits) to the size sums.
    void AssignLengths(int maxCode, std::int64_t& dynamicBits, std::int64_t& fixedBits) {
        const Alphabet& alphabet = *alphabet_;
        std::fill(std::begin(lengthCounts_), std::end(lengthCounts_), 0);
        length_[heap_[heapMax_]] = 0;
        int overflow = 0;
        int h = heapMax_ + 1;
        for (; h < kHeapSize; ++h) {
            const int n = heap_[h];
            int bits = length_[parent_[n]] + 1;
            if (bits > alphabet.maxLength) {
                bits = alphabet.maxLength;
                ++overflow;
            }
            length_[n] = static_cast<std::uint16_t>(bits);
            if (n > maxCode) {
                continue;
            }
            ++lengthCounts_[bits];
            const int extra = n >= alphabet.extraBase ? alphabet.extraBits[n - alphabet.extraBase] : 0;
            dynamicBits += std::int64_t{frequency_[n]} * (bits + extra);
            if (alphabet.fixedLengths != nullptr) {
                fixedBits += std::int64_t{frequency_[n]} * (alphabet.fixedLengths[n] + extra);
            }
        }
        if (overflow == 0) {
            return;
        }
        // Each pass moves a leaf from the deepest length below the limit one level down beside a
        // new sibling. This takes one code off the limit's count and settles two overflowed
        // leaves.
        do {
            int bits = alphabet.maxLength - 1;
            while (lengthCounts_[bits] == 0) {
                --bits;
            }
            --lengthCounts_[bits];
            lengthCounts_[bits + 1] = static_cast<std::uint16_t>(lengthCounts_[bits + 1] + 2);
            --lengthCounts_[alphabet.maxLength];
            overflow -= 2;
        } while (overflow > 0);
        // Walking back from the end visits the least frequent leaves first, so they get the
        // longest lengths. dynamicBits is corrected by the change times the frequency.
        for (int bits = alphabet.maxLength; bits != 0; --bits) {
            int n = lengthCounts_[bits];
            while (n != 0) {
                const int m = heap_[--h];
                if (m > maxCode) {
                    continue;
                }
                if (length_[m] != bits) {
                    dynamicBits += (std::int64_t{bits} - length_[m]) * frequency_[m];
                    length_[m] = static_cast<std::uint16_t>(bits);
                }
                --n;
            }
        }
    }

    const Alphabet* alphabet_ = nullptr;
    std::uint16_t frequency_[kHeapSize] = {};
    std::uint16_t parent_[kHeapSize] = {};
    std::uint16_t length_[kHeapSize] = {};
    std::uint8_t depth_[kHeapSize] = {};
    int heap_[kHeapSize] = {};
    int heapLength_ = 0;
    int heapMax_ = 0;
    std::uint16_t lengthCounts_[kMaxBits + 1] = {};
};

// zlib's run-length scan of a code length list (with 16, 17, 18 for runs),
// calling emit(symbol, extraValue, extraBits) for each code length code.
template <class Emit> void ScanLengths(const std::uint16_t* lengths, int maxCode, Emit&& emit) {
    // 16 repeats the previous length 3 to 6 times, 17 repeats zeros 3 to 10 times, and 18 repeats
    // zeros 11 to 138 times. Example: five 5s after another length give emit(5) and then emit(16,
    // 1, 2).
    int previous = -1;
    int next = lengths[0];
    int count = 0;
    int maxCount = next == 0 ? 138 : 7;
    int minCount = next == 0 ? 3 : 4;
    for (int n = 0; n <= maxCode; ++n) {
        const int current = next;
        // -1 after the last code ends the final run.
        next = n < maxCode ? lengths[n + 1] : -1;
        if (++count < maxCount && current == next) {
            continue;
        }
        if (count < minCount) {
            for (; count > 0; --count) {
                emit(current, 0, 0);
            }
        } else if (current != 0) {
            if (current != previous) {
                emit(current, 0, 0);
                --count;
            }
            emit(16, count - 3, 2);
        } else if (count <= 10) {
            emit(17, count - 3, 3);
        } else {
            emit(18, count - 11, 7);
        }
        count = 0;
        previous = current;
        // After a run cut at its cap, the same value continues with 16 alone (3 to 6). A new
        // nonzero value needs 4 so that one literal length plus 16 pays off.
        if (next == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (current == next) {
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

} // namespace

// bytes must start at position_ and cover every symbol's span. They are kept until the open block
// is flushed.
void DeflateBlockWriter::Add(const DeflateSymbol* symbols, std::size_t count, const std::uint8_t* bytes,
                             std::uint64_t knownLength) {
    std::size_t byteCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        byteCount += SymbolSpan(symbols[i]);
    }
    blockBytes_.insert(blockBytes_.end(), bytes, bytes + byteCount);
    for (std::size_t i = 0; i < count; ++i) {
        TakeSymbol(symbols[i], knownLength);
    }
    // Keep only the bytes of the open block.
    const auto stale = static_cast<std::size_t>(blockStart_ - blockBytesOrigin_);
    blockBytes_.erase(blockBytes_.begin(), blockBytes_.begin() + static_cast<std::ptrdiff_t>(stale));
    blockBytesOrigin_ += stale;
}

// zlib's loop visits the start of every symbol and the position after it; on
// a visit with too little lookahead past the slide point, its window moves on
// by half.
void DeflateBlockWriter::PassLoopTop(std::uint64_t position, std::uint64_t knownLength) {
    // TakeSymbol visits a symbol's end and the next symbol's start. A literal's two visits
    // coincide, so earlier or equal positions are skipped.
    if (anyLoopTop_ && position <= lastLoopTop_) {
        return;
    }
    anyLoopTop_ = true;
    lastLoopTop_ = position;
    // Example: windowStart 0 and knownLength 100000 give a threshold of max(65274, 65536-261 =
    // 65275) = 65275. With knownLength 40000 the threshold is 65274.
    const std::uint64_t filled = std::min(windowStart_ + 2 * kWindowSize, knownLength);
    const std::uint64_t firstShortLookahead = filled > kMinLookahead - 1 ? filled - (kMinLookahead - 1) : 0;
    const std::uint64_t threshold = std::max(windowStart_ + kSlidePoint, firstShortLookahead);
    if (position >= threshold) {
        windowStart_ += kWindowSize;
    }
}

void DeflateBlockWriter::TakeSymbol(DeflateSymbol symbol, std::uint64_t knownLength) {
    // Flushing a full block only when another symbol comes lets Finish make a block that ends with
    // the last literal the final block.
    if (blockFull_) {
        FlushBlock(false, fullBlockStorable_);
    }
    PassLoopTop(position_, knownLength);
    PassLoopTop(position_ + 1, knownLength);
    const StaticTables& tables = Tables();
    const unsigned distance = SymbolDistance(symbol);
    if (distance == 0) {
        ++literalCounts_[SymbolCode(symbol)];
    } else {
        // Match codes index literalCounts_ at length code + 257, past the literals and the
        // end-of-block code.
        ++literalCounts_[tables.lengthCode[SymbolCode(symbol)] + 257];
        ++distanceCounts_[tables.DistanceCode(distance - 1)];
    }
    block_.push_back(symbol);
    position_ += SymbolSpan(symbol);
    if (block_.size() == kBlockSymbols) {
        blockFull_ = true;
        // Storability is fixed here, because the window may slide before the block is written.
        fullBlockStorable_ = blockStart_ >= windowStart_;
    }
}

void DeflateBlockWriter::Finish(std::uint64_t streamLength) {
    const bool endsWithHeldLiteral =
        !block_.empty() && SymbolDistance(block_.back()) == 0 && position_ == streamLength;
    if (blockFull_ && !endsWithHeldLiteral) {
        FlushBlock(false, fullBlockStorable_);
    }
    // The final visit at the stream's end may slide the window, which decides whether the last
    // block can be stored.
    PassLoopTop(streamLength, streamLength);
    FlushBlock(true, blockStart_ >= windowStart_);
    AlignToByte();
}

void DeflateBlockWriter::FlushBlock(bool last, bool storable) {
    const StaticTables& tables = Tables();
    static constexpr Alphabet kLiterals{kLiteralCodes, kMaxBits, kLengthExtra, 257, nullptr};
    static constexpr Alphabet kDistances{kDistanceCodes, kMaxBits, kDistanceExtra, 0, nullptr};
    static constexpr Alphabet kLengthCodeSet{kLengthCodes, kMaxLengthBits, kCodeLengthExtra, 0, nullptr};
    Alphabet literals = kLiterals;
    literals.fixedLengths = tables.literalLengths;
    Alphabet distances = kDistances;
    distances.fixedLengths = tables.distanceLengths;

    // Every block sends one end-of-block code.
    literalCounts_[kEndOfBlock] = 1;
    std::uint16_t literalLengths[kLiteralCodes + 1] = {};
    std::uint16_t literalCodes[kLiteralCodes + 1] = {};
    std::uint16_t distanceLengths[kDistanceCodes + 1] = {};
    std::uint16_t distanceCodes[kDistanceCodes + 1] = {};
    std::uint16_t lengthLengths[kLengthCodes] = {};
    std::uint16_t lengthCodes[kLengthCodes] = {};
    std::int64_t dynamicBits = 0;
    std::int64_t fixedBits = 0;
    CodeBuilder builder;
    const int literalMax =
        builder.Build(literalCounts_.data(), literals, literalLengths, literalCodes, dynamicBits, fixedBits);
    const int distanceMax = builder.Build(distanceCounts_.data(), distances, distanceLengths, distanceCodes,
                                          dynamicBits, fixedBits);
    std::uint16_t lengthCounts[kLengthCodes] = {};
    const auto count = [&](int symbol, int, int) { ++lengthCounts[symbol]; };
    ScanLengths(literalLengths, literalMax, count);
    ScanLengths(distanceLengths, distanceMax, count);
    // The code-length alphabet has no fixed codes. Its extra bits for 16, 17 and 18 add the length
    // lists' cost to dynamicBits.
    builder.Build(lengthCounts, kLengthCodeSet, lengthLengths, lengthCodes, dynamicBits, fixedBits);
    // Trims zero lengths from the end of the sending order, keeping at least 4 as HCLEN requires.
    int lastLengthIndex = kLengthCodes - 1;
    while (lastLengthIndex >= 3 && lengthLengths[kCodeLengthOrder[lastLengthIndex]] == 0) {
        --lastLengthIndex;
    }
    // 3 bits for each code-length length, plus 5 bits for HLIT, 5 for HDIST and 4 for HCLEN.
    dynamicBits += 3 * (lastLengthIndex + 1) + 5 + 5 + 4;

    // Adds the 3 header bits and rounds up to bytes. Example: 1000 bits gives (1003+7)>>3 = 126.
    auto dynamicBytes = static_cast<std::uint64_t>(dynamicBits + 3 + 7) >> 3;
    const auto fixedBytes = static_cast<std::uint64_t>(fixedBits + 3 + 7) >> 3;
    if (fixedBytes <= dynamicBytes) {
        dynamicBytes = fixedBytes;
    }
    const std::uint64_t storedLength = position_ - blockStart_;
    // A stored block costs its bytes plus 4 bytes of LEN and NLEN. A tie goes to storing.
    if (storable && storedLength + 4 <= dynamicBytes) {
        WriteStored(last);
    } else if (fixedBytes == dynamicBytes) {
        // The header holds BFINAL in bit 0 and BTYPE in bits 1 and 2. Fixed is type 1, so 2|last.
        WriteBits(2u | (last ? 1 : 0), 3);
        WriteCompressed(tables.literalLengths, tables.literalCodes, tables.distanceLengths,
                        tables.distanceCodes);
    } else {
        WriteBits(4u | (last ? 1 : 0), 3);
        // HLIT, HDIST and HCLEN are sent as counts less 257, 1 and 4.
        WriteBits(static_cast<std::uint32_t>(literalMax + 1 - 257), 5);
        WriteBits(static_cast<std::uint32_t>(distanceMax + 1 - 1), 5);
        WriteBits(static_cast<std::uint32_t>(lastLengthIndex + 1 - 4), 4);
        for (int rank = 0; rank <= lastLengthIndex; ++rank) {
            WriteBits(lengthLengths[kCodeLengthOrder[rank]], 3);
        }
        const auto send = [&](int symbol, int extra, int extraBits) {
            WriteBits(lengthCodes[symbol], lengthLengths[symbol]);
            if (extraBits != 0) {
                WriteBits(static_cast<std::uint32_t>(extra), static_cast<unsigned>(extraBits));
            }
        };
        ScanLengths(literalLengths, literalMax, send);
        ScanLengths(distanceLengths, distanceMax, send);
        WriteCompressed(literalLengths, literalCodes, distanceLengths, distanceCodes);
    }
    literalCounts_.fill(0);
    distanceCounts_.fill(0);
    block_.clear();
    blockStart_ = position_;
    blockFull_ = false;
}

// Type 0 header, padding to a byte, then LEN and NLEN little-endian before the block's raw bytes.
void DeflateBlockWriter::WriteStored(bool last) {
    WriteBits(last ? 1 : 0, 3);
    AlignToByte();
    const auto length = static_cast<std::uint16_t>(position_ - blockStart_);
    const std::uint8_t header[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(~length),
                                    static_cast<std::uint8_t>(~length >> 8)};
    output.insert(output.end(), header, header + 4);
    const auto from = blockBytes_.begin() + static_cast<std::ptrdiff_t>(blockStart_ - blockBytesOrigin_);
    output.insert(output.end(), from, from + length);
}

void DeflateBlockWriter::WriteCompressed(const std::uint16_t* literalLengths,
                                         const std::uint16_t* literalCodes,
                                         const std::uint16_t* distanceLengths,
                                         const std::uint16_t* distanceCodes) {
    const StaticTables& tables = Tables();
    for (const DeflateSymbol symbol : block_) {
        const unsigned code = SymbolCode(symbol);
        const unsigned distance = SymbolDistance(symbol);
        if (distance == 0) {
            WriteBits(literalCodes[code], literalLengths[code]);
            continue;
        }
        const unsigned lengthCode = tables.lengthCode[code];
        WriteBits(literalCodes[lengthCode + 257], literalLengths[lengthCode + 257]);
        if (kLengthExtra[lengthCode] != 0) {
            // A match symbol's code is its length minus 3, so its extra bits are that value less
            // the code's base.
            WriteBits(code - tables.baseLength[lengthCode], kLengthExtra[lengthCode]);
        }
        const unsigned distanceCode = tables.DistanceCode(distance - 1);
        WriteBits(distanceCodes[distanceCode], distanceLengths[distanceCode]);
        if (kDistanceExtra[distanceCode] != 0) {
            WriteBits(distance - 1 - tables.baseDistance[distanceCode], kDistanceExtra[distanceCode]);
        }
    }
    WriteBits(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
}

void DeflateBlockWriter::WriteBits(std::uint32_t value, unsigned count) {
    // value must fit in count bits, because later bits are ORed in above it. At most 31+16 bits
    // are held, so 64 bits suffice.
    bitBuffer_ |= std::uint64_t{value} << bitCount_;
    bitCount_ += count;
    if (bitCount_ >= 32) {
        const std::uint8_t word[4] = {
            static_cast<std::uint8_t>(bitBuffer_), static_cast<std::uint8_t>(bitBuffer_ >> 8),
            static_cast<std::uint8_t>(bitBuffer_ >> 16), static_cast<std::uint8_t>(bitBuffer_ >> 24)};
        output.insert(output.end(), word, word + 4);
        bitBuffer_ >>= 32;
        bitCount_ -= 32;
    }
}

void DeflateBlockWriter::AlignToByte() {
    // The bits above bitCount_ are zero, so the last byte is padded with zero bits.
    while (bitCount_ > 0) {
        output.push_back(static_cast<std::uint8_t>(bitBuffer_));
        bitBuffer_ >>= 8;
        bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
    }
    bitBuffer_ = 0;
}

} // namespace vornalis
