/*
 * Checks the JPEG encoder from both sides: the file structure it writes, and the pixels that
 * libjpeg decodes from it. Encode collects EncodeJpeg's output through a VectorSink. ReadSegments
 * splits the file into marker segments, so that marker order, the JFIF header, the frame header
 * and the quantisation and Huffman tables can be compared byte for byte. DecodeWithLibjpeg decodes
 * the file with libjpeg to RGB, using setjmp and longjmp for its errors. Gradient and noise
 * rasters serve as inputs, and TwentyFourBitCopy builds the 24-bit equivalent of any pixel format,
 * so that encoded output can be compared between formats.
 */
#include "codecs/jpeg/JpegWrite.h"
#include "Error.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace vornalis {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One marker segment: the byte after 0xFF, and the payload that follows the two length bytes.
struct Segment {
    std::uint8_t marker = 0;
    Bytes data; // without the length field
};

// Splits a JPEG file into its marker segments; the entropy-coded data after
// SOS is skipped up to the next marker that is not a restart marker.
std::vector<Segment> ReadSegments(const Bytes& file) {
    std::vector<Segment> segments;
    std::size_t at = 0;
    // Each pass needs two bytes for a marker; a file that ends on a single stray byte leaves the
    // loop silently.
    while (at + 2 <= file.size()) {
        if (file[at] != 0xFF) {
            ADD_FAILURE() << "no marker at " << at;
            break;
        }
        Segment segment{file[at + 1], {}};
        at += 2;
        // The start- and end-of-image markers carry no length field. Parsing stops at
        // end-of-image, and any bytes after it fail the test.
        if (segment.marker == 0xD8 || segment.marker == 0xD9) {
            segments.push_back(segment);
            if (segment.marker == 0xD9) {
                EXPECT_EQ(at, file.size()) << "bytes after EOI";
                break;
            }
            continue;
        }
        if (at + 2 > file.size()) {
            ADD_FAILURE() << "truncated segment";
            break;
        }
        // The big-endian length counts its own two bytes, so the payload is length - 2 bytes. A
        // length of 0x0043 gives 65 bytes of payload.
        const std::size_t length = (file[at] << 8) | file[at + 1];
        if (length < 2 || at + length > file.size()) {
            ADD_FAILURE() << "bad segment length at " << at;
            break;
        }
        segment.data.assign(file.begin() + at + 2, file.begin() + at + length);
        at += length;
        if (segment.marker == 0xDA) {
            // Skips the entropy-coded data after the scan header. 0xFF00 is a stuffed data byte
            // and 0xFFD0 to 0xFFD7 are restart markers inside the scan; the first 0xFF followed by
            // any other byte starts the next segment.
            while (at + 1 < file.size() &&
                   !(file[at] == 0xFF && file[at + 1] != 0 && (file[at + 1] < 0xD0 || file[at + 1] > 0xD7))) {
                ++at;
            }
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

Bytes Encode(const Raster& raster) {
    VectorSink sink;
    EncodeJpeg(raster, sink);
    return sink.bytes;
}

// A smooth picture: gradients in every channel, so that quantisation and the
// halved chroma resolution change it only a little.
Raster GradientRaster(int width, int height) {
    Raster raster;
    raster.Reset(width, height, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = raster.Row(y) + 3 * x;
            // Bytes are stored blue, green, red, so the blue channel runs left to right, green top
            // to bottom, and red along the diagonal.
            pixel[0] = static_cast<std::uint8_t>(255 * x / width);
            pixel[1] = static_cast<std::uint8_t>(255 * y / height);
            pixel[2] = static_cast<std::uint8_t>(255 * (x + y) / (width + height));
        }
    }
    return raster;
}

// A deterministic hash of the coordinates, so every run produces the same noisy raster without
// using a random generator.
std::uint8_t Noise(int x, int y) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return static_cast<std::uint8_t>(h);
}

Raster NoiseRaster(int width, int height, int bitsPerPixel) {
    Raster raster;
    raster.Reset(width, height, bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        // Fills every byte of each row up to stride, padding included, with i as a byte index and
        // not a pixel index, so it serves every bit depth.
        for (std::size_t i = 0; i < raster.stride; ++i) {
            raster.Row(y)[i] = Noise(static_cast<int>(i), y);
        }
    }
    return raster;
}

// The 24-bit raster of the given colours, pixel by pixel.
template <typename ColourOf> Raster TwentyFourBitCopy(const Raster& source, ColourOf colourOf) {
    Raster copy;
    copy.Reset(source.width, source.height, 24);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const Rgb colour = colourOf(x, y);
            std::uint8_t* pixel = copy.Row(y) + 3 * x;
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
        }
    }
    return copy;
}

