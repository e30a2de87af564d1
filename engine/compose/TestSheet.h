#pragma once

#include "paper/SheetSize.h"
#include "raster/Raster.h"

#include <cstdint>

namespace vornalis {

// The printer's test sheet is drawn at this resolution.
inline constexpr std::uint32_t kTestSheetDotsPerInch = 150;

// Side 1 or 2 of the printer's test sheet, landscape as the booklet's spreads
// print: a large "1" or "2", an arrow to one short edge, and what to do (on
// side 1) or what the way "2" came out means for --duplex, --backs and
// --backs-turn (on side 2). The arrow of side 2 points at the edge side 1's
// arrow points at when "2" stands upright behind "1".
void MakeTestSheetSide(Raster& page, int side, const SheetSize& sheet);

} // namespace vornalis
