/*
 * Holds the named paper sizes in paper units and reads sheet-size text. A name is matched first,
 * ignoring case; other text goes to the WIDTHxHEIGHT reader, which uses ParseLength for both
 * sides. Once a resolution is known, the remaining functions turn a sheet into pixels, set it
 * upright or on its side to match the content's shape, and take margins off it.
 */
#include "paper/SheetSize.h"

#include <algorithm>
#include <array>

namespace vornalis {

namespace {

constexpr SheetSize Millimetres(PaperUnits width, PaperUnits height) {
    return {width * kUnitsPerMillimetre, height * kUnitsPerMillimetre};
}

// Inches in tenths, for the half inches of letter and half-letter.
constexpr SheetSize TenthsOfInch(PaperUnits width, PaperUnits height) {
    // Multiplying before dividing keeps the size whole, because 254000 is divisible by 10: 85
    // tenths gives 85 x 254000 / 10 = 2159000 units, which is 8.5 in.
    return {width * kUnitsPerInch / 10, height * kUnitsPerInch / 10};
}

// The order here is the order in which SheetFormsText lists the names and ParseSheetSize tries
// them.
constexpr std::array kNamedSheets = {
    NamedSheet{"A3", Millimetres(297, 420)},         NamedSheet{"A4", Millimetres(210, 297)},
    NamedSheet{"A5", Millimetres(148, 210)},         NamedSheet{"B4", Millimetres(257, 364)},
    NamedSheet{"B5", Millimetres(182, 257)},         NamedSheet{"letter", TenthsOfInch(85, 110)},
    NamedSheet{"legal", TenthsOfInch(85, 140)},      NamedSheet{"tabloid", TenthsOfInch(110, 170)},
    NamedSheet{"half-letter", TenthsOfInch(55, 85)},
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded; all other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool StartsWithFigure(std::string_view text) {
    return !text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '.');
}

// "WIDTHxHEIGHTmm" or "...in": the height read as a length, the width as one
// of the same unit; both unsigned and more than nothing.
std::optional<SheetSize> ParseDimensions(std::string_view text) {
    // The text is split at the first 'x' or 'X'. Both sides must begin with a digit or '.', so a
    // sign is refused: "210x297mm" splits at 3.
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos || !StartsWithFigure(text) ||
        !StartsWithFigure(text.substr(cross + 1))) {
        return std::nullopt;
    }
    // The height side carries the unit and must be strictly positive, so "210x0mm" is refused.
    const auto height = ParseLength(text.substr(cross + 1));
    if (!height || height->inPixels || height->units <= 0) {
        return std::nullopt;
    }
    // A unit length parsed from the height side means the text ends in "mm" or "in", so these two
    // characters are the unit. It is added to the width, so "8.5x11in" reads the width from
    // "8.5in".
    const std::string_view unit = text.substr(text.size() - 2);
    const auto width = ParseLength(std::string(text.substr(0, cross)) + std::string(unit));
    if (!width || width->inPixels || width->units <= 0) {
        return std::nullopt;
    }
    return SheetSize{width->units, height->units};
}

} // namespace

std::span<const NamedSheet> NamedSheets() {
    return kNamedSheets;
}

std::string SheetFormsText() {
    std::string text;
    for (const NamedSheet& sheet : kNamedSheets) {
        text += sheet.name;
        text += ", ";
    }
    // Each name is followed by ", ", so the list reads "A3, A4, ..., half-letter, or WIDTHxHEIGHT
    // ...".
    return text + "or WIDTHxHEIGHT in mm or in (210x297mm, 8.5x11in)";
}

std::optional<SheetSize> ParseSheetSize(std::string_view text) {
    for (const NamedSheet& sheet : kNamedSheets) {
        if (EqualIgnoringCase(text, sheet.name)) {
            return sheet.size;
        }
    }
    return ParseDimensions(text);
}

SheetPixels SheetSizeInPixels(const SheetSize& sheet, std::uint32_t dotsPerInch) {
    return {UnitsToPixels(sheet.width, dotsPerInch), UnitsToPixels(sheet.height, dotsPerInch)};
}

SheetPixels TurnedLike(const SheetPixels& sheet, std::int64_t contentWidth, std::int64_t contentHeight) {
    const std::int64_t longer = std::max(sheet.width, sheet.height);
    const std::int64_t shorter = std::min(sheet.width, sheet.height);
    // Content that is wider than tall gets the sheet on its side; square content gets it upright.
    // A4 at 300 dpi is 2480 x 3508 pixels, so content of 4000 x 3000 gives a sheet of 3508 x 2480.
    return contentWidth > contentHeight ? SheetPixels{longer, shorter} : SheetPixels{shorter, longer};
}

SheetPixels InsideMargins(const SheetPixels& sheet, std::int64_t margin) {
    // The margin is taken from both edges, so each side shrinks by twice the margin.
    return {sheet.width - 2 * margin, sheet.height - 2 * margin};
}

} // namespace vornalis
