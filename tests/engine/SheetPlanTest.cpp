/*
 * Checks PlanBookletSheets, which reads the booklet's pages and picks one scale for every sheet,
 * and PercentText, which shows a scale as a percentage. Each case changes only the sheet, the
 * scale option, the margin and Nodo on one set of settings, so every difference in the plan comes
 * from them.
 */
#include "fixtures/BookletFixtures.h"
#include "paper/SheetSize.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <string>

namespace vornalis {
namespace {

// The fixture's eight pages (4 to 6 pixels wide, 5 high, 72 dpi) make spreads
// of 9, 9, 12 and 9 pixels plus the gutter; one scale fits them all.
TEST(PlanSheets, OneScaleForTheBookletAsTheScaleOptionAsks) {
    // Nodo is passed to PlanBookletSheets as its second argument; margin goes into the print
    // settings.
    struct Case {
        std::string name;
        const char* sheet;
        SheetScale scale;
        std::int32_t margin;
        std::int32_t Nodo;
        double expected;
    };
    // At 72 dpi "1x1in" is 72 pixels square, so the widest spread of 12 gives 72 / 12 = 6; a
    // margin of 6 on each side leaves 60, and Nodo 3 makes that spread 15, giving 4; "2x0.5in" is
    // 144 by 36, where the height of 5 gives 7.2, below the width's 12; "0.1x0.1in" comes out at 7
    // pixels, so 7 / 12.
    const Case cases[] = {
        {"fit: the widest spread fills the width", "1x1in", SheetScale::Fit, 0, 0, 72.0 / 12},
        {"fit: inside the margins, the gutter counted", "1x1in", SheetScale::Fit, 6, 3, 60.0 / 15},
        {"fit: the height when it binds first", "2x0.5in", SheetScale::Fit, 0, 0, 36.0 / 5},
        {"fit below 100 %", "0.1x0.1in", SheetScale::Fit, 0, 0, 7.0 / 12},
        {"shrink never enlarges", "1x1in", SheetScale::Shrink, 0, 0, 1},
        {"shrink below 100 %", "0.1x0.1in", SheetScale::Shrink, 0, 0, 7.0 / 12},
        {"actual", "0.1x0.1in", SheetScale::Actual, 0, 0, 1},
    };
    fixtures::ScratchFolder source;
    fixtures::WriteBooklet(source.path(), 8);
    JoinSettings settings;
    settings.sourceFolderText = source.text();
    settings.pageList = {"p00.bmp", "p01.bmp", "p02.bmp", "p03.bmp",
                         "p04.bmp", "p05.bmp", "p06.bmp", "p07.bmp"};
    settings.nameList = {"1a", "1b", "2a", "2b"};
    settings.print.bookletDotsPerInch = 72;
    // With no sheet set yet, the plan comes back empty.
    EXPECT_FALSE(PlanBookletSheets(settings, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.print.sheet = ParseSheetSize(c.sheet);
        settings.print.sheetScale = c.scale;
        settings.print.sheetMargin = c.margin;
        const auto plan = PlanBookletSheets(settings, c.Nodo);
        ASSERT_TRUE(plan);
        EXPECT_DOUBLE_EQ(plan->fit.scale, c.expected);
        EXPECT_EQ(plan->fit.sheet, SheetSizeInPixels(*settings.print.sheet, 72));
    }
}

// 2480 / 3508 is 0.70696, shown with one decimal as 70.7 %; 0.0004 is 0.04 % and shows as 0 %.
TEST(PlanSheets, PercentagesAsPeopleReadThem) {
    EXPECT_EQ(PercentText(2480.0 / 3508), "70.7 %");
    EXPECT_EQ(PercentText(0.87), "87 %");
    EXPECT_EQ(PercentText(1), "100 %");
    EXPECT_EQ(PercentText(0.0004), "0 %");
}

} // namespace
} // namespace vornalis
