#pragma once

#include <cstdint>
#include <optional>

namespace vornalis {

// A resolution in whole dots per inch, as a file records it; nothing for a
// file that records none. The JPEG format holds at most 65535; a figure that
// rounds to 0 or exceeds that is taken as no resolution at all.
using DotsPerInch = std::optional<std::uint32_t>;

inline constexpr std::uint32_t kMaxDotsPerInch = 65535;

// Dots per inch to pixels per metre (PNG, BMP), rounded to the nearest: 300 gives 11811.
inline std::uint32_t PixelsPerMetre(std::uint32_t dotsPerInch) {
    return static_cast<std::uint32_t>((std::uint64_t{dotsPerInch} * 10000 + 127) / 254);
}

// A count of dots per inch as a resolution: none for 0 or one past the JPEG limit.
inline DotsPerInch DotsPerInchFromCount(std::uint64_t perInch) {
    if (perInch == 0 || perInch > kMaxDotsPerInch) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(perInch);
}

// dots x 254 / per: a count of dots per metre (per = 10000) or per
// centimetre (per = 100) in dots per inch, rounded to the nearest.
inline DotsPerInch DotsPerInchOf(std::uint64_t dots, std::uint64_t per) {
    return DotsPerInchFromCount((dots * 254 + per / 2) / per);
}

inline DotsPerInch DotsPerInchFromPixelsPerMetre(std::uint64_t pixelsPerMetre) {
    return DotsPerInchOf(pixelsPerMetre, 10000);
}

inline DotsPerInch DotsPerInchFromDotsPerCentimetre(std::uint64_t dotsPerCentimetre) {
    return DotsPerInchOf(dotsPerCentimetre, 100);
}

} // namespace vornalis
