// The resolution a page file records is read from its header, and a spread
// file asked to record one holds it in its format's own fields and differs in
// nothing else.

#include "codecs/Resolution.h"
#include "codecs/bmp/BmpProbe.h"
#include "codecs/bmp/BmpWrite.h"
#include "codecs/jpeg/JpegProbe.h"
#include "codecs/jpeg/JpegWrite.h"
#include "codecs/png/PngProbe.h"
#include "codecs/png/PngWrite.h"
#include "decode/PageProbe.h"
#include "fixtures/BmpFixtures.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/JpegFixtures.h"
#include "fixtures/PngFixtures.h"
#include "raster/ByteOrder.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel bytes follow i * 29 + 3 so that neighbouring bytes differ. Palette depths get a full table
// of 1 << bits identical entries, so any index the bytes hold has an entry.
Raster SmallSpread(int bitsPerPixel) {
    Raster raster;
    raster.Reset(13, 7, bitsPerPixel);
    for (std::size_t i = 0; i < raster.pixels.size(); ++i) {
        raster.pixels[i] = static_cast<std::uint8_t>(i * 29 + 3);
    }
    if (bitsPerPixel <= 8) {
        raster.colorTable.assign(std::size_t{1} << bitsPerPixel, ColorEntry{1, 2, 3, 0});
    }
    return raster;
}

// The pHYs body is the x and y counts followed by the unit byte, where 1 means per metre and 0
// means the numbers give only an aspect ratio.
Bytes PhysicalDimensions(std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    Bytes data;
    fixtures::PutUint32(data, x);
    fixtures::PutUint32(data, y);
    data.push_back(unit);
    return fixtures::PngChunk("pHYs", data);
}

// A JPEG file whose JFIF segment says unit and density (both directions).
Bytes JpegWithDensity(std::uint8_t unit, std::uint16_t density) {
    // These offsets rely on the encoder writing the JFIF APP0 segment right after SOI: "JFIF"
    // starts at byte 6, the unit byte is at 13, and the X and Y densities are at 14 and 16, each
    // stored high byte first.
    Bytes file = fixtures::EncodeJpeg(fixtures::ColourRecipe(8, 8));
    file[13] = unit;
    for (const std::size_t at : {14, 16}) {
        file[at] = static_cast<std::uint8_t>(density >> 8);
        file[at + 1] = static_cast<std::uint8_t>(density);
    }
    return file;
}

// The info header starts at byte 14, so its horizontal and vertical pixels-per-metre fields sit at
// 38 and 42. A 12-byte core header has no such fields, so it is left as built. A negative value is
// stored as its two's-complement bit pattern.
Bytes BmpWithPixelsPerMetre(std::uint32_t headerSize, std::int32_t pixelsPerMetre) {
    fixtures::BmpFixture fixture;
    fixture.headerSize = headerSize;
    fixture.pixels = {1, 2, 3, 0};
    Bytes file = fixture.Build();
    if (headerSize >= 40) {
        for (const std::size_t at : {38, 42}) {
            StoreLittleEndian32(&file[at], static_cast<std::uint32_t>(pixelsPerMetre));
        }
    }
    return file;
}

// Worked values: 11811 per metre is 299.99 dpi, giving 300; 2835 per metre is 72.01, and the
// expected 72 shows that the x figure decides when the two differ. 10 per metre rounds to 0 and
// counts as none. 118 per centimetre is 299.7, giving 300, and 472 per centimetre is 1198.9,
// giving 1199. 3780 per metre is 96.01, giving 96. A pHYs after IDAT is not read.
TEST(PageResolution, IsWhatTheHeaderRecordsRoundedToWholeDotsPerInch) {
    const Bytes png = fixtures::ZeroPng(4, 3, PNG_COLOR_TYPE_RGB, 8);
    const Bytes pngAfterImage = fixtures::InsertChunkBefore(png, "IEND", PhysicalDimensions(11811, 11811, 1));
    Bytes jpegWithoutJfif = JpegWithDensity(1, 300);
    jpegWithoutJfif[6] = 'X'; // "XFIF": an APP0 segment of another kind
    struct Case {
        const char* what;
        Bytes file;
        std::optional<PageHeader> (*probe)(std::span<const std::uint8_t>);
        DotsPerInch expected;
    };
    const Case cases[] = {
        {"PNG 11811 per metre", fixtures::InsertChunkBefore(png, "IDAT", PhysicalDimensions(11811, 11811, 1)),
         &ProbePng, 300},
        {"PNG 2835 per metre", fixtures::InsertChunkBefore(png, "IDAT", PhysicalDimensions(2835, 5000, 1)),
         &ProbePng, 72},
        {"PNG aspect ratio only",
         fixtures::InsertChunkBefore(png, "IDAT", PhysicalDimensions(11811, 11811, 0)), &ProbePng,
         std::nullopt},
        {"PNG without pHYs", png, &ProbePng, std::nullopt},
        {"PNG pHYs after the image data", pngAfterImage, &ProbePng, std::nullopt},
        {"PNG 10 per metre rounds to 0",
         fixtures::InsertChunkBefore(png, "IDAT", PhysicalDimensions(10, 10, 1)), &ProbePng, std::nullopt},
        {"JPEG 300 per inch", JpegWithDensity(1, 300), &ProbeJpeg, 300},
        {"JPEG 118 per centimetre", JpegWithDensity(2, 118), &ProbeJpeg, 300},
        {"JPEG 472 per centimetre", JpegWithDensity(2, 472), &ProbeJpeg, 1199},
        {"JPEG aspect ratio only", JpegWithDensity(0, 300), &ProbeJpeg, std::nullopt},
        {"JPEG without JFIF", jpegWithoutJfif, &ProbeJpeg, std::nullopt},
        {"BMP 11811 per metre", BmpWithPixelsPerMetre(40, 11811), &ProbeBmp, 300},
        {"BMP 3780 per metre, v5 header", BmpWithPixelsPerMetre(124, 3780), &ProbeBmp, 96},
        {"BMP 0 per metre", BmpWithPixelsPerMetre(40, 0), &ProbeBmp, std::nullopt},
        {"BMP negative", BmpWithPixelsPerMetre(40, -11811), &ProbeBmp, std::nullopt},
        {"BMP OS/2 core header", BmpWithPixelsPerMetre(12, 0), &ProbeBmp, std::nullopt},
    };
    // A missing or unusable resolution still leaves a header: only dotsPerInch is empty, so the
    // probe itself must succeed for every case.
    for (const Case& c : cases) {
        const auto header = c.probe(c.file);
        ASSERT_TRUE(header.has_value()) << c.what;
        EXPECT_EQ(header->dotsPerInch, c.expected) << c.what;
    }
}

