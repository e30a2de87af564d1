// Whole runs over booklets whose first page is a public sample file: the spread
// written for each kind of page must have the layout its left page calls for and
// the left page, gutter and right page in the right places and colours.

#include "fixtures/BookletFixtures.h"
#include "fixtures/Corpus.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"
#include "lists/NameList.h"
#include "lists/PageList.h"
#include "run/JoinRun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using fixtures::ScratchFolder;

constexpr int kGutter = 2;

// What the header of a written PNG spread holds.
struct PngLayout {
    int colorType = 0;
    int bitDepth = 0;
    std::size_t paletteEntries = 0;
    std::vector<std::uint8_t> transparency; // the tRNS data, empty when there is none
};

// What the headers of a written BMP spread hold.
struct BmpLayout {
    std::uint32_t headerSize = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t pixelOffset = 0;
};

struct SpreadPixel {
    int x = 0;
    int y = 0;
    Rgb color;
};

// Spread 1a of a booklet whose page 0 is the sample file and pages 1 to 3 are
// small solid-colour pages: sample | gutter | page 3.
struct SampleCase {
    std::string sample; // relative to the corpus folder
    std::string format;
    int width = 0;
    int height = 0;
    PngLayout png;
    BmpLayout bmp;
    std::vector<SpreadPixel> pixels;

    SampleCase(std::string sampleFile, std::string formatText, int spreadWidth, int spreadHeight,
               PngLayout layout, std::vector<SpreadPixel> expected)
        : sample(std::move(sampleFile)), format(std::move(formatText)), width(spreadWidth),
          height(spreadHeight), png(std::move(layout)), pixels(std::move(expected)) {}
    SampleCase(std::string sampleFile, std::string formatText, int spreadWidth, int spreadHeight,
               BmpLayout layout, std::vector<SpreadPixel> expected)
        : sample(std::move(sampleFile)), format(std::move(formatText)), width(spreadWidth),
          height(spreadHeight), bmp(layout), pixels(std::move(expected)) {}
};

void PrintTo(const SampleCase& sampleCase, std::ostream* out) {
    *out << sampleCase.sample << " as " << sampleCase.format;
}

