/*
 * Tests the PNG encoder by encoding generated rasters and checking its output against readings
 * made without it. ReadChunks splits each output into CRC-checked chunks. ChunkTypes, FindChunk
 * and ImageData then pick out the chunk order, a single chunk and the joined IDAT stream, which
 * Inflate unpacks into filtered rows. NoiseRaster builds the inputs and ExpectedColour computes
 * each pixel's colour independently, so unfiltered rows, libpng's decoded pixels and tRNS contents
 * can all be compared with it. Parameterised suites cover each raster depth and each transparency
 * case; the remaining tests pin IDAT splitting, zlib settings, palette padding and independence
 * from row padding, with pngcheck as an optional outside check.
 */
#include "codecs/png/PngWrite.h"
#include "Error.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One chunk's type code and payload; the length and CRC are dropped once ReadChunks has checked
// them.
struct Chunk {
    std::string type;
    Bytes data;
};

std::uint32_t BigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Splits a PNG file into its chunks, checking the signature, every length
// against the file's end and every CRC.
std::vector<Chunk> ReadChunks(const Bytes& file) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), kSignature, 8), 0);
    std::size_t at = 8;
    while (at < file.size()) {
        // Twelve bytes is the smallest chunk (length, type, CRC, no data); checking this first
        // keeps the subtraction below from wrapping.
        if (file.size() - at < 12) {
            ADD_FAILURE() << "truncated chunk at " << at;
            break;
        }
        const std::uint32_t length = BigEndian32(&file[at]);
        // Written as a subtraction rather than at + 12 + length > size, so a huge length field
        // cannot overflow the sum.
        if (file.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk at " << at << " runs past the end";
            break;
        }
        Chunk chunk{std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
                    Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)};
        // The CRC covers the type and data but not the length field; crc32(0, nullptr, 0) yields
        // zlib's starting CRC value.
        const auto crc = crc32(crc32(0, nullptr, 0), &file[at + 4], 4 + length);
        EXPECT_EQ(BigEndian32(&file[at + 8 + length]), crc) << "CRC of " << chunk.type;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// Collapses each run of adjacent IDAT chunks into one entry, so order checks hold however the
// encoder splits the data; IDATs separated by another chunk would still appear twice.
std::vector<std::string> ChunkTypes(const std::vector<Chunk>& chunks) {
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks) {
        if (chunk.type != "IDAT" || types.empty() || types.back() != "IDAT") {
            types.push_back(chunk.type);
        }
    }
    return types;
}

// First chunk of that type, or nullptr; the pointer is valid only while the vector passed in
// lives.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& chunk : chunks) {
        if (chunk.type == type) {
            return &chunk;
        }
    }
    return nullptr;
}