TEST(JpegWrite, WritesExactlyTheBaselineMarkerSequence) {
    const auto segments = ReadSegments(Encode(GradientRaster(64, 48)));
    std::vector<int> markers;
    for (const Segment& segment : segments) {
        markers.push_back(segment.marker);
    }
    // Start of image, JFIF APP0, two quantisation tables, a baseline frame, four Huffman tables,
    // one scan and end of image. Any extra or reordered segment fails the test.
    const std::vector<int> expected = {0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
    EXPECT_EQ(markers, expected);
}

TEST(JpegWrite, WritesJfifOnePointZeroOneWithoutDensityOrThumbnail) {
    const auto segments = ReadSegments(Encode(GradientRaster(16, 16)));
    ASSERT_GE(segments.size(), 2u);
    // "JFIF" and its terminating zero, version 1.01, density units 0 with a 1:1 density, and a 0 x
    // 0 thumbnail.
    const Bytes expected = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(segments[1].data, expected);
}

TEST(JpegWrite, FrameIsThreeComponentYCbCrWithChromaHalvedBothWays) {
    const auto segments = ReadSegments(Encode(GradientRaster(123, 45)));
    const auto frame =
        std::find_if(segments.begin(), segments.end(), [](const Segment& s) { return s.marker == 0xC0; });
    ASSERT_NE(frame, segments.end());
    // precision 8, height 45, width 123, then id, sampling, quantisation table per component
    const Bytes expected = {8, 0, 45, 0, 123, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(frame->data, expected);
}

// The standard tables scaled for quality 90 (factor 20%), stored in zig-zag order.
TEST(JpegWrite, QuantisationTablesAreTheStandardOnesAtQualityNinety) {
    const int luminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    int chrominance[64];
    std::fill(std::begin(chrominance), std::end(chrominance), 99);
    const int chrominanceTop[4][4] = {{17, 18, 24, 47}, {18, 21, 26, 66}, {24, 26, 56, 99}, {47, 66, 99, 99}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            chrominance[row * 8 + column] = chrominanceTop[row][column];
        }
    }
    const int zigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Scales each standard entry by 20%, rounded and clamped to 1 to 255, then writes the entries
    // in zig-zag order after a leading byte that holds precision 0 and the table id. For example,
    // the luminance 16 becomes (320+50)/100 = 3, and a chrominance 99 becomes 20.
    const auto scaled = [&](const int* table, int tableId) {
        Bytes data = {static_cast<std::uint8_t>(tableId)}; // 8-bit precision, table id
        for (const int position : zigZag) {
            data.push_back(static_cast<std::uint8_t>(std::clamp((table[position] * 20 + 50) / 100, 1, 255)));
        }
        return data;
    };

    std::vector<Bytes> tables;
    for (const Segment& segment : ReadSegments(Encode(GradientRaster(32, 32)))) {
        if (segment.marker == 0xDB) {
            tables.push_back(segment.data);
        }
    }
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], scaled(luminance, 0));
    EXPECT_EQ(tables[1], scaled(chrominance, 1));
}

