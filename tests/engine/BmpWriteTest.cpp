/*
 * Tests the BMP encoder by encoding rasters into an in-memory sink and checking the bytes, either
 * against header fields at fixed offsets or by decoding them back with the BMP reader. Every test
 * raster comes from a seeded generator that fills each pixel byte, including padding and spare
 * bits. So each check shows that the encoder builds its own padding rather than copying the
 * raster's bytes. Parameterized suites cover the header, table and row layout at each depth and
 * round trips through the decoder. Single tests cover 16-bit masks, short and missing tables, the
 * OS/2 core header, alpha division, oversized files and rows longer than the file needs. Failing
 * cases must throw EngineError before any byte reaches the sink.
 */
#include "codecs/bmp/BmpWrite.h"
#include "Error.h"
#include "codecs/ByteSink.h"
#include "codecs/bmp/BmpDecode.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 16-bit field; at() throws on an offset past the end, so a file that is too
// short fails the test instead of reading past the buffer.
std::uint32_t U16(const Bytes& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}

// Two 16-bit halves, low first: bytes 36 00 00 00 at offset 10 give 54.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}

Bytes Encode(const Raster& spread) {
    VectorSink sink;
    EncodeBmp(spread, sink);
    return sink.bytes;
}

// A raster of the given format with every byte (padding included) from a seeded generator.
Raster RandomRaster(int width, int height, int bits, unsigned seed = 1) {
    Raster raster;
    raster.Reset(width, height, bits);
    std::mt19937 random(seed);
    // Padding bytes get random values too, so the row checks below only pass if the encoder writes
    // zero padding itself.
    for (std::uint8_t& byte : raster.pixels) {
        byte = static_cast<std::uint8_t>(random());
    }
    if (bits <= 8) {
        // A full table of 1 << bits entries (2, 16 or 256), each with a zero fourth byte.
        for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
            raster.colorTable.push_back({static_cast<std::uint8_t>(random()),
                                         static_cast<std::uint8_t>(random()),
                                         static_cast<std::uint8_t>(random()), 0});
        }
    }
    // 5-5-5 masks marked as coming from the file, which makes the encoder write them as they stand
    // (see the mask test below).
    if (bits == 16) {
        raster.redMask = 0x7C00;
        raster.greenMask = 0x03E0;
        raster.blueMask = 0x001F;
        raster.traits.masksFromFile = true;
    }
    return raster;
}

// Bytes that hold pixel bits, rounded up: 5 pixels at 4 bits are 20 bits, so 3 bytes.
std::size_t UsedRowBytes(const Raster& raster) {
    return (static_cast<std::size_t>(raster.width) * raster.bitsPerPixel + 7) / 8;
}

// Expected compression field (3 for bit-field masks at 16 bits, 0 otherwise) and number of table
// entries written for each depth.
struct DepthCase {
    int bits;
    std::uint32_t compression;
    std::size_t tableEntries;
};

class BmpWriteDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(BmpWriteDepth, WritesHeadersTableAndPaddedRowsBottomUp) {
    const DepthCase c = GetParam();
    const Raster spread = RandomRaster(5, 3, c.bits);
    const Bytes file = Encode(spread);
    const std::size_t masks = c.bits == 16 ? 12 : 0;
    // 14-byte file header plus 40-byte info header, then 12 bytes of masks at 16 bits, then 4
    // bytes per entry: at 8 bits the pixels start at 54 + 1024 = 1078.
    const std::size_t offset = 54 + masks + 4 * c.tableEntries;
    const std::size_t stride = RowStride(5, c.bits);
    ASSERT_EQ(file.size(), offset + 3 * stride);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // File size, reserved, pixel offset, header size 40, width, height, one plane, depth,
    // compression, image size, both resolutions, colors used and important colors, in that order.
    EXPECT_EQ(U32(file, 2), file.size());
    EXPECT_EQ(U32(file, 6), 0u);
    EXPECT_EQ(U32(file, 10), offset);
    EXPECT_EQ(U32(file, 14), 40u);
    EXPECT_EQ(U32(file, 18), 5u);
    EXPECT_EQ(U32(file, 22), 3u); // positive: bottom-up
    EXPECT_EQ(U16(file, 26), 1u);
    EXPECT_EQ(U16(file, 28), static_cast<std::uint32_t>(c.bits));
    EXPECT_EQ(U32(file, 30), c.compression);
    EXPECT_EQ(U32(file, 34), 3 * stride);
    EXPECT_EQ(U32(file, 38), 0u);
    EXPECT_EQ(U32(file, 42), 0u);
    EXPECT_EQ(U32(file, 46), 0u); // a full table is counted as 0
    EXPECT_EQ(U32(file, 50), 0u);
    for (std::size_t i = 0; i < c.tableEntries; ++i) {
        const ColorEntry& e = spread.colorTable[i];
        // Each entry is written blue, green, red, then a zero byte.
        EXPECT_EQ(Bytes(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i),
                  (Bytes{e.blue, e.green, e.red, 0}));
    }
    const std::size_t used = UsedRowBytes(spread);
    // Bits of the last used byte that lie past the width: 5 pixels at 1 bit leave 5 bits used, so
    // the mask is 0xFF << 3 = 0xF8; from 8 bits up there are none.
    const unsigned spareBits = (5 * c.bits) % 8;
    for (int fileRow = 0; fileRow < 3; ++fileRow) {
        // The file's first row is the raster's bottom row.
        const std::uint8_t* source = spread.Row(2 - fileRow);
        const auto row = file.begin() + static_cast<std::ptrdiff_t>(offset + fileRow * stride);
        Bytes expected(source, source + used);
        if (spareBits != 0) {
            // The bits after the last pixel must be written as zero.
            expected.back() &= static_cast<std::uint8_t>(0xFF << (8 - spareBits));
        }
        // Padding up to the file stride must be zero.
        expected.resize(stride, 0);
        EXPECT_EQ(Bytes(row, row + static_cast<std::ptrdiff_t>(stride)), expected) << "file row " << fileRow;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpWriteDepth,
                         testing::Values(DepthCase{1, 0, 2}, DepthCase{4, 0, 16}, DepthCase{8, 0, 256},
                                         DepthCase{16, 3, 0}, DepthCase{24, 0, 0}, DepthCase{32, 0, 0}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                             // Names such as "8Bits".
                             return std::to_string(info.param.bits) + "Bits";
                         });

// RandomRaster marks its masks as from the file, so these custom masks are written verbatim at 54,
// 58 and 62. The pixels follow at 66, bottom row first.
TEST(BmpWrite, SixteenBitsKeepTheMasksThePageBroughtOrBecomeFiveSixFive) {
    Raster spread = RandomRaster(2, 2, 16);
    spread.redMask = 0x0030;
    spread.greenMask = 0x000E;
    spread.blueMask = 0x0001;
    Bytes file = Encode(spread);
    EXPECT_EQ(U32(file, 54), 0x0030u);
    EXPECT_EQ(U32(file, 58), 0x000Eu);
    EXPECT_EQ(U32(file, 62), 0x0001u);
    EXPECT_EQ(file[66], spread.Row(1)[0]);

    // A page without masks of its own (5-5-5 implied): written 5-6-5, green
    // widened by repeating its top bit.
    spread.redMask = 0x7C00;
    spread.greenMask = 0x03E0;
    spread.blueMask = 0x001F;
    spread.traits.masksFromFile = false;
    const std::uint16_t red31green16blue1 = 31 << 10 | 16 << 5 | 1;
    spread.Row(1)[0] = static_cast<std::uint8_t>(red31green16blue1);
    spread.Row(1)[1] = static_cast<std::uint8_t>(red31green16blue1 >> 8);
    file = Encode(spread);
    EXPECT_EQ(U32(file, 54), 0xF800u);
    EXPECT_EQ(U32(file, 58), 0x07E0u);
    EXPECT_EQ(U32(file, 62), 0x001Fu);
    // Green 16 is 10000 in binary; repeating its top bit gives 100001, which is 33. Red 31 moves
    // to bit 11 and blue 1 stays.
    EXPECT_EQ(file[66] | file[67] << 8, 31 << 11 | 33 << 5 | 1);
}

// A table cut to 3 entries gives a colors-used count of 3 and 12 table bytes. The one row of 3
// bytes is padded to 4.
TEST(BmpWrite, ShortTableIsWrittenWithItsCount) {
    Raster spread = RandomRaster(3, 1, 8);
    spread.colorTable.resize(3);
    const Bytes file = Encode(spread);
    EXPECT_EQ(U32(file, 46), 3u);
    EXPECT_EQ(U32(file, 10), 54u + 12u);
    EXPECT_EQ(file.size(), 54u + 12u + 4u);
}

// With no table a 1-bit file still gets both entries, all zero. Because that table is full, colors
// used is 0.
TEST(BmpWrite, MissingTableIsWrittenAsAFullBlackTable) {
    Raster spread = RandomRaster(3, 1, 1);
    spread.colorTable.clear();
    const Bytes file = Encode(spread);
    EXPECT_EQ(U32(file, 46), 0u);
    EXPECT_EQ(U32(file, 10), 54u + 8u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), Bytes(8, 0));
}

