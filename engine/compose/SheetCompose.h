#pragma once

#include "paper/SheetSize.h"
#include "raster/Raster.h"

#include <cstdint>

namespace vornalis {

// Where the spreads of a booklet go: the sheet at the booklet's resolution,
// as named (it is turned to lie as each spread does), and the one scale of
// every spread.
struct SheetFit {
    SheetPixels sheet;
    double scale = 1;
};

// The size a spread of width x height takes at the scale, each side rounded
// to the nearest.
SheetPixels ScaledSpreadSize(std::int64_t width, std::int64_t height, double scale);

// Whether the spread goes on its sheet pixel for pixel: at exactly 100 %, or
// at any scale that leaves its size as it is.
bool KeepsItsPixels(std::int64_t width, std::int64_t height, double scale);

// Where a spread lies across its sheet, as fractions of the sheet's width.
struct SheetSpan {
    double left = 0;
    double width = 1;
};

// The span of a spread of width x height on its sheet as ComposeSheet puts it there.
SheetSpan SpanOnSheet(std::int64_t width, std::int64_t height, const SheetFit& fit);

// Puts the spread on its sheet: a white raster of the fit's sheet, turned to
// lie as the spread does, the spread scaled by the fit's scale and centred on
// it (an odd pixel of space goes to the right and below; what lies past the
// sheet's edges is cut). A spread that keeps its pixels is copied as it is,
// and the sheet takes its pixel format, colour table and what its pages
// brought; any other is resampled with a Mitchell filter into a 24-bit sheet.
// `rgb` is room the caller keeps from one spread to the next. Raises
// EngineError, before memory is taken, for a sheet beyond the raster bound or
// a spread that would be smaller than a pixel; a resampling that cannot have
// its memory raises std::bad_alloc.
void ComposeSheet(Raster& sheet, const Raster& spread, const SheetFit& fit, PixelBytes& rgb);

} // namespace vornalis