// Left pages of every kind the reader knows: PNG of each colour type, depth and
// transparency, greyscale, CMYK and progressive JPEG, BMP of each depth, header
// and compression. Right page 3 is 4 x 5 pixels of colour (100, 167, 21). JPEG
// rows leave the decoded page's own pixels to the JPEG decoding tests.
// clang-format off
const std::vector<SampleCase> kSampleCases = {
    // 1-bit grey: 1-bit palette, the right page turns black or white
    {"pngsuite/basn0g01.png", "PNG", 38, 32, PngLayout(3, 1, 2, {}),
     {{0, 0, {255, 255, 255}}, {16, 16, {0, 0, 0}}, {31, 31, {0, 0, 0}}, {32, 0, {255, 255, 255}}, {34, 0, {0, 0, 0}}, {34, 5, {255, 255, 255}}}},
    // 2-bit grey: a 4-bit palette of 16 entries
    {"pngsuite/basn0g02.png", "PNG", 38, 32, PngLayout(3, 4, 16, {}),
     {{0, 0, {0, 0, 0}}, {16, 16, {0, 0, 0}}, {31, 31, {212, 212, 212}}, {32, 0, {255, 255, 255}}, {34, 0, {155, 155, 155}}, {34, 5, {255, 255, 255}}}},
    // 8-bit palette: nearest palette colour for the right page
    {"pngsuite/basn3p08.png", "PNG", 38, 32, PngLayout(3, 8, 256, {}),
     {{0, 0, {21, 0, 0}}, {16, 16, {21, 255, 21}}, {31, 31, {255, 255, 255}}, {32, 0, {255, 255, 255}}, {34, 0, {112, 155, 0}}, {34, 5, {255, 255, 255}}}},
    // one transparent palette entry: marked in tRNS, white gutter
    {"pngsuite/tbbn3p08.png", "PNG", 38, 32, PngLayout(3, 8, 256, {0x00}),
     {{0, 0, {255, 255, 255}}, {16, 16, {205, 205, 205}}, {31, 31, {255, 255, 255}}, {32, 0, {255, 255, 255}}, {34, 0, {72, 197, 72}}, {34, 5, {255, 255, 255}}}},
    // 16-bit grey: high bytes, written as RGB
    {"pngsuite/basn0g16.png", "PNG", 38, 32, PngLayout(2, 8, 0, {}),
     {{0, 0, {0, 0, 0}}, {16, 16, {215, 215, 215}}, {31, 31, {0, 0, 0}}, {32, 0, {255, 255, 255}}, {34, 0, {100, 167, 21}}, {34, 5, {255, 255, 255}}}},
    // RGBA: composited over black, black gutter and fill
    {"pngsuite/basn6a08.png", "PNG", 38, 32, PngLayout(2, 8, 0, {}),
     {{0, 0, {0, 0, 0}}, {16, 16, {20, 131, 0}}, {31, 31, {0, 99, 255}}, {32, 0, {0, 0, 0}}, {34, 0, {100, 167, 21}}, {34, 5, {0, 0, 0}}}},
    // RGB with a transparent colour: 16-bit tRNS samples
    {"pngsuite/tbrn2c08.png", "PNG", 38, 32, PngLayout(2, 8, 0, {0x00, 0xff, 0x00, 0xff, 0x00, 0xff}),
     {{0, 0, {255, 255, 255}}, {16, 16, {205, 205, 205}}, {31, 31, {255, 255, 255}}, {32, 0, {255, 255, 255}}, {34, 0, {100, 167, 21}}, {34, 5, {255, 255, 255}}}},
    // interlaced 16-bit RGBA
    {"pngsuite/basi6a16.png", "PNG", 38, 32, PngLayout(2, 8, 0, {}),
     {{0, 0, {0, 0, 0}}, {16, 16, {0, 0, 247}}, {31, 31, {0, 0, 0}}, {32, 0, {0, 0, 0}}, {34, 0, {100, 167, 21}}, {34, 5, {0, 0, 0}}}},
    // several transparent palette entries: composited over black
    {"pngsuite/tm3n3p02.png", "PNG", 38, 32, PngLayout(2, 8, 0, {}),
     {{0, 0, {0, 0, 0}}, {16, 16, {0, 0, 255}}, {31, 31, {0, 0, 255}}, {32, 0, {0, 0, 0}}, {34, 0, {100, 167, 21}}, {34, 5, {0, 0, 0}}}},
    // file gamma 0.35
    {"pngsuite/g03n2c08.png", "PNG", 38, 32, PngLayout(2, 8, 0, {}),
     {{0, 0, {255, 0, 0}}, {16, 16, {0, 186, 0}}, {31, 31, {0, 0, 0}}, {32, 0, {255, 255, 255}}, {34, 0, {100, 167, 21}}, {34, 5, {255, 255, 255}}}},
    // greyscale JPEG: 236 grey levels, the right page turns grey
    {"libjpeg-turbo/testimggray.jpg", "PNG", 233, 149, PngLayout(3, 8, 256, {}),
     {{227, 0, {255, 255, 255}}, {229, 0, {95, 95, 95}}, {229, 5, {255, 255, 255}}}},
    // inverted CMYK (Adobe YCCK)
    {"pillow-jpeg/pil_sample_cmyk.jpg", "PNG", 106, 100, PngLayout(2, 8, 0, {}),
     {{100, 0, {255, 255, 255}}, {102, 0, {100, 167, 21}}, {102, 5, {255, 255, 255}}}},
    // progressive JPEG
    {"libjpeg-turbo/testimgp.jpg", "PNG", 233, 149, PngLayout(2, 8, 0, {}),
     {{227, 0, {255, 255, 255}}, {229, 0, {100, 167, 21}}, {229, 5, {255, 255, 255}}}},
    // run-length BMP: screen format, written as RGB
    {"bmpsuite/g/pal4rle.bmp", "PNG", 133, 64, PngLayout(2, 8, 0, {}),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {0, 0, 0}}, {127, 0, {255, 255, 255}}, {129, 0, {100, 167, 21}}, {129, 5, {255, 255, 255}}}},
    // 16-bit BMP: written as RGB
    {"bmpsuite/g/rgb16-565.bmp", "PNG", 133, 64, PngLayout(2, 8, 0, {}),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {99, 97, 123}}, {127, 0, {255, 255, 255}}, {129, 0, {99, 166, 16}}, {129, 5, {255, 255, 255}}}},
    // 4-bit BMP with a 12-entry table
    {"bmpsuite/g/pal4.bmp", "PNG", 133, 64, PngLayout(3, 4, 16, {}),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {0, 0, 0}}, {127, 0, {255, 255, 255}}, {129, 0, {0, 128, 0}}, {129, 5, {255, 255, 255}}}},
    // 8-bit grey: 24 bits with a 256-entry table, pixels from byte 1078
    {"pngsuite/basn0g08.png", "BMP", 38, 32, BmpLayout(40, 24, 0, 1078),
     {{0, 0, {0, 0, 0}}, {16, 16, {76, 76, 76}}, {31, 31, {34, 34, 34}}, {32, 0, {255, 255, 255}}, {34, 0, {100, 167, 21}}, {34, 5, {255, 255, 255}}}},
    // RGBA: 32 bits, colours divided back by alpha
    {"pngsuite/basn6a08.png", "BMP", 38, 32, BmpLayout(40, 32, 0, 54),
     {{0, 0, {0, 0, 0}}, {16, 16, {39, 255, 0}}, {31, 31, {0, 99, 255}}, {32, 0, {0, 0, 0}}, {34, 0, {100, 167, 21}}, {34, 5, {0, 0, 0}}}},
    // OS/2 page: 12-byte header, 3-byte table entries
    {"bmpsuite/g/pal8os2.bmp", "BMP", 133, 64, BmpLayout(12, 8, 0, 794),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {102, 85, 102}}, {127, 0, {255, 255, 255}}, {129, 0, {102, 170, 0}}, {129, 5, {255, 255, 255}}}},
    // 16-bit 5-6-5 masks kept
    {"bmpsuite/g/rgb16-565.bmp", "BMP", 133, 64, BmpLayout(40, 16, 3, 66),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {99, 97, 123}}, {127, 0, {255, 255, 255}}, {129, 0, {99, 166, 16}}, {129, 5, {255, 255, 255}}}},
    // 16-bit page without masks of its own: written 5-6-5
    {"bmpsuite/g/rgb16.bmp", "BMP", 133, 64, BmpLayout(40, 16, 3, 66),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {99, 97, 123}}, {127, 0, {255, 255, 255}}, {129, 0, {99, 166, 16}}, {129, 5, {255, 255, 255}}}},
    // run-length BMP: 32 bits
    {"bmpsuite/g/pal8rle.bmp", "BMP", 133, 64, BmpLayout(40, 32, 0, 54),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {102, 85, 102}}, {127, 0, {255, 255, 255}}, {129, 0, {100, 167, 21}}, {129, 5, {255, 255, 255}}}},
    // 1-bit table without white: the gutter takes the nearest entry
    {"bmpsuite/g/pal1bg.bmp", "BMP", 133, 64, BmpLayout(40, 1, 0, 62),
     {{0, 0, {64, 255, 64}}, {63, 32, {64, 255, 64}}, {126, 63, {64, 64, 255}}, {127, 0, {64, 64, 255}}, {129, 0, {64, 255, 64}}, {129, 5, {64, 64, 255}}}},
    // greyscale JPEG: 8 bits, 236-entry table
    {"libjpeg-turbo/testimggray.jpg", "BMP", 233, 149, BmpLayout(40, 8, 0, 998),
     {{227, 0, {255, 255, 255}}, {229, 0, {95, 95, 95}}, {229, 5, {255, 255, 255}}}},
    // CMYK JPEG: 32 bits
    {"pillow-jpeg/pil_sample_cmyk.jpg", "BMP", 106, 100, BmpLayout(40, 32, 0, 54),
     {{100, 0, {255, 255, 255}}, {102, 0, {100, 167, 21}}, {102, 5, {255, 255, 255}}}},
    // 32-bit BMP with bit fields: 32 bits, BI_RGB
    {"bmpsuite/g/rgb32bf.bmp", "BMP", 133, 64, BmpLayout(40, 32, 0, 54),
     {{0, 0, {255, 0, 0}}, {63, 32, {255, 255, 255}}, {126, 63, {96, 96, 126}}, {127, 0, {255, 255, 255}}, {129, 0, {100, 167, 21}}, {129, 5, {255, 255, 255}}}},
    // 15-entry palette without white
    {"pngsuite/basn3p04.png", "BMP", 38, 32, BmpLayout(40, 4, 0, 114),
     {{0, 0, {255, 0, 0}}, {16, 16, {0, 255, 255}}, {31, 31, {255, 0, 221}}, {32, 0, {0, 255, 255}}, {34, 0, {102, 255, 0}}, {34, 5, {0, 255, 255}}}},
};
// clang-format on

