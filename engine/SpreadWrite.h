#pragma once

#include "Raster.h"

#include <string>

namespace vornalis {

// ".png", ".jpg" or ".bmp" for the format texts "PNG", "JPG" and "BMP" (compared
// exactly); empty for any other text.
std::string SpreadFileExtension(const std::string& formatText);

// Writes the spread as <destination folder text><separator><tmpFileName><extension>
// in the given format; any other format text writes nothing. The file goes to a
// temporary file in the destination folder first and is renamed over the final
// name, so an older file of that name stays whole when writing fails. Raises
// EngineError when the name is not a plain file name or the file cannot be written.
void WriteSpread(const Raster& spread, const std::string& destFolderText, const std::string& tmpFileName,
                 const std::string& formatText);

} // namespace vornalis
