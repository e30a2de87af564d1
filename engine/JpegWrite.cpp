/*
 * EncodeJpeg raises an EngineError on every call and writes nothing to the sink.
 */
#include "JpegWrite.h"

#include "Error.h"

namespace vornalis {

void EncodeJpeg(const Raster&, ByteSink&) { throw EngineError("not built yet"); }

} // namespace vornalis
