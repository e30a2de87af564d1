/*
 * Tests the parsers that turn option text into lengths and sheet sizes, and the conversion of both
 * into whole pixels at a resolution. ParseLength gives a Length that holds either a pixel count or
 * paper units, and LengthPixels turns it into pixels. ParseSheetSize, SheetSizeInPixels and
 * TurnedLike do the same for whole sheets. In each table an empty optional means the text is
 * refused.
 */
#include "Error.h"
#include "paper/Length.h"
#include "paper/SheetSize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vornalis {
namespace {

struct LengthCase {
    const char* text;
    std::optional<Length> length; // none: refused
};

// Expected value for a pixel length: the leading true marks pixels, and the paper-unit part stays
// zero.
Length Pixels(std::int32_t pixels) {
    return Length{true, pixels, 0};
}

// Expected value for a physical length, carried wholly in PaperUnits. The cases show ten thousand
// units to the millimetre: 3.5mm gives 35000, and 0.25in gives 63500 because an inch is 254000.
Length OnPaper(PaperUnits units) {
    return Length{false, 0, units};
}

TEST(Length, ReadsPixelsAsTheIntegerConversionDoesAndMillimetresAndInchesAsDecimals) {
    // Pixels take the integer forms, with hex written as $ or 0x, and an optional px in any case;
    // only mm and in take decimals. Digits past the fourth decimal of a millimetre are dropped, so
    // 0.00001mm gives 0. 10000000mm, giving 100000000000 units, is the largest accepted: one
    // millimetre more is refused.
    const LengthCase cases[] = {
        {"12", Pixels(12)},
        {"  12", Pixels(12)},
        {"-4", Pixels(-4)},
        {"$C", Pixels(12)},
        {"0x10", Pixels(16)},
        {"12px", Pixels(12)},
        {"12PX", Pixels(12)},
        {"$Cpx", Pixels(12)},
        {"3.5mm", OnPaper(35000)},
        {"3.5MM", OnPaper(35000)},
        {"5mm", OnPaper(50000)},
        {".5mm", OnPaper(5000)},
        {"2.mm", OnPaper(20000)},
        {"-1.5mm", OnPaper(-15000)},
        {"+2mm", OnPaper(20000)},
        {"0.25in", OnPaper(63500)},
        {"1In", OnPaper(254000)},
        {"0.00001mm", OnPaper(0)},
        {"10000000mm", OnPaper(100000000000)},
        {"", std::nullopt},
        {"px", std::nullopt},
        {"mm", std::nullopt},
        {".mm", std::nullopt},
        {"3.5px", std::nullopt},
        {"3cm", std::nullopt},
        {"3 mm", std::nullopt},
        {"3.5.1mm", std::nullopt},
        {"1e3mm", std::nullopt},
        {"0x10mm", std::nullopt},
        {"10000001mm", std::nullopt},
        {"12 px", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLength(c.text), c.length);
    }
}

TEST(Length, TellsATextMeantAsALengthFromABareNumber) {
    // A number followed by unit letters counts as meant for a length, even with units ParseLength
    // refuses such as cm and pt. Bare numbers, $ hex, a lone unit and a trailing space do not.
    for (const char* meant : {"3cm", "1.5pt", "12px", "5mm", ".5in", "0x1G"}) {
        EXPECT_TRUE(LooksLikeLength(meant)) << meant;
    }
    for (const char* bare : {"12", "", "abc", "$1F", "mm", "-", "12 "}) {
        EXPECT_FALSE(LooksLikeLength(bare)) << bare;
    }
}

TEST(Length, BecomesWholePixelsAtTheResolutionRoundedToTheNearest) {
    struct Case {
        const char* text;
        std::uint32_t dotsPerInch;
        std::int32_t pixels;
    };
    // Paper lengths become inches times the resolution, rounded to the nearest: 5mm at 300 dpi is
    // 5 / 25.4 * 300 = 59.06, giving 59. Exact halves round away from zero, so 0.5in at 1 dpi
    // gives 1.
    const Case cases[] = {
        {"5mm", 300, 59},                                        // 59.06
        {"3.5mm", 300, 41},                                      // 41.34
        {"1in", 300, 300},  {"0.5in", 1, 1},                     // halves away from zero
        {"-0.5in", 1, -1},  {"25.4mm", 72, 72}, {"12", 600, 12}, // pixels stay pixels
        {"0.1mm", 72, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LengthPixels(*ParseLength(c.text), c.dotsPerInch), c.pixels);
    }
    // Ten million inches at 65535 dpi is over 6.5e11 pixels, beyond a 32-bit count, so the
    // conversion throws.
    EXPECT_THROW(LengthPixels(*ParseLength("10000000in"), 65535), EngineError);
}

TEST(SheetSize, KnowsItsNamesInAnyCaseAndWidthByHeightInMmOrInches) {
    struct Case {
        const char* text;
        std::optional<SheetSize> size;
    };
    const auto mm = [](PaperUnits width, PaperUnits height) {
        return SheetSize{width * kUnitsPerMillimetre, height * kUnitsPerMillimetre};
    };
    // Inch sizes are cast to whole units; the cases used are exact, since 8.5 inches is 2159000.
    const auto inches = [](double width, double height) {
        return SheetSize{static_cast<PaperUnits>(width * kUnitsPerInch),
                         static_cast<PaperUnits>(height * kUnitsPerInch)};
    };
    // Names match in any case but only in the listed spellings. Custom sizes need two positive,
    // unsigned sides, one x in either case and a single trailing mm or in.
    const Case cases[] = {
        {"A3", mm(297, 420)},
        {"a4", mm(210, 297)},
        {"A5", mm(148, 210)},
        {"b4", mm(257, 364)},
        {"B5", mm(182, 257)},
        {"Letter", inches(8.5, 11)},
        {"LEGAL", inches(8.5, 14)},
        {"tabloid", inches(11, 17)},
        {"Half-Letter", inches(5.5, 8.5)},
        {"210x297mm", mm(210, 297)},
        {"297X210MM", mm(297, 210)},
        {"8.5x11in", inches(8.5, 11)},
        {"182.5x257mm", SheetSize{1825000, 2570000}},
        {"A6", std::nullopt},
        {"B5 JIS", std::nullopt},
        {"halfletter", std::nullopt},
        {"210x297", std::nullopt},
        {"210x297px", std::nullopt},
        {"210x297cm", std::nullopt},
        {"210mmx297mm", std::nullopt},
        {"0x297mm", std::nullopt},
        {"-210x297mm", std::nullopt},
        {"210x-297mm", std::nullopt},
        {"210x+297mm", std::nullopt},
        {"x297mm", std::nullopt},
        {"210xmm", std::nullopt},
        {"210x297x5mm", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSheetSize(c.text), c.size);
    }
    // Every named sheet must appear in the text that lists the accepted forms.
    for (const NamedSheet& sheet : NamedSheets()) {
        EXPECT_NE(SheetFormsText().find(sheet.name), std::string::npos) << sheet.name;
    }
}

TEST(SheetSize, InPixelsEachSideRoundedAndTurnedToLieAsTheContentDoes) {
    // Each side is rounded on its own: A4 at 300 dpi is 2480.3 by 3507.9, giving 2480 by 3508, and
    // A3 at 72 dpi is 841.9 by 1190.6, giving 842 by 1191.
    EXPECT_EQ(SheetSizeInPixels(*ParseSheetSize("A4"), 300), (SheetPixels{2480, 3508}));
    EXPECT_EQ(SheetSizeInPixels(*ParseSheetSize("B4"), 300), (SheetPixels{3035, 4299}));
    EXPECT_EQ(SheetSizeInPixels(*ParseSheetSize("B5"), 300), (SheetPixels{2150, 3035}));
    EXPECT_EQ(SheetSizeInPixels(*ParseSheetSize("letter"), 300), (SheetPixels{2550, 3300}));
    EXPECT_EQ(SheetSizeInPixels(*ParseSheetSize("A3"), 72), (SheetPixels{842, 1191}));

    const SheetPixels a4{2480, 3508};
    // Landscape content of 4960 by 3508 swaps the sheet's sides. Square content leaves the sheet
    // as given, and portrait content turns a landscape sheet back upright.
    EXPECT_EQ(TurnedLike(a4, 4960, 3508), (SheetPixels{3508, 2480}));
    EXPECT_EQ(TurnedLike(a4, 100, 100), a4);
    EXPECT_EQ(TurnedLike(a4, 10, 20), a4);
    EXPECT_EQ(TurnedLike(SheetPixels{3508, 2480}, 10, 20), a4);
}

} // namespace
} // namespace vornalis
