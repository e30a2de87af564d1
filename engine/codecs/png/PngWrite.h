#pragma once

#include "codecs/ByteSink.h"
#include "codecs/Resolution.h"
#include "raster/Raster.h"

namespace vornalis {

// Encodes the spread as a PNG file. With a resolution given, the file records
// it in a physical-dimensions chunk (pixels per metre) just before the image
// data; without, it records none. Raises EngineError on failure.
void EncodePng(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch = {});

// EncodePng with the image data compressed on up to deflateThreads threads,
// into the same bytes whatever their number.
void EncodePngInParallel(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch,
                         unsigned deflateThreads);

} // namespace vornalis
