/*
 * ZeroUme and BuildNameList each raise an EngineError on every call and return no names.
 */
#include "NameList.h"

#include "Error.h"

namespace vornalis {

std::string ZeroUme(std::int32_t, std::int32_t) { throw EngineError("not built yet"); }

std::vector<std::string> BuildNameList(std::size_t, const NamingOptions&) { throw EngineError("not built yet"); }

} // namespace vornalis
