#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vornalis {

// Lengths on paper are held in units of 1/254000 inch (0.1 micrometre), in
// which a millimetre (10000) and an inch (254000) are both whole, so that a
// sheet's size in pixels is rounded once, exactly.
using PaperUnits = std::int64_t;

inline constexpr PaperUnits kUnitsPerMillimetre = 10000;
inline constexpr PaperUnits kUnitsPerInch = 254000;

// Paper units to whole pixels at a resolution: to the nearest, halves away
// from zero (5 mm at 300 dpi is 59.06, so 59 pixels).
std::int64_t UnitsToPixels(PaperUnits units, std::uint32_t dotsPerInch);

// A length as the user gave it: whole pixels, or millimetres or inches that
// become pixels only once the booklet's resolution is known.
struct Length {
    bool inPixels = true;
    std::int32_t pixels = 0; // when in pixels
    PaperUnits units = 0;    // otherwise
    friend bool operator==(const Length&, const Length&) = default;
};

// How a length may be written, for the messages that refuse one.
inline constexpr const char* kLengthFormsText =
    "a whole number of pixels (12 or 12px) or a decimal number of mm or in (3.5mm, 0.25in)";

// Reads a length: a bare number as StrToInt reads it (so "12", " 12", "$C"),
// the same before "px", or a decimal number (sign, digits, at most one ".")
// before "mm" or "in"; units in either case. Nothing for any other text,
// including a millimetre or inch figure beyond ten million.
std::optional<Length> ParseLength(std::string_view text);

// A number followed by letters ("3cm", "1.5pt", "12px") that the integer
// conversion refuses (unlike "$1F"): what a user writes meaning a length with
// a unit, whether or not it is a unit ParseLength knows.
bool LooksLikeLength(std::string_view text);

// The length in whole pixels at the resolution. Raises EngineError when it is
// beyond what a signed 32-bit count of pixels holds.
std::int32_t LengthPixels(const Length& length, std::uint32_t dotsPerInch);

} // namespace vornalis
