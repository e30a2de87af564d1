#pragma once

#include "paper/Length.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vornalis {

// A sheet of paper as it is named, portrait or landscape as given.
struct SheetSize {
    PaperUnits width = 0;
    PaperUnits height = 0;
    friend bool operator==(const SheetSize&, const SheetSize&) = default;
};

struct NamedSheet {
    const char* name; // as the user may write it, in any case
    SheetSize size;   // portrait
};

// The sheets known by name: ISO A3, A4, A5, JIS B4 and B5 (257 x 364 and
// 182 x 257 mm), letter, legal, tabloid (11 x 17 in) and half-letter.
std::span<const NamedSheet> NamedSheets();

// How a sheet may be written, for the messages that refuse one: the names of
// NamedSheets and the WIDTHxHEIGHT form.
std::string SheetFormsText();

// Reads a sheet: one of NamedSheets' names in any case, or WIDTHxHEIGHT with
// "mm" or "in" after it, each a positive decimal number ("210x297mm",
// "8.5X11in"). Nothing for any other text.
std::optional<SheetSize> ParseSheetSize(std::string_view text);

// A sheet's size in whole pixels at a resolution, each side rounded to the
// nearest (A4 at 300 dpi is 2480 x 3508).
struct SheetPixels {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const SheetPixels&, const SheetPixels&) = default;
};

SheetPixels SheetSizeInPixels(const SheetSize& sheet, std::uint32_t dotsPerInch);

// The sheet turned to lie as the content does: landscape (its longer side
// across) for content wider than tall, portrait otherwise.
SheetPixels TurnedLike(const SheetPixels& sheet, std::int64_t contentWidth, std::int64_t contentHeight);

// What is left of the sheet inside a margin on every side; a side of 0 or
// less when the margins leave nothing.
SheetPixels InsideMargins(const SheetPixels& sheet, std::int64_t margin);

} // namespace vornalis
