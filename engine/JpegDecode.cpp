/*
 * DecodeJpeg raises an EngineError on every call and fills no raster.
 */
#include "JpegDecode.h"

#include "Error.h"

namespace vornalis {

void DecodeJpeg(const std::vector<std::uint8_t>&, Raster&) { throw EngineError("not built yet"); }

} // namespace vornalis
