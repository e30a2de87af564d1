#pragma once

#include "lists/Binding.h"
#include "lists/BookletPages.h"
#include "raster/Raster.h"

#include <cstdint>

namespace vornalis {

// The columns of a page of `width` pixels that one of its halves keeps: the
// page is cut at the middle, the half that comes first in reading order (the
// right one under right binding) taking the odd pixel, and each half reaches
// `overlap` pixels past the cut. Raises EngineError when the overlap is
// negative or wider than half the page, or the page too narrow to cut.
struct ColumnSpan {
    std::int64_t first = 0;
    std::int64_t count = 0;
};
ColumnSpan HalfColumns(std::int64_t width, PagePart half, std::int32_t overlap, Binding binding);

// Keeps only those columns of the decoded page, in place: format, colour
// table and what the page brought stay. A whole page stays as it is.
void KeepHalf(Raster& page, PagePart half, std::int32_t overlap, Binding binding);

} // namespace vornalis
