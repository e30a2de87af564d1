#pragma once

#include "raster/Raster.h"

namespace vornalis {

// Turns a page of any pixel format into 24-bit RGB in place, so that the
// right page joined to it keeps its colours whatever this page's palette or
// grey levels were. The colours are the page's own (colour-table entries,
// 16-bit channels widened, the colour bytes of 32-bit pixels); a page
// composited over black stays marked so, for its black fill; a 24-bit page is
// left as it is.
void MakeTrueColour(Raster& page);

} // namespace vornalis
