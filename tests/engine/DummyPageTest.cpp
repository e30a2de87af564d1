/*
 * Checks that DummyBookletOn sizes each page as half the given sheet, turned upright and measured
 * in dots at the given resolution. It also checks that DummyPageLabel tells, for each page of a
 * folded booklet, its sheet, side and half under either binding.
 */
#include "compose/DummyPage.h"

#include "Error.h"
#include "paper/SheetSize.h"

#include <gtest/gtest.h>

#include <string>

namespace vornalis {
namespace {

TEST(DummyBookletOn, PagesAreHalfTheSheetUpright) {
    struct Case {
        const char* sheet;
        std::uint32_t dotsPerInch;
        int width;
        int height;
    };
    // Sizes round to the nearest dot: A5 at 150 dpi is 148.5 / 25.4 × 150 ≈ 876.97 wide, so 877,
    // and 210 / 25.4 × 150 ≈ 1240.16 high, so 1240.
    const Case cases[] = {
        {"A4", 150, 877, 1240},        // A5: 148.5 x 210 mm
        {"A3", 100, 827, 1169},        // A4: 210 x 297 mm
        {"letter", 72, 396, 612},      // 5.5 x 8.5 in
        {"297x210mm", 150, 877, 1240}, // a sheet given landscape folds the same way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const DummyBooklet dummy = DummyBookletOn(8, *ParseSheetSize(c.sheet), c.dotsPerInch);
        EXPECT_EQ(dummy.pageCount, 8u);
        EXPECT_EQ(dummy.width, c.width);
        EXPECT_EQ(dummy.height, c.height);
    }
    // A 10 x 10 mm sheet must be refused with EngineError rather than yield a page size.
    EXPECT_THROW(DummyBookletOn(8, *ParseSheetSize("10x10mm"), 72), EngineError);
}

TEST(DummyPageLabel, NamesTheSheetItsSideAndWhereOnItThePageLies) {
    struct Case {
        std::size_t page;
        Binding binding;
        std::string label;
    };
    // Sixteen pages: spread 2a holds pages 3 and 14, 2b pages 13 and 4 (right binding).
    const Case cases[] = {
        {0, Binding::right, "sheet 1 · outside · left"}, {15, Binding::right, "sheet 1 · outside · right"},
        {1, Binding::right, "sheet 1 · inside · right"}, {14, Binding::right, "sheet 1 · inside · left"},
        {2, Binding::right, "sheet 2 · outside · left"}, {13, Binding::right, "sheet 2 · outside · right"},
        {3, Binding::right, "sheet 2 · inside · right"}, {7, Binding::right, "sheet 4 · inside · right"},
        {8, Binding::right, "sheet 4 · inside · left"},  {0, Binding::left, "sheet 1 · outside · right"},
        {15, Binding::left, "sheet 1 · outside · left"}, {3, Binding::left, "sheet 2 · inside · left"},
    };
    // The expected sheet for page p is min(p, 15 − p) / 2 + 1, on the outside when that minimum is
    // even; left binding swaps left and right.
    for (const Case& c : cases) {
        EXPECT_EQ(DummyPageLabel(c.page, 16, c.binding), c.label) << c.page;
    }
}

} // namespace
} // namespace vornalis
