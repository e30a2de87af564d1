#pragma once

#include "codecs/PageHeader.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vornalis {

// The header of a BMP file from its first bytes; nothing when they hold no
// BMP header.
std::optional<PageHeader> ProbeBmp(std::span<const std::uint8_t> head);

} // namespace vornalis
