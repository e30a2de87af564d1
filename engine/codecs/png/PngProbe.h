#pragma once

#include "codecs/PageHeader.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vornalis {

// The header of a PNG file from its first bytes; nothing when they hold no
// PNG header. Where the chunks before the image data reach beyond the bytes
// given, the raster is assumed to be the largest the file's colour type can
// give.
std::optional<PageHeader> ProbePng(std::span<const std::uint8_t> head);

} // namespace vornalis