// A table on a 24-bit raster is still written, and its count is 256 rather than 0. Entry 200 is
// 0xC8 in each channel. Rows of 4 pixels are 12 bytes, which needs no padding.
TEST(BmpWrite, TwentyFourBitRasterWithGreyTableHasPixelsFromByte1078) {
    Raster spread = RandomRaster(4, 2, 24);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        spread.colorTable.push_back({v, v, v, 0});
    }
    const Bytes file = Encode(spread);
    EXPECT_EQ(U32(file, 10), 1078u);
    EXPECT_EQ(U16(file, 28), 24u);
    EXPECT_EQ(U32(file, 30), 0u);
    EXPECT_EQ(U32(file, 46), 256u);
    EXPECT_EQ(U32(file, 54 + 4 * 200), 0x00C8C8C8u);
    ASSERT_EQ(file.size(), 1078u + 2 * 12);
    EXPECT_EQ(Bytes(file.begin() + 1078, file.begin() + 1078 + 12), Bytes(spread.Row(1), spread.Row(1) + 12));
}

// The core header is 12 bytes with 16-bit width, height, planes and depth fields at 18 to 24. The
// table always holds 256 entries of 3 bytes, so pixels start at 14 + 12 + 768 = 794.
TEST(BmpWrite, Os2PageGivesTheCoreHeaderWithThreeByteEntries) {
    Raster spread = RandomRaster(3, 2, 8);
    spread.colorTable.resize(4); // an OS/2 table is always written in full
    spread.traits.os2Header = true;
    const Bytes file = Encode(spread);
    const std::size_t offset = 14 + 12 + 256 * 3;
    ASSERT_EQ(file.size(), offset + 2 * 4);
    EXPECT_EQ(U32(file, 2), file.size());
    EXPECT_EQ(U32(file, 10), offset);
    EXPECT_EQ(U32(file, 14), 12u);
    EXPECT_EQ(U16(file, 18), 3u);
    EXPECT_EQ(U16(file, 20), 2u);
    EXPECT_EQ(U16(file, 22), 1u);
    EXPECT_EQ(U16(file, 24), 8u);
    const ColorEntry& e = spread.colorTable[3];
    // Entry 3 starts at 26 + 3 * 3 and has no fourth byte.
    EXPECT_EQ(Bytes(file.begin() + 26 + 9, file.begin() + 26 + 12), (Bytes{e.blue, e.green, e.red}));
    // Entry 4 lies past the raster's table and is written as zeros.
    EXPECT_EQ(Bytes(file.begin() + 26 + 12, file.begin() + 26 + 15), (Bytes{0, 0, 0}));
    EXPECT_EQ(Bytes(file.begin() + offset, file.begin() + offset + 3),
              Bytes(spread.Row(1), spread.Row(1) + 3));
}

TEST(BmpWrite, Os2FlagGivesTheWindowsHeaderWhereTheCoreHeaderCannotHoldTheImage) {
    struct Case {
        int width, bits;
    };
    // The core header has no 16- or 32-bit formats and 16-bit sizes.
    for (const Case c : {Case{2, 16}, Case{2, 32}, Case{65536, 8}}) {
        Raster spread = RandomRaster(c.width, 1, c.bits);
        spread.traits.os2Header = true;
        const Bytes file = Encode(spread);
        EXPECT_EQ(U32(file, 14), 40u) << c.width << " pixels at " << c.bits << " bits";
        EXPECT_EQ(U32(file, 18), static_cast<std::uint32_t>(c.width));
    }
}

// Each channel is written as color * 255 / alpha, rounded to nearest and clamped at 255; alpha 0
// writes 0. The alpha byte itself is written unchanged.
TEST(BmpWrite, AlphaCompositedPixelsAreDividedBackByAlpha) {
    struct Case {
        std::uint8_t color, alpha, written;
    };
    const Case cases[] = {
        {0, 0, 0},       {77, 0, 0}, // nothing left to divide
        {200, 255, 200},             // opaque: unchanged
        {100, 128, 199},             // 100 * 255 / 128 = 199.2
        {64, 127, 129},              // 128.5 rounds up
        {1, 2, 128},                 // 127.5 rounds up
        {200, 100, 255},             // 510 is clamped
    };
    Raster spread;
    // One pixel per case in a single row: 7 pixels of 4 bytes are 28 bytes, so no padding lies
    // between them.
    spread.Reset(static_cast<std::int64_t>(std::size(cases)), 1, 32);
    spread.traits.alphaComposited = true;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::uint8_t* p = spread.Row(0) + 4 * i;
        p[0] = p[1] = p[2] = cases[i].color;
        p[3] = cases[i].alpha;
    }
    const Bytes file = Encode(spread);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::size_t at = 54 + 4 * i;
        const Case& c = cases[i];
        EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 4),
                  (Bytes{c.written, c.written, c.written, c.alpha}))
            << int(c.color) << " at alpha " << int(c.alpha);
    }
    // The raster itself is left as it was.
    EXPECT_EQ(spread.Row(0)[4 * 3], 100);
}