// Joins IDAT payloads in file order, since one zlib stream may be split across many chunks.
Bytes ImageData(const std::vector<Chunk>& chunks) {
    Bytes data;
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT") {
            data.insert(data.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    return data;
}

// Inflates the zlib stream, which must end exactly where the data ends.
Bytes Inflate(const Bytes& compressed) {
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    Bytes result;
    std::array<std::uint8_t, 1 << 16> block;
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    // Each pass drains up to 64 KiB of output; the loop stops at the stream's end or on any error,
    // including input running out, which the checks below then report.
    while (status == Z_OK) {
        stream.next_out = block.data();
        stream.avail_out = block.size();
        status = inflate(&stream, Z_NO_FLUSH);
        result.insert(result.end(), block.data(), block.data() + (block.size() - stream.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the zlib stream";
    inflateEnd(&stream);
    return result;
}

// A pattern that differs from pixel to pixel and from row to row.
std::uint8_t Noise(int x, int y, int channel) {
    // Multiplies each argument by its own constant and mixes with xor-shifts, so neighbouring
    // bytes share no simple pattern; only the low byte is returned.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                      static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(channel) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return static_cast<std::uint8_t>(h);
}

// A raster of the given format filled with noise; indexed rasters get a full
// colour table of distinct colours and 16-bit rasters 5-6-5 masks.
Raster NoiseRaster(int width, int height, int bitsPerPixel) {
    Raster raster;
    raster.Reset(width, height, bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        // Every byte up to stride is filled, row padding included, with the byte index passed as x
        // and the channel fixed at 7.
        for (std::size_t i = 0; i < raster.stride; ++i) {
            raster.Row(y)[i] = Noise(static_cast<int>(i), y, 7);
        }
    }
    if (bitsPerPixel <= 8) {
        // Entry i holds i, 255 - i and i * 7 truncated to a byte in its first three fields, so the
        // first field alone keeps all 2^bitsPerPixel entries distinct; i = 40 gives 40, 215, 24.
        for (int i = 0; i < (1 << bitsPerPixel); ++i) {
            raster.colorTable.push_back(ColorEntry{static_cast<std::uint8_t>(i),
                                                   static_cast<std::uint8_t>(255 - i),
                                                   static_cast<std::uint8_t>(i * 7), 0});
        }
    }
    if (bitsPerPixel == 16) {
        // ExpectedColour treats any green mask other than 0x03E0 as this 5-6-5 layout.
        raster.redMask = 0xF800;
        raster.greenMask = 0x07E0;
        raster.blueMask = 0x001F;
    }
    return raster;
}

// The colour of one pixel, worked out independently of the encoder.
Rgb ExpectedColour(const Raster& raster, int x, int y) {
    const std::uint8_t* row = raster.Row(y);
    switch (raster.bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        const int depth = raster.bitsPerPixel;
        const int bitOffset = x * depth;
        // Indices are packed from the high bits down: with depth 4 and x = 3, bitOffset is 12, so
        // byte 1 is shifted by 8 - 4 - 4 = 0 and the low nibble is used.
        const int index = (row[bitOffset / 8] >> (8 - depth - bitOffset % 8)) & ((1 << depth) - 1);
        // An index past the table gives a value-initialised Rgb instead of reading out of range.
        if (static_cast<std::size_t>(index) >= raster.colorTable.size()) {
            return Rgb{};
        }
        const ColorEntry& entry = raster.colorTable[index];
        return Rgb{entry.red, entry.green, entry.blue};
    }
    case 16: {
        // 16-bit pixels are read as little-endian words.
        const unsigned word = row[2 * x] | (row[2 * x + 1] << 8);
        if (raster.greenMask == 0x03E0) {
            const unsigned r = (word >> 10) & 31, g = (word >> 5) & 31, b = word & 31;
            // Widens 5 bits to 8 by repeating the top bits: 31 gives 248 | 7 = 255, and 16 gives
            // 128 | 4 = 132.
            return Rgb{static_cast<std::uint8_t>((r << 3) | (r >> 2)),
                       static_cast<std::uint8_t>((g << 3) | (g >> 2)),
                       static_cast<std::uint8_t>((b << 3) | (b >> 2))};
        }
        // In 5-6-5, green keeps six bits and is widened as (g << 2) | (g >> 4), so 63 gives 255.
        const unsigned r = (word >> 11) & 31, g = (word >> 5) & 63, b = word & 31;
        return Rgb{static_cast<std::uint8_t>((r << 3) | (r >> 2)),
                   static_cast<std::uint8_t>((g << 2) | (g >> 4)),
                   static_cast<std::uint8_t>((b << 3) | (b >> 2))};
    }
    default: {
        // 24- and 32-bit pixels store blue, green, red in that order; a 32-bit pixel's fourth byte
        // is ignored.
        const std::uint8_t* pixel = row + x * (raster.bitsPerPixel / 8);
        return Rgb{pixel[2], pixel[1], pixel[0]};
    }
    }
}

Bytes Encode(const Raster& raster) {
    VectorSink sink;
    EncodePng(raster, sink);
    return sink.bytes;
}

// RGBA bytes row after row, four per pixel, with no padding between rows.
struct Decoded {
    int width = 0;
    int height = 0;
    Bytes rgba;
};

// Decodes through libpng's simplified reader into 8-bit RGBA; the palette and
// the transparency chunk are applied by libpng.
Decoded DecodeWithLibpng(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
    // The format is set after begin_read, so PNG_IMAGE_SIZE below sizes the buffer at four bytes
    // per pixel.
    image.format = PNG_FORMAT_RGBA;
    Decoded decoded{static_cast<int>(image.width), static_cast<int>(image.height),
                    Bytes(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 asks libpng for the tight width * 4 stride.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) << image.message;
    png_image_free(&image);
    return decoded;
}

// Raster depth and width, plus the colour type and bit depth the IHDR should carry; colour type 3
// is palette and 2 is RGB.
struct FormatCase {
    const char* name;
    int bitsPerPixel;
    int width;
    int colourType;
    int bitDepth;
};

// Widths are odd, so packed rows end part-way through a byte: 37 one-bit pixels fill 4 bytes and 5
// bits of a fifth.
const FormatCase kFormatCases[] = {
    {"OneBitPalette", 1, 37, 3, 1},     {"FourBitPalette", 4, 19, 3, 4},
    {"EightBitPalette", 8, 23, 3, 8},   {"SixteenBitToRgb", 16, 21, 2, 8},
    {"TwentyFourBitRgb", 24, 17, 2, 8}, {"ThirtyTwoBitDropsAlpha", 32, 13, 2, 8},
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.name;
}

class PngWriteFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(PngWriteFormat, WritesHeaderPaletteAndChunkOrder) {
    const FormatCase& format = GetParam();
    const Raster raster = NoiseRaster(format.width, 11, format.bitsPerPixel);
    const auto chunks = ReadChunks(Encode(raster));

    const bool palette = format.colourType == 3;
    const std::vector<std::string> expected = palette
                                                  ? std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}
                                                  : std::vector<std::string>{"IHDR", "IDAT", "IEND"};
    EXPECT_EQ(ChunkTypes(chunks), expected);

    const Chunk& header = chunks.front();
    ASSERT_EQ(header.data.size(), 13u);
    EXPECT_EQ(BigEndian32(&header.data[0]), static_cast<std::uint32_t>(format.width));
    EXPECT_EQ(BigEndian32(&header.data[4]), 11u);
    EXPECT_EQ(header.data[8], format.bitDepth);
    EXPECT_EQ(header.data[9], format.colourType);
    EXPECT_EQ(header.data[10], 0); // deflate
    EXPECT_EQ(header.data[11], 0); // adaptive filtering
    EXPECT_EQ(header.data[12], 0); // not interlaced
    EXPECT_TRUE(chunks.back().data.empty());

    if (palette) {
        const Chunk* plte = FindChunk(chunks, "PLTE");
        ASSERT_NE(plte, nullptr);
        // The palette is always full for the depth: 3 << 4 = 48 bytes for 4-bit.
        ASSERT_EQ(plte->data.size(), 3u << format.bitsPerPixel);
        for (std::size_t i = 0; i < raster.colorTable.size(); ++i) {
            const ColorEntry& entry = raster.colorTable[i];
            // NoiseRaster fills every table slot, so every palette entry is compared.
            EXPECT_EQ(plte->data[3 * i], entry.red);
            EXPECT_EQ(plte->data[3 * i + 1], entry.green);
            EXPECT_EQ(plte->data[3 * i + 2], entry.blue);
        }
    }
}

// Every row starts with filter byte 1, and undoing the Sub filter gives back
// the samples: the raster's packed indices, or its colours as R, G, B.
TEST_P(PngWriteFormat, FiltersEveryRowWithSub) {
    const FormatCase& format = GetParam();
    const Raster raster = NoiseRaster(format.width, 9, format.bitsPerPixel);
    const Bytes rows = Inflate(ImageData(ReadChunks(Encode(raster))));

    const bool palette = format.colourType == 3;
    // Palette rows keep the raster's packed width, (19 * 4 + 7) / 8 = 10 bytes in the 4-bit case;
    // every other depth becomes three bytes per pixel.
    const std::size_t rowBytes = palette ? (format.width * format.bitsPerPixel + 7) / 8 : format.width * 3u;
    // The Sub filter steps back one byte for depths under 8 bits and three bytes for 8-bit RGB.
    const std::size_t bytesPerPixel = palette ? 1 : 3;
    ASSERT_EQ(rows.size(), (1 + rowBytes) * raster.height);
    for (int y = 0; y < raster.height; ++y) {
        const std::uint8_t* filtered = &rows[y * (1 + rowBytes)];
        EXPECT_EQ(filtered[0], 1) << "row " << y;
        Bytes samples(filtered + 1, filtered + 1 + rowBytes);
        // Undoes Sub by adding the already restored byte bytesPerPixel earlier, modulo 256; the
        // first bytesPerPixel bytes carry no prediction.
        for (std::size_t i = bytesPerPixel; i < rowBytes; ++i) {
            samples[i] = static_cast<std::uint8_t>(samples[i] + samples[i - bytesPerPixel]);
        }
        // Only one of this loop and the next runs, because the palette flag is folded into each
        // loop condition.
        for (int x = 0; x < raster.width && !palette; ++x) {
            const Rgb colour = ExpectedColour(raster, x, y);
            ASSERT_EQ((Rgb{samples[3 * x], samples[3 * x + 1], samples[3 * x + 2]}), colour) << x << "," << y;
        }
        // The last byte is skipped because its padding bits need not match the raster's; for 19
        // four-bit pixels it holds one index and four padding bits.
        for (std::size_t i = 0; i + 1 < rowBytes && palette; ++i) {
            ASSERT_EQ(samples[i], raster.Row(y)[i]) << i << "," << y;
        }
    }
}

TEST_P(PngWriteFormat, DecodesThroughLibpngToTheSamePixels) {
    const FormatCase& format = GetParam();
    const Raster raster = NoiseRaster(format.width, 14, format.bitsPerPixel);
    const Decoded decoded = DecodeWithLibpng(Encode(raster));
    ASSERT_EQ(decoded.width, raster.width);
    ASSERT_EQ(decoded.height, raster.height);
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const std::uint8_t* pixel = &decoded.rgba[4 * (y * raster.width + x)];
            ASSERT_EQ((Rgb{pixel[0], pixel[1], pixel[2]}), ExpectedColour(raster, x, y)) << x << "," << y;
            // Every alpha must be 255 here.
            ASSERT_EQ(pixel[3], 255) << x << "," << y;
        }
    }
}

// The name generator uses each case's name, so names must stay unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(PngWrite, PngWriteFormat, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(PngWrite, SplitsLargeImageDataIntoFullIdatChunksAndOneShorterLast) {
    // A 6000-byte row plus its filter byte, 1400 times, gives 8,401,400 bytes of noise, enough for
    // several chunks.
    const Raster raster = NoiseRaster(2000, 1400, 24);
    const auto chunks = ReadChunks(Encode(raster));
    std::vector<std::size_t> idatSizes;
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT") {
            idatSizes.push_back(chunk.data.size());
        }
    }
    ASSERT_GT(idatSizes.size(), 2u);
    for (std::size_t i = 0; i + 1 < idatSizes.size(); ++i) {
        // Every chunk but the last must be exactly 65535 bytes.
        ASSERT_EQ(idatSizes[i], 65535u) << "IDAT " << i;
    }
    EXPECT_GT(idatSizes.back(), 0u);
    EXPECT_LE(idatSizes.back(), 65535u);
    // A single IDAT entry here means all the IDAT chunks are adjacent.
    EXPECT_EQ(ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    const Bytes data = ImageData(chunks);
    const Bytes rows = Inflate(data);
    ASSERT_EQ(rows.size(), 1400u * (1 + 6000));
    for (int y = 0; y < 1400; ++y) {
        // Each row's filter byte sits at a multiple of 6001.
        ASSERT_EQ(rows[y * 6001u], 1) << "row " << y;
    }
}

