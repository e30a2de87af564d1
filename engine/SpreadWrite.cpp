/*
 * Both functions raise EngineError on every call and ignore their arguments, so no file is
 * written.
 */
#include "SpreadWrite.h"

#include "Error.h"

namespace vornalis {

std::string SpreadFileExtension(const std::string&) { throw EngineError("not built yet"); }

void WriteSpread(const Raster&, const std::string&, const std::string&, const std::string&) { throw EngineError("not built yet"); }

} // namespace vornalis