std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return (std::uint32_t{bytes.at(offset)} << 24) | (std::uint32_t{bytes.at(offset + 1)} << 16) |
           (std::uint32_t{bytes.at(offset + 2)} << 8) | bytes.at(offset + 3);
}

std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k) {
        value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(k));
    }
    return value;
}

std::vector<std::uint8_t> ChunkData(const std::vector<std::uint8_t>& png, const std::string& type) {
    const std::size_t at = fixtures::FindChunk(png, type);
    if (at == std::string::npos) {
        return {};
    }
    const std::uint32_t length = BigEndian32(png, at);
    return std::vector<std::uint8_t>(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                     png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
}

void ExpectPngSpread(const std::vector<std::uint8_t>& file, const SampleCase& sampleCase) {
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(BigEndian32(file, 16), static_cast<std::uint32_t>(sampleCase.width));
    EXPECT_EQ(BigEndian32(file, 20), static_cast<std::uint32_t>(sampleCase.height));
    EXPECT_EQ(file[24], sampleCase.png.bitDepth);
    EXPECT_EQ(file[25], sampleCase.png.colorType);
    EXPECT_EQ(ChunkData(file, "PLTE").size(), 3 * sampleCase.png.paletteEntries);
    EXPECT_EQ(ChunkData(file, "tRNS"), sampleCase.png.transparency);
    const fixtures::RgbaImage spread = fixtures::ReadReferenceRgba(file);
    for (const SpreadPixel& pixel : sampleCase.pixels) {
        const fixtures::Rgba& got = spread.At(pixel.x, pixel.y);
        EXPECT_EQ((Rgb{got.red, got.green, got.blue}), pixel.color) << "at " << pixel.x << ", " << pixel.y;
    }
}

// The colour of one pixel of a bottom-up BMP file of 1, 4, 8, 16 (5-6-5 or
// 5-5-5 masks), 24 or 32 bits.
Rgb BmpPixel(const std::vector<std::uint8_t>& file, int x, int y) {
    const std::uint32_t headerSize = LittleEndian(file, 14, 4);
    const bool core = headerSize == 12;
    const auto width = static_cast<int>(core ? LittleEndian(file, 18, 2) : LittleEndian(file, 18, 4));
    const auto height = static_cast<int>(core ? LittleEndian(file, 20, 2) : LittleEndian(file, 22, 4));
    const auto bitCount = static_cast<int>(LittleEndian(file, core ? 24 : 28, 2));
    const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    const std::size_t row = LittleEndian(file, 10, 4) + stride * static_cast<std::size_t>(height - 1 - y);
    const std::size_t tableStart = 14 + headerSize;
    const std::size_t entrySize = core ? 3 : 4;
    auto fromTable = [&](std::size_t index) {
        const std::size_t at = tableStart + index * entrySize;
        return Rgb{file.at(at + 2), file.at(at + 1), file.at(at)};
    };
    switch (bitCount) {
    case 1:
        return fromTable((file.at(row + x / 8) >> (7 - x % 8)) & 1u);
    case 4:
        return fromTable((file.at(row + x / 2) >> (x % 2 == 0 ? 4 : 0)) & 0x0Fu);
    case 8:
        return fromTable(file.at(row + x));
    case 16: {
        const std::uint32_t word = LittleEndian(file, row + 2 * static_cast<std::size_t>(x), 2);
        const bool sixBitGreen = LittleEndian(file, 54 + 4, 4) == 0x07E0;
        auto widen = [](std::uint32_t value, int bits) {
            return static_cast<std::uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
        };
        return sixBitGreen
                   ? Rgb{widen(word >> 11, 5), widen((word >> 5) & 0x3F, 6), widen(word & 0x1F, 5)}
                   : Rgb{widen((word >> 10) & 0x1F, 5), widen((word >> 5) & 0x1F, 5), widen(word & 0x1F, 5)};
    }
    default: {
        const std::size_t at = row + static_cast<std::size_t>(x) * (bitCount / 8);
        return Rgb{file.at(at + 2), file.at(at + 1), file.at(at)};
    }
    }
}

void ExpectBmpSpread(const std::vector<std::uint8_t>& file, const SampleCase& sampleCase) {
    ASSERT_GT(file.size(), 26u);
    const BmpLayout& layout = sampleCase.bmp;
    EXPECT_EQ(LittleEndian(file, 2, 4), file.size());
    EXPECT_EQ(LittleEndian(file, 10, 4), layout.pixelOffset);
    ASSERT_EQ(LittleEndian(file, 14, 4), layout.headerSize);
    if (layout.headerSize == 12) {
        EXPECT_EQ(LittleEndian(file, 18, 2), static_cast<std::uint32_t>(sampleCase.width));
        EXPECT_EQ(LittleEndian(file, 20, 2), static_cast<std::uint32_t>(sampleCase.height));
        EXPECT_EQ(LittleEndian(file, 24, 2), static_cast<std::uint32_t>(layout.bitCount));
    } else {
        EXPECT_EQ(LittleEndian(file, 18, 4), static_cast<std::uint32_t>(sampleCase.width));
        EXPECT_EQ(LittleEndian(file, 22, 4), static_cast<std::uint32_t>(sampleCase.height));
        EXPECT_EQ(LittleEndian(file, 28, 2), static_cast<std::uint32_t>(layout.bitCount));
        EXPECT_EQ(LittleEndian(file, 30, 4), layout.compression);
    }
    const std::size_t stride = (static_cast<std::size_t>(sampleCase.width) * layout.bitCount + 31) / 32 * 4;
    ASSERT_GE(file.size(), layout.pixelOffset + stride * static_cast<std::size_t>(sampleCase.height));
    for (const SpreadPixel& pixel : sampleCase.pixels) {
        EXPECT_EQ(BmpPixel(file, pixel.x, pixel.y), pixel.color) << "at " << pixel.x << ", " << pixel.y;
    }
}

class NullObserver final : public JoinObserver {
public:
    void SpreadStarted(std::size_t, const std::string&) override {}
    void SpreadWritten(std::size_t) override {}
};

class SampleLeftPage : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleLeftPage, SpreadHasTheLayoutAndPixelsThePageCallsFor) {
    const SampleCase& sampleCase = GetParam();
    SKIP_WITHOUT_CORPUS(sampleCase.sample);
    const ScratchFolder source;
    const ScratchFolder destination;
    const std::string sample = sampleCase.sample;
    fs::copy_file(fixtures::CorpusPath(sample), source.path() / ("p0" + sample.substr(sample.rfind('.'))));
    for (std::size_t page = 1; page < 4; ++page) {
        fixtures::WritePage(source.path() / ("p" + std::to_string(page) + ".bmp"), page);
    }
    JoinSettings settings;
    settings.sourceFolderText = source.text();
    settings.destFolderText = destination.text();
    settings.pageList = BuildPageList(source.text());
    settings.nameList = BuildNameList(settings.pageList.size(), NamingOptions{});
    settings.format = FormatByOptionText(sampleCase.format)->format;
    NullObserver observer;
    const JoinOutcome outcome = RunJoin(settings, kGutter, observer);
    ASSERT_FALSE(outcome.failure) << outcome.failure.value_or(JoinFailure{}).cause;

    const std::string extension = sampleCase.format == "PNG" ? ".png" : ".bmp";
    ASSERT_EQ(fixtures::FolderContent(destination.path()),
              (std::vector<std::string>{"1a" + extension, "1b" + extension}));
    const std::vector<std::uint8_t> file = fixtures::FileBytes(destination.path() / ("1a" + extension));
    if (sampleCase.format == "PNG") {
        ExpectPngSpread(file, sampleCase);
    } else {
        ExpectBmpSpread(file, sampleCase);
    }
}

std::string CaseName(const testing::TestParamInfo<SampleCase>& info) {
    std::string name = info.param.sample.substr(info.param.sample.rfind('/') + 1) + "_" + info.param.format;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, SampleLeftPage, testing::ValuesIn(kSampleCases), CaseName);

} // namespace
} // namespace vornalis
