#pragma once

#include "codecs/ByteSink.h"
#include "codecs/Resolution.h"
#include "raster/Raster.h"

namespace vornalis {

// Encodes the spread as a baseline JPEG file. With a resolution given, the file records
// it in its JFIF density in dots per inch; without, it records none. Raises EngineError on failure.
void EncodeJpeg(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch = {});

} // namespace vornalis
