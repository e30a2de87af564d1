#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {

// Something a run met that it went on from, joining exactly what it would
// have joined without a word: the front end decides whether and how to tell
// it. Pages are named as the booklet shows them (BookletPageText), so that a
// front end can quote the names as its output needs.
struct RunWarning {
    enum class Kind {
        // The decoder mended pages[0] (data cut short or damaged, filled in);
        // detail is its first message and how many it gave.
        damagedPage,
        // pages[1], a colour page, joined in pages[0]'s grey levels or palette:
        // the spread keeps the left page's format.
        reducedColour,
        // The spread, width x height in a raster of bytes, covers more than
        // twice the area of its pages, pages[0] and pages[1], whose sizes differ.
        oversizedSpread,
    };

    Kind kind = Kind::damagedPage;
    std::size_t spreadIndex = 0;
    std::vector<std::string> pages;
    std::string detail;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t bytes = 0;
};

} // namespace vornalis
