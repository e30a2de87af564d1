#pragma once

#include "codecs/DecodeWarning.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {

// Decodes page ListNo of the page list into Image_O. The path is the source
// folder text (read now, at join time) joined with the entry. The decoder is
// chosen by the entry's exact extension in the format table; any other
// extension leaves Image_O as it was. Raises EngineError when the file cannot be read or decoded, as
// "<entry>: <format> page cannot be decoded: <cause>", the format by its name
// in the format table. Returns what the decoder warned of, for a page it
// decoded as far as the file went.
DecodeWarning AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
                       const std::string& sourceFolderText);

// The same, the file read into `pageFile`, whose memory a worker keeps from
// page to page.
DecodeWarning AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
                       const std::string& sourceFolderText, std::vector<std::uint8_t>& pageFile);

} // namespace vornalis