// 23622 per metre is 599.999 dpi, which rounds to 600. A listed file that does not exist, and an
// index past the list's end, both give no resolution.
TEST(PageResolution, OfAPageListEntryReadsItsFile) {
    fixtures::ScratchFolder folder;
    const Bytes png = fixtures::ZeroPng(4, 3, PNG_COLOR_TYPE_RGB, 8);
    const Bytes withDensity = fixtures::InsertChunkBefore(png, "IDAT", PhysicalDimensions(23622, 23622, 1));
    fixtures::WriteBytes(folder.path() / "a.png", std::string(withDensity.begin(), withDensity.end()));
    const std::vector<std::string> pageList = {"a.png", "gone.png"};
    EXPECT_EQ(PageResolution(pageList, 0, folder.text()), DotsPerInch(600));
    EXPECT_EQ(PageResolution(pageList, 1, folder.text()), std::nullopt);
    EXPECT_EQ(PageResolution(pageList, 2, folder.text()), std::nullopt);
}

// Each writer, with and without a resolution: the probe reads back what was
// asked for, and the two files differ only in the bytes that record it.
TEST(SpreadResolution, IsRecordedInTheFormatsOwnFieldsAndNothingElseChanges) {
    // A table of writer and probe pointers lets one loop run the same checks on every format.
    struct Format {
        const char* name;
        void (*encode)(const Raster&, ByteSink&, DotsPerInch);
        std::optional<PageHeader> (*probe)(std::span<const std::uint8_t>);
    };
    const Format formats[] = {
        {"PNG", &EncodePng, &ProbePng}, {"JPEG", &EncodeJpeg, &ProbeJpeg}, {"BMP", &EncodeBmp, &ProbeBmp}};
    for (const Format& format : formats) {
        // 24 bits covers true colour, while 8 and 1 cover palette files of two depths.
        for (const int bits : {24, 8, 1}) {
            const Raster spread = SmallSpread(bits);
            VectorSink plain;
            format.encode(spread, plain, std::nullopt);
            EXPECT_EQ(format.probe(plain.bytes)->dotsPerInch, std::nullopt) << format.name;
            // The values run from 1 to 65535, which is the largest density the two bytes of a JFIF
            // field can hold.
            for (const std::uint32_t dotsPerInch : {1u, 72u, 300u, 1200u, 65535u}) {
                VectorSink recorded;
                format.encode(spread, recorded, dotsPerInch);
                EXPECT_EQ(format.probe(recorded.bytes)->dotsPerInch, DotsPerInch(dotsPerInch))
                    << format.name << ' ' << dotsPerInch;
                // The expected file is the plain one with only the resolution bytes added or
                // patched, so the equality below fails on any other byte that changed. For PNG
                // this means the writer must put pHYs directly before IDAT. For JPEG the unit
                // becomes 1, dots per inch. For BMP only the two pixels-per-metre fields are
                // rewritten.
                Bytes expected = plain.bytes;
                if (std::string(format.name) == "PNG") {
                    const auto chunk =
                        PhysicalDimensions(PixelsPerMetre(dotsPerInch), PixelsPerMetre(dotsPerInch), 1);
                    expected = fixtures::InsertChunkBefore(expected, "IDAT", chunk);
                } else if (std::string(format.name) == "JPEG") {
                    expected[13] = 1;
                    for (const std::size_t at : {14, 16}) {
                        expected[at] = static_cast<std::uint8_t>(dotsPerInch >> 8);
                        expected[at + 1] = static_cast<std::uint8_t>(dotsPerInch);
                    }
                } else {
                    StoreLittleEndian32(&expected[38], PixelsPerMetre(dotsPerInch));
                    StoreLittleEndian32(&expected[42], PixelsPerMetre(dotsPerInch));
                }
                EXPECT_EQ(recorded.bytes, expected)
                    << format.name << ' ' << bits << " bits at " << dotsPerInch;
            }
        }
    }
}

// 300 / 0.0254 is 11811.02, giving 11811, and 1 dpi is 39.37, giving 39. The reverse conversion
// must also land on the same dots per inch: 39 per metre is 0.99 dpi, which rounds back to 1.
TEST(SpreadResolution, PixelsPerMetreRoundToTheNearest) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {300, 11811}, {72, 2835}, {96, 3780}, {600, 23622}, {1200, 47244}, {1, 39}, {65535, 2580118}};
    for (const auto& [dotsPerInch, pixelsPerMetre] : cases) {
        EXPECT_EQ(PixelsPerMetre(dotsPerInch), pixelsPerMetre) << dotsPerInch;
        EXPECT_EQ(DotsPerInchFromPixelsPerMetre(pixelsPerMetre), DotsPerInch(dotsPerInch)) << dotsPerInch;
    }
}

} // namespace
} // namespace vornalis
