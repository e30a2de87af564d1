#pragma once

#include "compose/Binding.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {

// Spread i: pairs its pages, decodes them (page i first) into LeftImage and
// RightImage and composes them into LeftImage.
void MakeSpread(Raster& LeftImage, Raster& RightImage, const std::vector<std::string>& pageList,
                const std::string& sourceFolderText, std::size_t spreadIndex, Binding binding,
                std::int32_t Nodo);

} // namespace vornalis
