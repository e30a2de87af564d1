/*
 * ReadWholeFile and AFAssign each raise an EngineError on every call, so no file is read and no
 * raster is filled.
 */
#include "PageDecode.h"

#include "Error.h"

namespace vornalis {

std::vector<std::uint8_t> ReadWholeFile(const std::string&) { throw EngineError("not built yet"); }

void AFAssign(Raster&, const std::vector<std::string>&, std::size_t, const std::string&) { throw EngineError("not built yet"); }

} // namespace vornalis
