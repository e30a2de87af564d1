#pragma once

#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>

namespace vornalis {

// Where each page of the booklet shows its number: nowhere, at the bottom
// corner on the fold's side, or at the bottom corner on the outer side.
enum class PageNumbers { none, fold, outside };

// Where the two pages of a composed spread lie across it: the left page from
// x 0, the right one from rightStart (after the gutter).
struct SpreadAreas {
    int leftWidth = 0;
    int rightStart = 0;
    int rightWidth = 0;
};

// The pixel size of text of that many points at a resolution, at least 1.
int PointsToPixels(double points, std::uint32_t dotsPerInch);

// The size of the page numbers: 8 points.
inline constexpr double kPageNumberPoints = 8;

// Draws the reading-order numbers of the spread's left and right page (from
// 1), in grey at pixelSize, at the bottom corner of each page area on the
// fold's side or on its outer side, one em from both edges. A spread not of
// 24 bits becomes one first, in the same colours.
void DrawPageNumbers(Raster& spread, const SpreadAreas& areas, std::size_t leftNumber,
                     std::size_t rightNumber, PageNumbers where, int pixelSize);

// The colour of the page numbers.
inline constexpr Rgb kPageNumberColour{128, 128, 128};

} // namespace vornalis