// Without the alphaComposited trait a zero alpha leaves the color bytes as they are; the 12 bytes
// need no padding.
TEST(BmpWrite, ThirtyTwoBitRasterWithoutAlphaIsWrittenAsItStands) {
    Raster spread = RandomRaster(3, 1, 32);
    spread.Row(0)[3] = 0;
    const Bytes file = Encode(spread);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), Bytes(spread.Row(0), spread.Row(0) + 12));
}

// 32768 * 32768 * 4 is 2^32 bytes, one more than a 32-bit size field holds.
TEST(BmpWrite, FileTooLargeForTheHeaderFieldsIsRefusedBeforeWriting) {
    // 2^30 pixels can be held, but at 4 bytes each they do not fit a 32-bit file size.
    Raster spread;
    // Fields are set directly rather than through Reset, so no pixel buffer is allocated. The
    // encoder has to refuse from the dimensions alone.
    spread.width = 32768;
    spread.height = 32768;
    spread.bitsPerPixel = 32;
    spread.stride = RowStride(spread.width, 32);
    VectorSink sink;
    try {
        EncodeBmp(spread, sink);
        ADD_FAILURE() << "no error";
    } catch (const EngineError& error) {
        EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(sink.bytes.empty());
}

// A raster may keep rows longer than it needs (a reused buffer); the file's rows
// are as long as the format says all the same.
TEST(BmpWrite, RowsLongerThanTheFileNeedsAreWrittenAtTheFilesStride) {
    // loose keeps 8 extra bytes per row filled with 0xA5, which must not reach the file. Once its
    // buffer is one byte short of stride * height, it must be refused with nothing written.
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        const Raster tight = RandomRaster(5, 3, bits);
        Raster loose = tight;
        loose.stride = tight.stride + 8;
        loose.pixels.assign(loose.stride * 3, 0xA5);
        for (int y = 0; y < 3; ++y) {
            std::copy(tight.Row(y), tight.Row(y) + tight.stride, loose.Row(y));
        }
        EXPECT_EQ(Encode(loose), Encode(tight)) << bits << " bits";
        loose.pixels.resize(loose.stride * 3 - 1);
        VectorSink sink;
        EXPECT_THROW(EncodeBmp(loose, sink), EngineError) << bits << " bits, buffer one byte short";
        EXPECT_TRUE(sink.bytes.empty()) << bits << " bits";
    }
}

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    int bits;
    bool os2Header;
};

class BmpWriteRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Seed 7 fills the pixels, table and masks; the decoder must return the same dimensions, depth,
// header kind, table and masks.
TEST_P(BmpWriteRoundTrip, ReaderGivesBackTheRaster) {
    const RoundTripCase& c = GetParam();
    Raster spread = RandomRaster(c.width, c.height, c.bits, 7);
    spread.traits.os2Header = c.os2Header;
    Raster back;
    DecodeBmp(Encode(spread), back);
    ASSERT_EQ(back.width, spread.width);
    ASSERT_EQ(back.height, spread.height);
    ASSERT_EQ(back.bitsPerPixel, spread.bitsPerPixel);
    EXPECT_EQ(back.traits.os2Header, c.os2Header);
    EXPECT_EQ(back.colorTable, spread.colorTable);
    EXPECT_EQ(back.redMask, spread.redMask);
    EXPECT_EQ(back.greenMask, spread.greenMask);
    EXPECT_EQ(back.blueMask, spread.blueMask);
    const std::size_t used = UsedRowBytes(spread);
    // Bits past the width are random in the source and zero in the file, so both sides are masked
    // before the rows are compared.
    const unsigned spareBits = (static_cast<unsigned>(c.width) * c.bits) % 8;
    const std::uint8_t lastMask = spareBits == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - spareBits));
    for (int y = 0; y < spread.height; ++y) {
        Bytes expected(spread.Row(y), spread.Row(y) + used);
        Bytes got(back.Row(y), back.Row(y) + used);
        expected.back() &= lastMask;
        got.back() &= lastMask;
        ASSERT_EQ(got, expected) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpWriteRoundTrip,
                         testing::Values(RoundTripCase{"OneBit", 37, 5, 1, false},
                                         RoundTripCase{"FourBit", 9, 4, 4, false},
                                         RoundTripCase{"EightBit", 126, 3, 8, false},
                                         RoundTripCase{"SixteenBit", 7, 3, 16, false},
                                         RoundTripCase{"TwentyFourBit", 7, 3, 24, false},
                                         RoundTripCase{"ThirtyTwoBit", 7, 3, 32, false},
                                         RoundTripCase{"Os2EightBit", 5, 2, 8, true},
                                         RoundTripCase{"Os2TwentyFourBit", 5, 2, 24, true},
                                         // More than one chunk of rows on its way to the sink.
                                         RoundTripCase{"LargeTwentyFourBit", 701, 600, 24, false}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

} // namespace
} // namespace vornalis
