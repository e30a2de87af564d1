#include "codecs/png/LazyParse.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vornalis {

namespace {

constexpr std::size_t kWindowSize = 32768;
constexpr std::size_t kWindowMask = kWindowSize - 1;
constexpr unsigned kHashBits = 15;
constexpr unsigned kHashMask = (1u << kHashBits) - 1;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
// The lookahead zlib keeps, and so the farthest a match may reach back.
constexpr std::size_t kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr std::size_t kMaxDistance = kWindowSize - kMinLookahead;
constexpr unsigned kGoodLength = 8;
constexpr unsigned kMaxLazy = 32;
constexpr unsigned kNiceLength = 128;
constexpr unsigned kMaxChain = 256;
constexpr std::size_t kTooFar = 4096;
// Entries are 16 bits wide and count from a base that moves on by a window's
// size once the position is this far past it. The entries that the move
// clears are then further back than any match may reach, and those made
// before the next move (up to a match's length past the position) still fit.
constexpr auto kSlidePoint = static_cast<std::ptrdiff_t>(kWindowSize + kMaxDistance);

unsigned HashOf(const std::uint8_t* bytes) {
    return ((unsigned{bytes[0]} << 10) ^ (unsigned{bytes[1]} << 5) ^ bytes[2]) & kHashMask;
}

// How many leading bytes of a and b agree, at most limit.
unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
    unsigned length = 0;
    while (length + 8 <= limit) {
        std::uint64_t wordA = 0;
        std::uint64_t wordB = 0;
        std::memcpy(&wordA, a + length, 8);
        std::memcpy(&wordB, b + length, 8);
        if (wordA != wordB) {
            return length + static_cast<unsigned>(std::countr_zero(wordA ^ wordB)) / 8;
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length]) {
        ++length;
    }
    return length;
}

} // namespace

LazyParser::LazyParser(const StreamWindow& window, std::uint64_t start)
    : head_(std::size_t{1} << kHashBits), links_(kWindowSize) {
    Restart(window, start);
}

void LazyParser::Restart(const StreamWindow& window, std::uint64_t start) {
    window_ = window;
    std::fill(head_.begin(), head_.end(), 0);
    std::fill(links_.begin(), links_.end(), Link{});
    symbols.clear();
    matchEnds.clear();
    pos_ = static_cast<std::size_t>(start - window.origin);
    matchAvailable_ = false;
    matchLength_ = kMinMatch - 1;
    matchStart_ = 0;
    // The entry 0 of a window stands for no entry: it is the stream's first
    // byte, which zlib never matches, or lies too far back to match. The last
    // two bytes of a stream start no string.
    const std::size_t first = pos_ > kWindowSize ? pos_ - kWindowSize : 0;
    base_ = static_cast<std::ptrdiff_t>(first);
    const std::size_t end = std::min(pos_, window.size > kMinMatch - 1 ? window.size - (kMinMatch - 1) : 0);
    for (std::size_t p = first; p < end; ++p) {
        Insert(p);
    }
}

void LazyParser::MoveTo(const StreamWindow& window) {
    const auto shift = static_cast<std::size_t>(window.origin - window_.origin);
    pos_ -= shift;
    base_ -= static_cast<std::ptrdiff_t>(shift);
    matchStart_ = matchStart_ > shift ? matchStart_ - shift : 0;
    window_ = window;
}

LazyParser::Entry LazyParser::Insert(std::size_t position) {
    const unsigned hash = HashOf(window_.bytes + position);
    const Entry next = head_[hash];
    Link link;
    if (next != 0) {
        const Link& after = links_[(window_.origin + static_cast<std::uint64_t>(base_) + next) & kWindowMask];
        link = {{next, after.entries[0], after.entries[1], after.entries[2]}};
    }
    links_[(window_.origin + position) & kWindowMask] = link;
    head_[hash] = static_cast<Entry>(static_cast<std::ptrdiff_t>(position) - base_);
    return next;
}

void LazyParser::Slide() {
    const auto slide = [](Entry& entry) {
        entry = static_cast<Entry>(entry > kWindowSize ? entry - kWindowSize : 0);
    };
    std::for_each(head_.begin(), head_.end(), slide);
    for (Link& link : links_) {
        std::for_each(std::begin(link.entries), std::end(link.entries), slide);
    }
    base_ += static_cast<std::ptrdiff_t>(kWindowSize);
}

