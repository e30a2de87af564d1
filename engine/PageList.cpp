/*
 * SearchFile, SortPageNames and BuildPageList each raise an EngineError on every call and leave
 * the name vectors they are given as they were.
 */
#include "PageList.h"

#include "Error.h"

namespace vornalis {

void SearchFile(const std::string&, std::vector<std::string>&) { throw EngineError("not built yet"); }

void SortPageNames(std::vector<std::string>&) { throw EngineError("not built yet"); }

std::vector<std::string> BuildPageList(const std::string&) { throw EngineError("not built yet"); }

} // namespace vornalis
