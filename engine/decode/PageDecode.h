#pragma once

#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {

// The whole content of a file, opened for shared reading. Raises EngineError
// with the reason alone when it cannot be opened or read; the caller names the
// file.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// The first bytes of a file, at most maxBytes of them, and its size as the
// file system gives it. Raises EngineError as ReadWholeFile does, but takes
// any kind of file: what it reads is only a first look.
struct FileHead {
    std::vector<std::uint8_t> bytes;
    std::uint64_t fileSize = 0;
};
FileHead ReadFileHead(const std::string& path, std::size_t maxBytes);

// Decodes page ListNo of the page list into Image_O. The path is the source
// folder text (read now, at join time) joined with the entry. The decoder is
// chosen by the entry's exact extension; any other extension leaves Image_O as
// it was. Raises EngineError when the file cannot be read or decoded, as
// "<entry>: <format> page cannot be decoded: <cause>", the format as "PNG",
// "JPEG" or "BMP".
void AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
              const std::string& sourceFolderText);

} // namespace vornalis
