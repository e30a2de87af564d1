#pragma once

#include "codecs/PageHeader.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vornalis {

// The header of a JPEG file from its first bytes: its frame header, found by
// walking the marker segments before it; nothing when the bytes given end
// before it or hold no JPEG file.
std::optional<PageHeader> ProbeJpeg(std::span<const std::uint8_t> head);

} // namespace vornalis