// The longest match for the bytes at position along the hash chain from
// candidate, if longer than the match held back (else that one's length);
// zlib's chain walk, so that among matches of one length the nearest wins.
unsigned LazyParser::LongestMatch(std::size_t position, Entry candidate, unsigned heldLength,
                                  std::size_t lookahead) {
    const unsigned maxLength = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, lookahead));
    if (heldLength >= maxLength) {
        return maxLength;
    }
    unsigned chain = heldLength >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    const unsigned nice = std::min(kNiceLength, maxLength);
    const auto farthest = static_cast<std::ptrdiff_t>(position > kMaxDistance ? position - kMaxDistance : 0);
    const auto limit = static_cast<Entry>(std::max<std::ptrdiff_t>(farthest - base_, 0));
    const std::uint8_t* const bytes = window_.bytes;
    const std::ptrdiff_t base = base_;
    const Link* const links = links_.data();
    const auto baseMask =
        static_cast<unsigned>((window_.origin + static_cast<std::uint64_t>(base)) & kWindowMask);
    const std::uint8_t* const scan = bytes + position;
    std::uint16_t scanStart = 0;
    std::memcpy(&scanStart, scan, 2);
    unsigned best = heldLength;
    std::uint16_t scanEnd = 0;
    std::memcpy(&scanEnd, scan + best - 1, 2);
    std::size_t bestStart = matchStart_;
    // Takes the candidate if it is longer than best; true when it is long
    // enough to end the walk.
    const auto tryCandidate = [&](Entry at) {
        const std::uint8_t* const match = bytes + (base + at);
        std::uint16_t matchEnd = 0;
        std::uint16_t matchStart = 0;
        std::memcpy(&matchEnd, match + best - 1, 2);
        std::memcpy(&matchStart, match, 2);
        if (matchEnd != scanEnd || matchStart != scanStart) {
            return false;
        }
        const unsigned length = CommonLength(scan, match, maxLength);
        if (length <= best) {
            return false;
        }
        bestStart = static_cast<std::size_t>(base + at);
        best = length;
        if (length >= nice) {
            return true;
        }
        std::memcpy(&scanEnd, scan + best - 1, 2);
        return false;
    };
    const auto linkOf = [&](Entry at) -> const Link& { return links[(at + baseMask) & kWindowMask]; };
    // Four candidates a step: the link of the last of them is read while they
    // are tried, so the walk waits on memory once a step rather than once a
    // candidate. That read may lie past the walk's end, where it is not used.
    const auto walk = [&] {
        if (tryCandidate(candidate)) {
            return;
        }
        for (Link link = linkOf(candidate);;) {
            const Link ahead = linkOf(link.entries[3]);
            for (const Entry entry : link.entries) {
                if (entry <= limit || --chain == 0 || tryCandidate(entry)) {
                    return;
                }
            }
            link = ahead;
        }
    };
    walk();
    matchStart_ = bestStart;
    return best;
}

template <class AtMatchEndFunction>
void LazyParser::Parse(std::size_t stop, AtMatchEndFunction&& atMatchEnd) {
    const std::uint8_t* bytes = window_.bytes;
    const std::size_t size = window_.size;
    while (pos_ < stop) {
        if (static_cast<std::ptrdiff_t>(pos_) - base_ > kSlidePoint) {
            Slide();
        }
        const std::size_t lookahead = size - pos_;
        const Entry hashHead = lookahead >= kMinMatch ? Insert(pos_) : 0;
        const unsigned heldLength = matchLength_;
        const std::size_t heldStart = matchStart_;
        matchLength_ = kMinMatch - 1;
        if (hashHead != 0 && heldLength < kMaxLazy &&
            static_cast<std::ptrdiff_t>(pos_) - (base_ + hashHead) <=
                static_cast<std::ptrdiff_t>(kMaxDistance)) {
            matchLength_ = LongestMatch(pos_, hashHead, heldLength, lookahead);
            if (matchLength_ == kMinMatch && pos_ - matchStart_ > kTooFar) {
                matchLength_ = kMinMatch - 1;
            }
        }
        if (heldLength >= kMinMatch && matchLength_ <= heldLength) {
            const std::size_t matchBegin = pos_ - 1;
            symbols.push_back(
                static_cast<DeflateSymbol>((matchBegin - heldStart) << 8 | (heldLength - kMinMatch)));
            const std::size_t end = matchBegin + heldLength;
            const std::size_t lastInsert = std::min(end, size - (kMinMatch - 1));
            for (std::size_t p = pos_ + 1; p < lastInsert; ++p) {
                Insert(p);
            }
            pos_ = end;
            matchAvailable_ = false;
            matchLength_ = kMinMatch - 1;
            if (atMatchEnd()) {
                return;
            }
        } else if (matchAvailable_) {
            symbols.push_back(bytes[pos_ - 1]);
            ++pos_;
        } else {
            matchAvailable_ = true;
            ++pos_;
        }
    }
}

void LazyParser::ParseUntil(std::uint64_t stop, bool recordMatchEnds) {
    const auto until = static_cast<std::size_t>(stop - window_.origin);
    if (recordMatchEnds) {
        Parse(until, [this] {
            matchEnds.push_back({Position(), symbols.size()});
            return false;
        });
    } else {
        Parse(until, [] { return false; });
    }
}

bool LazyParser::ParseUntilMeeting(std::uint64_t otherStart, const std::vector<MatchEnd>& otherEnds,
                                   std::uint64_t stop, MatchEnd& meeting) {
    auto next = otherEnds.begin();
    const auto meets = [&](std::uint64_t position) {
        if (position == otherStart) {
            meeting = {position, 0};
            return true;
        }
        next = std::lower_bound(next, otherEnds.end(), position,
                                [](const MatchEnd& end, std::uint64_t p) { return end.position < p; });
        if (next != otherEnds.end() && next->position == position) {
            meeting = *next;
            return true;
        }
        return false;
    };
    if (AtMatchEnd() && meets(Position())) {
        return true;
    }
    bool met = false;
    Parse(static_cast<std::size_t>(stop - window_.origin), [&] {
        met = meets(Position());
        return met;
    });
    return met;
}

void LazyParser::Finish() {
    if (matchAvailable_) {
        symbols.push_back(window_.bytes[pos_ - 1]);
        matchAvailable_ = false;
    }
}

} // namespace vornalis
