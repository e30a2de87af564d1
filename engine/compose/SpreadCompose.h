#pragma once

#include "lists/WidePages.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vornalis {

// Where a page shorter than the spread stands in it.
enum class PageAlign { Top, Centre, Bottom };

// Joins RightImage to the right of LeftImage with a gutter of Nodo pixels.
// LeftImage keeps its format and colour table and becomes the spread; added
// pixels take the fill colour (white, or black after a PNG page composited over
// black). A creep shift moves both pages that many pixels toward the fold,
// each within its own area: the columns at the fold are cut and as many
// columns of the fill colour come in at the outer edge. The shorter page
// stands at the top, or centred (half a pixel higher for an odd space) or at
// the bottom as `align` says, the fill above and below it. Raises EngineError
// when the spread would be too large or not positive, or the shift negative.
void ComposeSpread(Raster& LeftImage, const Raster& RightImage, std::int32_t Nodo,
                   std::int32_t creepShift = 0, PageAlign align = PageAlign::Top);

// A spread as ComposeSpread makes it without a creep shift, laid out before
// its pages are decoded, so that each page is decoded straight into its
// place: no page raster, no copy, no rows moved.
struct SpreadLayout {
    PageSize left;
    PageSize right;
    int width = 0;
    int height = 0;
    int rightX = 0; // the right page's first column
    int leftTop = 0;
    int rightTop = 0;
    int bitsPerPixel = 0;
    std::size_t stride = 0;

    RowPlace LeftPlace() const;
    RowPlace RightPlace() const;
};

// The layout of a spread of two pages of that size and whole bytes per pixel
// with a gutter of Nodo pixels; nothing for a negative gutter or a spread
// that ComposeSpread would refuse.
std::optional<SpreadLayout> LayOutSpread(PageSize left, PageSize right, std::int32_t Nodo, PageAlign align,
                                         int bitsPerPixel);

// Completes the spread in `spread`, whose pages were decoded into their
// places: it takes the spread's size, and the gutter and the rows beside a
// shorter page take the fill colour, as ComposeSpread leaves them.
void FinishLaidOutSpread(Raster& spread, const SpreadLayout& layout);

// True when ComposeSpread would reduce a colour of RightImage to LeftImage's
// colour table: LeftImage has 1, 4 or 8 bits per pixel, and RightImage holds
// a colour pixel (one that is not a grey) whose colour the table lacks.
bool LosesColour(const Raster& LeftImage, const Raster& RightImage);

} // namespace vornalis