// The zlib header names deflate with a 32 KiB window (0x78) and, for level 7,
// the "maximum compression" level class 3 (0xDA).
TEST(PngWrite, ImageDataIsOneZlibStreamAtLevelSevenWithFullWindow) {
    const Bytes data = ImageData(ReadChunks(Encode(NoiseRaster(300, 200, 24))));
    ASSERT_GE(data.size(), 2u);
    // 0x78DA is a multiple of 31 (998 * 31), as the zlib header check bits require.
    EXPECT_EQ(data[0], 0x78);
    EXPECT_EQ(data[1], 0xDA);

    // The same rows compressed by zlib with those settings give the same bytes.
    const Bytes rows = Inflate(data);
    z_stream stream{};
    // Level 7, 15 window bits, memory level 8 and the default strategy; equal output pins these as
    // well as what the header shows.
    ASSERT_EQ(deflateInit2(&stream, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is large enough that a single Z_FINISH call must complete the stream.
    Bytes expected(deflateBound(&stream, rows.size()));
    stream.next_in = const_cast<Bytef*>(rows.data());
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = expected.data();
    stream.avail_out = static_cast<uInt>(expected.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    expected.resize(stream.total_out);
    deflateEnd(&stream);
    EXPECT_EQ(data, expected);
}

// A greyscale page brings 256 grey entries to a 24-bit spread; the file stays RGB.
TEST(PngWrite, TwentyFourBitSpreadWithAColourTableIsWrittenAsRgb) {
    Raster raster = NoiseRaster(31, 12, 24);
    // Encoded before the table is added, so the two outputs can be compared byte for byte.
    const Bytes plain = Encode(raster);
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        raster.colorTable.push_back(ColorEntry{level, level, level, 0});
    }
    const Bytes file = Encode(raster);
    EXPECT_EQ(ChunkTypes(ReadChunks(file)), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // The table changes nothing at all, not just the chunk list.
    EXPECT_EQ(file, plain);
}

TEST(PngWrite, PadsAShortColourTableWithBlackToTheFullPalette) {
    Raster raster;
    raster.Reset(5, 2, 4);
    // 0x10 puts index 1 in each even pixel and index 0 in each odd one, both inside the short
    // table.
    std::fill(raster.pixels.begin(), raster.pixels.end(), 0x10);
    raster.colorTable = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    const auto chunks = ReadChunks(Encode(raster));
    const Chunk* plte = FindChunk(chunks, "PLTE");
    ASSERT_NE(plte, nullptr);
    // 16 entries make 48 bytes; each initialiser's first three values appear reversed in the
    // palette, {10, 20, 30, 0} becoming 30, 20, 10, and the padding stays 0.
    Bytes expected(48, 0);
    const std::uint8_t known[] = {30, 20, 10, 60, 50, 40, 90, 80, 70};
    std::copy(std::begin(known), std::end(known), expected.begin());
    EXPECT_EQ(plte->data, expected);
}

// Whatever the raster holds in the padding bits of a row's last byte, the file
// is the same.
TEST(PngWrite, OutputDoesNotDependOnRowPadding) {
    Raster clean = NoiseRaster(13, 6, 1);
    Raster dirty = clean;
    for (int y = 0; y < clean.height; ++y) {
        // In a 13-pixel 1-bit row, byte 1 holds pixels 8 to 12 in its top five bits; its low three
        // bits are padding, cleared in one copy and set in the other.
        clean.Row(y)[1] &= 0xF8;
        dirty.Row(y)[1] |= 0x07;
        // Bytes from 2 up to stride lie wholly past the pixels and get opposite fills.
        std::fill(clean.Row(y) + 2, clean.Row(y) + clean.stride, 0x00);
        std::fill(dirty.Row(y) + 2, dirty.Row(y) + dirty.stride, 0xFF);
    }
    EXPECT_EQ(Encode(clean), Encode(dirty));
}

struct TransparencyCase {
    const char* name;
    int bitsPerPixel;
    std::vector<ColorEntry> colorTable;
    Rgb colour;
    Bytes expectedTrns; // empty: no tRNS chunk
};

// RGB tRNS holds three big-endian 16-bit samples, each 8-bit value in the low byte. Palette tRNS
// runs up to the first matching entry, 255 before it and 0 at it. A colour found only in the black
// padding of a short table still matches, as entry 1 does in the 1-bit case.
const TransparencyCase kTransparencyCases[] = {
    {"RgbGivesSixteenBitSamples", 24, {}, Rgb{0x12, 0x34, 0xFE}, {0, 0x12, 0, 0x34, 0, 0xFE}},
    {"SixteenBitRgb", 16, {}, Rgb{255, 0, 8}, {0, 255, 0, 0, 0, 8}},
    {"ThirtyTwoBitRgb", 32, {}, Rgb{1, 2, 3}, {0, 1, 0, 2, 0, 3}},
    {"PaletteMarksEntriesUpToTheColour",
     8,
     {{1, 1, 1, 0}, {2, 2, 2, 0}, {30, 20, 10, 0}, {4, 4, 4, 0}},
     Rgb{10, 20, 30},
     {255, 255, 0}},
    {"PaletteColourAtIndexZero", 4, {{30, 20, 10, 0}, {2, 2, 2, 0}}, Rgb{10, 20, 30}, {0}},
    {"PaletteUsesTheFirstOfTwoEqualEntries",
     8,
     {{1, 1, 1, 0}, {3, 2, 1, 0}, {9, 9, 9, 0}, {3, 2, 1, 0}},
     Rgb{1, 2, 3},
     {255, 0}},
    {"PaletteWithoutTheColourGetsNoChunk", 8, {{1, 1, 1, 0}, {2, 2, 2, 0}}, Rgb{10, 20, 30}, {}},
    {"ColourInPaddingOfShortTableIsInThePalette", 1, {{255, 255, 255, 0}}, Rgb{0, 0, 0}, {255, 0}},
};

void PrintTo(const TransparencyCase& test, std::ostream* out) {
    *out << test.name;
}

class PngWriteTransparency : public testing::TestWithParam<TransparencyCase> {};

TEST_P(PngWriteTransparency, MarksTheColourAsWritten) {
    const TransparencyCase& test = GetParam();
    Raster raster = NoiseRaster(6, 3, test.bitsPerPixel);
    if (test.bitsPerPixel <= 8) {
        // Indexed rasters get the case's table and every pixel set to index 0, so the noise cannot
        // affect the result.
        raster.colorTable = test.colorTable;
        std::fill(raster.pixels.begin(), raster.pixels.end(), 0);
    }
    raster.traits.transparentColor = test.colour;
    const auto chunks = ReadChunks(Encode(raster));
    const Chunk* trns = FindChunk(chunks, "tRNS");
    if (test.expectedTrns.empty()) {
        EXPECT_EQ(trns, nullptr);
        return;
    }
    ASSERT_NE(trns, nullptr);
    EXPECT_EQ(trns->data, test.expectedTrns);
    const auto types = ChunkTypes(chunks);
    // tRNS must come after PLTE and before the first IDAT.
    const std::vector<std::string> expected =
        test.bitsPerPixel <= 8 ? std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}
                               : std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"};
    EXPECT_EQ(types, expected);
}

INSTANTIATE_TEST_SUITE_P(PngWrite, PngWriteTransparency, testing::ValuesIn(kTransparencyCases),
                         [](const testing::TestParamInfo<TransparencyCase>& info) {
                             return info.param.name;
                         });

// libpng reads the marked colour as fully transparent and every other one as opaque.
TEST(PngWrite, LibpngSeesOnlyTheMarkedColourAsTransparent) {
    for (const int bitsPerPixel : {8, 24}) {
        Raster raster = NoiseRaster(40, 30, bitsPerPixel);
        // The marked colour is taken from pixel (3, 4), so at least one pixel carries it.
        const Rgb marked = ExpectedColour(raster, 3, 4);
        raster.traits.transparentColor = marked;
        const Decoded decoded = DecodeWithLibpng(Encode(raster));
        int transparent = 0;
        for (int y = 0; y < raster.height; ++y) {
            for (int x = 0; x < raster.width; ++x) {
                const Rgb colour = ExpectedColour(raster, x, y);
                const std::uint8_t alpha = decoded.rgba[4 * (y * raster.width + x) + 3];
                // With NoiseRaster's distinct table, equal colours mean equal indices in the 8-bit
                // case, so only the marked pixels may be transparent.
                ASSERT_EQ(alpha, colour == marked ? 0 : 255) << bitsPerPixel << " bits, " << x << "," << y;
                transparent += alpha == 0;
            }
        }
        EXPECT_GT(transparent, 0);
    }
}

// pngcheck, when installed, is a second opinion on the file's layout.
TEST(PngWrite, PassesPngcheck) {
    // command -v through the shell looks for the tool without running it; a non-zero status skips
    // the test.
    if (std::system("command -v pngcheck > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pngcheck is not installed";
    }
    const auto folder = std::filesystem::temp_directory_path();
    for (const int bitsPerPixel : {1, 4, 8, 16, 24, 32}) {
        Raster raster = NoiseRaster(301, 257, bitsPerPixel);
        // Marking pixel (0, 0)'s colour makes each depth exercise tRNS too.
        raster.traits.transparentColor = ExpectedColour(raster, 0, 0);
        const auto path = folder / ("vornalis-pngcheck-" + std::to_string(bitsPerPixel) + ".png");
        const Bytes file = Encode(raster);
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before pngcheck runs.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        // -q limits pngcheck's output to errors; only its exit status is checked.
        const std::string command = "pngcheck -q '" + path.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << bitsPerPixel << " bits";
        std::filesystem::remove(path);
    }
}

} // namespace
} // namespace vornalis
