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
