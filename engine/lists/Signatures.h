#pragma once

#include "lists/Binding.h"
#include "lists/BookletPages.h"

#include <cstddef>

namespace vornalis {

// Where a spread lies in a book of nested groups of sheets (signatures): the
// booklet's pages are cut into consecutive groups of 4 x sheetsPerGroup
// pages, the last one perhaps smaller, and each group is paired as a
// saddle-stitched booklet of its own. Sheets are numbered on from one group to
// the next, so spread i is still the front or back of the booklet's sheet
// i div 2. A sheetsPerGroup of 0 makes the whole booklet one group.
struct SpreadPlace {
    PagePair pages;              // indices into the booklet's pages
    std::size_t group = 0;       // counted from 0
    std::size_t sheet = 0;       // within its group, 0 for the outermost
    std::size_t groupSheets = 0; // sheets in its group
};

// Pairs page i of a group of G pages with page G - 1 - i of that group, on the
// sides the binding gives. pageCount is a multiple of 4, spreadIndex below
// pageCount div 2.
SpreadPlace PlaceSpread(std::size_t pageCount, std::size_t sheetsPerGroup, std::size_t spreadIndex,
                        Binding binding);

} // namespace vornalis
