#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornalis {

// One symbol of a deflate stream: a literal byte (distance 0) or a match of
// length 3 to 258 at distance 1 to 32768, packed as distance << 8 | code,
// the code being the literal or the length less 3.
using DeflateSymbol = std::uint32_t;

inline unsigned SymbolDistance(DeflateSymbol symbol) {
    return symbol >> 8;
}
inline unsigned SymbolCode(DeflateSymbol symbol) {
    return symbol & 0xFF;
}
// How many input bytes the symbol stands for.
inline unsigned SymbolSpan(DeflateSymbol symbol) {
    return SymbolDistance(symbol) != 0 ? SymbolCode(symbol) + 3 : 1;
}

// Bytes of the stream held in memory: bytes[0, size) are the stream's bytes
// from position origin on. atEnd tells that the stream ends with them.
struct StreamWindow {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t origin = 0;
    std::size_t size = 0;
    bool atEnd = false;
};

// Where a parse has just ended a match: from there on any two parses that did
// so agree. symbolCount is how many symbols the parse had made up to there.
struct MatchEnd {
    std::uint64_t position = 0;
    std::size_t symbolCount = 0;
};

// The lazy-matching parse of zlib's level 7 (good 8, lazy 32, nice 128, chain
// 256, 32 KiB window, 15-bit hash over three bytes, 3-byte matches further
// than 4096 dropped). Every position goes into the hash chains, those inside
// matches too, so the chains at a position depend only on the 32 KiB before
// it: a parse may start anywhere, primed with those bytes, and its symbols
// equal those of the parse from the stream's start from the first position
// where both have just ended a match.
class LazyParser {
public:
    // A parse starting at stream position start, which the window holds with
    // the 32 KiB before it (or from the stream's start).
    LazyParser(const StreamWindow& window, std::uint64_t start);

    // Starts over as a parse from start, keeping the memory it holds.
    void Restart(const StreamWindow& window, std::uint64_t start);

    // Carries the parse over to another window holding its position with
    // the 32 KiB before it.
    void MoveTo(const StreamWindow& window);

    // Parses on until the position reaches stop, recording where matches end
    // when asked. Unless the window reaches the stream's end, it must hold
    // 520 bytes past stop.
    void ParseUntil(std::uint64_t stop, bool recordMatchEnds);

    // Parses on until it ends a match where the other parse, which started at
    // otherStart and ended matches at otherEnds, did too, or its position
    // reaches stop. Returns the meeting point, or nothing.
    bool ParseUntilMeeting(std::uint64_t otherStart, const std::vector<MatchEnd>& otherEnds,
                           std::uint64_t stop, MatchEnd& meeting);

    // At the stream's end: the literal still held back, if any.
    void Finish();

    std::uint64_t Position() const { return window_.origin + pos_; }
    // True when the parse has just started or just ended a match.
    bool AtMatchEnd() const { return !matchAvailable_; }

    std::vector<DeflateSymbol> symbols;
    std::vector<MatchEnd> matchEnds;

private:
    // A chain entry: a position less base_, 0 standing for none.
    using Entry = std::uint16_t;

    template <class AtMatchEndFunction> void Parse(std::size_t stop, AtMatchEndFunction&& atMatchEnd);
    Entry Insert(std::size_t position);
    void Slide();
    unsigned LongestMatch(std::size_t position, Entry candidate, unsigned heldLength, std::size_t lookahead);

    StreamWindow window_;
    // The next four entries along a position's chain, as they were when the
    // position went in. They stay right as far as a walk may go: an entry's
    // own link is set when it goes in, and only slides change it until a
    // position a window later takes its place, by which time it lies beyond
    // a match's reach.
    struct Link {
        Entry entries[4] = {};
    };

    std::vector<Entry> head_;
    std::vector<Link> links_;
    // The window position that entries count from; before the window's start
    // once the parse has moved on to a later window.
    std::ptrdiff_t base_ = 0;
    std::size_t pos_ = 0;
    bool matchAvailable_ = false;
    unsigned matchLength_ = 2;
    std::size_t matchStart_ = 0;
};

} // namespace vornalis
