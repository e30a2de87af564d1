#pragma once

#include "codecs/ByteSink.h"
#include "raster/Raster.h"

namespace vornalis {

// Encodes the spread as a baseline JPEG file. Raises EngineError on failure.
void EncodeJpeg(const Raster& spread, ByteSink& out);

} // namespace vornalis