// Code-length counts of the four standard Huffman tables: a file with
// optimised tables would carry other counts.
TEST(JpegWrite, HuffmanTablesAreTheStandardOnes) {
    // The first byte of each table gives its class in the high nibble (0 DC, 1 AC) and its id in
    // the low nibble. The 16 bytes that follow count the codes of each length from 1 to 16 bits.
    const std::vector<std::pair<int, Bytes>> expected = {
        {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}},
        {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
    };
    std::vector<std::pair<int, Bytes>> found;
    // A noisy raster uses many different symbols, so tables optimised for the image would show
    // counts that differ from the standard ones.
    for (const Segment& segment : ReadSegments(Encode(NoiseRaster(40, 40, 24)))) {
        if (segment.marker == 0xC4) {
            ASSERT_GE(segment.data.size(), 17u);
            found.emplace_back(segment.data[0], Bytes(segment.data.begin() + 1, segment.data.begin() + 17));
        }
    }
    EXPECT_EQ(found, expected);
}

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;
    Bytes rgb;
};

struct DecodeErrors {
    // The manager is the first member, so the err pointer libjpeg hands to JumpOnError points at
    // the start of the DecodeErrors object and can be cast back to it.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->jump, 1);
}

DecodedJpeg DecodeWithLibjpeg(const Bytes& file) {
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JumpOnError;
    DecodedJpeg decoded;
    // When libjpeg reports an error, control returns here with a nonzero value; the struct is
    // destroyed, the test is failed, and an empty result whose width is 0 is returned.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        ADD_FAILURE() << "libjpeg cannot decode the file";
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // The component count is read from the header before RGB output is requested, so it records
    // what the file holds, not what libjpeg converts to.
    decoded.components = info.num_components;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    decoded.width = static_cast<int>(info.output_width);
    decoded.height = static_cast<int>(info.output_height);
    decoded.rgb.resize(static_cast<std::size_t>(decoded.width) * decoded.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &decoded.rgb[static_cast<std::size_t>(info.output_scanline) * decoded.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

// JPEG is lossy: quality 90 quantisation and chroma at half resolution move a
// smooth picture's samples by a few levels (5 at most with this library),
// never by much; the margin leaves room for its SIMD paths on other processors.
TEST(JpegWrite, DecodesThroughLibjpegCloseToTheSpread) {
    const Raster raster = GradientRaster(203, 97);
    const DecodedJpeg decoded = DecodeWithLibjpeg(Encode(raster));
    ASSERT_EQ(decoded.width, raster.width);
    ASSERT_EQ(decoded.height, raster.height);
    EXPECT_EQ(decoded.components, 3);
    int largestDifference = 0;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const std::uint8_t* source = raster.Row(y) + 3 * x;
            const std::uint8_t* result = &decoded.rgb[3 * (y * raster.width + x)];
            for (int channel = 0; channel < 3; ++channel) {
                // source[2 - channel] maps the raster's blue-green-red order onto libjpeg's
                // red-green-blue output.
                largestDifference =
                    std::max(largestDifference, std::abs(source[2 - channel] - result[channel]));
            }
        }
    }
    EXPECT_LE(largestDifference, 8);
}

TEST(JpegWrite, GreyscaleSpreadBecomesThreeComponentsOfGrey) {
    Raster raster;
    raster.Reset(50, 30, 8);
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        // A 256-entry table where each index is its own grey level, so that 5 * x gives levels 0
        // to 245 across the 50 columns.
        raster.colorTable.push_back(ColorEntry{level, level, level, 0});
    }
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            raster.Row(y)[x] = static_cast<std::uint8_t>(5 * x);
        }
    }
    const DecodedJpeg decoded = DecodeWithLibjpeg(Encode(raster));
    EXPECT_EQ(decoded.components, 3);
    for (std::size_t i = 0; i < decoded.rgb.size(); i += 3) {
        // R, G and B of each decoded pixel must stay within 2 of one another: the chroma stays
        // flat, even though three components are written.
        ASSERT_LE(std::abs(decoded.rgb[i] - decoded.rgb[i + 1]), 2) << "pixel " << i / 3;
        ASSERT_LE(std::abs(decoded.rgb[i] - decoded.rgb[i + 2]), 2) << "pixel " << i / 3;
    }
}

