#include "raster/Raster.h"
#include "Error.h"

#include <gtest/gtest.h>

namespace vornalis {
namespace {

TEST(Raster, RowStrideIsPaddedToFourBytes) {
    EXPECT_EQ(RowStride(1, 1), 4u);
    EXPECT_EQ(RowStride(33, 1), 8u);
    EXPECT_EQ(RowStride(3, 24), 12u);
    EXPECT_EQ(RowStride(2000, 24), 6000u);
    EXPECT_EQ(RowStride(5, 16), 12u);
}

TEST(Raster, ResetRefusesSizesThatCannotBeHeld) {
    Raster raster;
    EXPECT_THROW(raster.Reset(100000, 100000, 24), EngineError);
    EXPECT_THROW(raster.Reset(0, 10, 24), EngineError);
    EXPECT_THROW(raster.Reset(10, -1, 24), EngineError);
    EXPECT_TRUE(raster.pixels.empty());
}

// A place inside a spread's buffer of 100 bytes (rows of 20) takes a page
// whose rows fit there, and leaves the buffer as it is; a page that does not
// fit is laid out as without a place.
TEST(Raster, ResetLaysThePageInItsPlaceWhenItsRowsFitThere) {
    struct Case {
        RowPlace place;
        int width; // at 24 bits
        int height;
        bool fits;
    };
    const Case cases[] = {
        {{0, 20}, 6, 5, true},   // all of the buffer's rows
        {{8, 20}, 4, 5, true},   // the last row ends at the buffer's end
        {{8, 20}, 5, 5, false},  // its last row would pass the end
        {{40, 20}, 6, 3, true},  // from the third row down
        {{40, 20}, 6, 4, false}, // one row too many
        {{0, 20}, 7, 1, false},  // wider than a row of the place
        {{120, 20}, 1, 1, false} // beyond the buffer
    };
    for (const Case& c : cases) {
        Raster page;
        page.pixels.assign(100, 7);
        page.place = c.place;
        page.Reset(c.width, c.height, 24);
        EXPECT_EQ(page.InItsPlace(), c.fits) << c.place.origin << " " << c.width << "x" << c.height;
        EXPECT_TRUE(page.place.has_value());
        if (c.fits) {
            EXPECT_EQ(page.pixels.size(), 100u);
            EXPECT_EQ(page.Row(1), page.pixels.data() + c.place.origin + 20);
            EXPECT_EQ(page.pixels[99], 7);
        } else {
            EXPECT_EQ(page.stride, RowStride(c.width, 24));
            EXPECT_EQ(page.Row(0), page.pixels.data());
            EXPECT_EQ(page.pixels.size(), page.stride * static_cast<std::size_t>(c.height));
        }
    }
}

TEST(Raster, ResetAcceptsASpreadOfTwoA3PagesAt1200Dpi) {
    EXPECT_NO_THROW(CheckRasterSize(2 * 14032, 19843));
}

TEST(Raster, ResetClearsWhatThePreviousPageBrought) {
    Raster raster;
    raster.Reset(4, 4, 8);
    raster.colorTable.resize(256);
    raster.redMask = 0xF800;
    raster.traits = PageTraits{true, true, true, true, Rgb{1, 2, 3}};
    raster.Reset(2, 3, 24);
    EXPECT_EQ(raster.width, 2);
    EXPECT_EQ(raster.height, 3);
    EXPECT_EQ(raster.stride, 8u);
    EXPECT_EQ(raster.pixels.size(), 24u);
    EXPECT_TRUE(raster.colorTable.empty());
    EXPECT_EQ(raster.redMask, 0u);
    EXPECT_EQ(raster.traits, PageTraits{});
}

} // namespace
} // namespace vornalis
