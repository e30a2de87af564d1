#pragma once

#include "raster/Raster.h"

namespace vornalis {

// Turns the raster by 180 degrees in place: the last row becomes the first and
// every row runs the other way. Format, colour table and size stay as they are.
void TurnHalfWay(Raster& raster);

} // namespace vornalis