// Every pixel format is encoded as the 24-bit raster of its colours would be,
// byte for byte.
TEST(JpegWrite, EveryPixelFormatEncodesAsItsColoursInTwentyFourBits) {
    for (const int bitsPerPixel : {1, 4, 8}) {
        Raster indexed = NoiseRaster(45, 21, bitsPerPixel);
        // a short table: indices past it are black
        for (int i = 0; i + 1 < (1 << bitsPerPixel); ++i) {
            indexed.colorTable.push_back(ColorEntry{static_cast<std::uint8_t>(i * 3),
                                                    static_cast<std::uint8_t>(200 - i / 2),
                                                    static_cast<std::uint8_t>(i * 11), 0});
        }
        const Raster expected = TwentyFourBitCopy(indexed, [&](int x, int y) {
            const int bitOffset = x * bitsPerPixel;
            // Pixels are packed from the most significant bit down. At 4 bits per pixel, x = 3
            // gives bit offset 12: byte 1, shifted by 8 - 4 - 4 = 0, so the low nibble.
            const int index = (indexed.Row(y)[bitOffset / 8] >> (8 - bitsPerPixel - bitOffset % 8)) &
                              ((1 << bitsPerPixel) - 1);
            if (static_cast<std::size_t>(index) >= indexed.colorTable.size()) {
                return Rgb{};
            }
            const ColorEntry& entry = indexed.colorTable[index];
            return Rgb{entry.red, entry.green, entry.blue};
        });
        EXPECT_EQ(Encode(indexed), Encode(expected)) << bitsPerPixel << " bits";
    }

    Raster sixteen = NoiseRaster(45, 21, 16);
    sixteen.redMask = 0x7C00;
    sixteen.greenMask = 0x03E0;
    sixteen.blueMask = 0x001F;
    const Raster sixteenExpected = TwentyFourBitCopy(sixteen, [&](int x, int y) {
        // The 16-bit pixel is little-endian, and the masks set above make it five bits each of
        // red, green and blue.
        const unsigned word = sixteen.Row(y)[2 * x] | (sixteen.Row(y)[2 * x + 1] << 8);
        // Widens five bits to eight by repeating the top bits in the low ones, so 31 becomes 248 |
        // 7 = 255 and 16 becomes 128 | 4 = 132.
        const auto widen = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
        return Rgb{widen((word >> 10) & 31), widen((word >> 5) & 31), widen(word & 31)};
    });
    EXPECT_EQ(Encode(sixteen), Encode(sixteenExpected)) << "16 bits";

    const Raster thirtyTwo = NoiseRaster(45, 21, 32);
    const Raster thirtyTwoExpected = TwentyFourBitCopy(thirtyTwo, [&](int x, int y) {
        const std::uint8_t* pixel = thirtyTwo.Row(y) + 4 * x;
        // The fourth byte of each 32-bit pixel is ignored; only blue, green and red are encoded.
        return Rgb{pixel[2], pixel[1], pixel[0]};
    });
    EXPECT_EQ(Encode(thirtyTwo), Encode(thirtyTwoExpected)) << "32 bits";

    Raster withTable = GradientRaster(45, 21);
    const Bytes plain = Encode(withTable);
    // A colour table attached to a 24-bit raster must not change a single byte of the output.
    withTable.colorTable.assign(256, ColorEntry{9, 9, 9, 0});
    EXPECT_EQ(Encode(withTable), plain) << "24 bits with a colour table";
}

TEST(JpegWrite, ImageTooLargeForJpegIsRefusedCleanly) {
    Raster wide;
    // A width of 70000 cannot be written into the frame header's 16-bit width field, so the
    // encoder must throw EngineError and not write a wrong file.
    wide.Reset(70000, 1, 8);
    wide.colorTable.assign(256, ColorEntry{});
    VectorSink sink;
    EXPECT_THROW(EncodeJpeg(wide, sink), EngineError);
}

} // namespace
} // namespace vornalis
