/*
 * Reads length text as whole pixels or as millimetres and inches held in paper units, and turns
 * paper units into pixels at a resolution. ParseLength tries the whole text as an integer first.
 * Failing that, it looks for a two-letter unit at the end: "px" goes back to the integer reader,
 * while "mm" and "in" go to a decimal reader whose figure is scaled and rounded to whole units.
 * LengthPixels applies the resolution only to unit lengths and refuses results that do not fit 32
 * bits.
 */
#include "paper/Length.h"

#include "Error.h"
#include "lists/IntegerText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vornalis {

namespace {

// Ten million millimetres or inches: far past any sheet, well inside what
// the unit arithmetic holds.
constexpr double kLargestFigure = 1e7;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The unit at the end of the text, as two lower-case letters; empty when
// the text does not end in two letters after something else.
std::string_view TrailingUnit(std::string_view text, char (&lowered)[2]) {
    // At least three characters are needed, so "mm" alone has no unit because no figure comes
    // before it.
    if (text.size() < 3 || !IsAsciiLetter(text[text.size() - 1]) || !IsAsciiLetter(text[text.size() - 2])) {
        return {};
    }
    lowered[0] = Lower(text[text.size() - 2]);
    lowered[1] = Lower(text[text.size() - 1]);
    // The view points into the caller's lowered array, so it lives only as long as that array.
    return {lowered, 2};
}

std::optional<std::int32_t> IntegerOf(std::string_view text) {
    try {
        // StrToInt reports a rejected text by raising EngineError; here that becomes no value.
        return StrToInt(std::string(text));
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An optional sign, then digits with at most one "." among them and at least
// one digit; nothing else.
std::optional<double> DecimalOf(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    bool seenDigit = false;
    bool seenPoint = false;
    for (const char c : digits) {
        // A second '.' is neither the first point nor a digit, so it falls to the else branch and
        // is refused.
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (IsDigit(c)) {
            seenDigit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    // The sign was removed before parsing, so the ten-million bound applies to the magnitude of
    // negative figures too.
    if (error != std::errc() || end != digits.data() + digits.size() || value > kLargestFigure) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

std::int64_t UnitsToPixels(PaperUnits units, std::uint32_t dotsPerInch) {
    // Rounding the magnitude and putting the sign back makes halves round away from zero: 50000
    // units (5 mm) at 300 dpi is (15000000 + 127000) / 254000 = 59.
    const PaperUnits magnitude = units < 0 ? -units : units;
    const std::int64_t pixels = (magnitude * dotsPerInch + kUnitsPerInch / 2) / kUnitsPerInch;
    return units < 0 ? -pixels : pixels;
}

std::optional<Length> ParseLength(std::string_view text) {
    // A bare integer is taken as pixels before any unit is looked for, so "12" never reaches the
    // decimal reader.
    if (const auto pixels = IntegerOf(text)) {
        return Length{true, *pixels, 0};
    }
    char lowered[2];
    const std::string_view unit = TrailingUnit(text, lowered);
    // With no unit, number is the whole text and unit is empty, so the checks below refuse it.
    const std::string_view number = text.substr(0, text.size() - unit.size());
    if (unit == "px") {
        if (const auto pixels = IntegerOf(number)) {
            return Length{true, *pixels, 0};
        }
        return std::nullopt;
    }
    if (unit != "mm" && unit != "in") {
        return std::nullopt;
    }
    const auto figure = DecimalOf(number);
    if (!figure) {
        return std::nullopt;
    }
    const double perUnit = unit == "mm" ? kUnitsPerMillimetre : kUnitsPerInch;
    // The figure is at most ten million, so the product fits; "0.25in" gives 0.25 x 254000 = 63500
    // units.
    return Length{false, 0, static_cast<PaperUnits>(std::llround(*figure * perUnit))};
}

bool LooksLikeLength(std::string_view text) {
    // Finds the last character that is not a letter: "3cm" gives 0, a '3', followed by letters.
    // Text the integer reader accepts, such as "$1F", is left out by the last test.
    const std::size_t unitStart =
        text.find_last_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return unitStart != std::string_view::npos && unitStart + 1 < text.size() &&
           (IsDigit(text[unitStart]) || text[unitStart] == '.') && !IntegerOf(text);
}

std::int32_t LengthPixels(const Length& length, std::uint32_t dotsPerInch) {
    if (length.inPixels) {
        return length.pixels;
    }
    const std::int64_t pixels = UnitsToPixels(length.units, dotsPerInch);
    // UnitsToPixels returns 64 bits, so anything outside the 32-bit range is refused here rather
    // than narrowed.
    if (pixels > std::numeric_limits<std::int32_t>::max() ||
        pixels < std::numeric_limits<std::int32_t>::min()) {
        throw EngineError("a length of " + std::to_string(pixels) + " pixels is more than a page can take");
    }
    return static_cast<std::int32_t>(pixels);
}

} // namespace vornalis
