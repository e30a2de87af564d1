#pragma once

#include "raster/Raster.h"

namespace vornalis {

// Makes page a white 24-bit page of the given size, the page that pads a
// booklet. Raises EngineError for a size a raster cannot have.
void MakeBlankPage(Raster& page, int width, int height);

} // namespace vornalis
