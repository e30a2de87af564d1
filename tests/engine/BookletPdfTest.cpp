// The booklet PDF holds each spread file's image as the file holds it, on a
// page of the image's size at the booklet's resolution, labelled with the
// spread's name.

#include "write/BookletPdf.h"
#include "Error.h"
#include "files/FileSink.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Files.h"
#include "fixtures/PdfReading.h"
#include "write/SpreadWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fixtures::FileBytes;
using fixtures::PdfView;
using fixtures::ReadPdf;

// A raster whose every byte differs from its neighbours, so that any sample
// out of place shows.
Raster PatternSpread(int width, int height, int bitsPerPixel) {
    // Byte i gets i * 37 + 11 modulo 256. Since 37 is odd, the values repeat only every 256 bytes:
    // bytes 0, 1 and 2 are 11, 48 and 85.
    Raster raster;
    raster.Reset(width, height, bitsPerPixel);
    for (std::size_t i = 0; i < raster.pixels.size(); ++i) {
        raster.pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    // Palette depths also get a full table of 2^bits entries, so every index found in the pattern
    // bytes names an entry.
    if (bitsPerPixel <= 8) {
        for (int c = 0; c < (1 << bitsPerPixel); ++c) {
            // The steps are even: for 4 bits the divisor is 15, so entry 1 gets 17 and entry 15
            // gets 255. The second field is the complement of the first, and the third is always
            // 7.
            const auto level = static_cast<std::uint8_t>(c * 255 / ((1 << bitsPerPixel) - 1));
            raster.colorTable.push_back({level, static_cast<std::uint8_t>(255 - level), 7, 0});
        }
    }
    return raster;
}

// The rows' red, green, blue bytes of a 24-bit raster.
Bytes RgbSamples(const Raster& raster) {
    Bytes rgb;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            // The stored pixel is taken as blue, green, red, so the bytes are swapped into the
            // red-first order a DeviceRGB stream holds. Reading through Row skips any row padding.
            const std::uint8_t* pixel = raster.Row(y) + 3 * x;
            rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return rgb;
}

// The palette samples of each row, for a width whose rows end on a whole byte.
Bytes IndexSamples(const Raster& raster) {
    Bytes samples;
    // The division truncates, so the byte count is exact only when width times depth is a multiple
    // of 8. The cases use 6 x 4, 16 x 1 and 6 x 8 bits.
    const std::size_t rowBytes = static_cast<std::size_t>(raster.width) * raster.bitsPerPixel / 8;
    for (int y = 0; y < raster.height; ++y) {
        samples.insert(samples.end(), raster.Row(y), raster.Row(y) + rowBytes);
    }
    return samples;
}

class BookletPdfFolder : public ::testing::Test {
protected:
    // Writes the spread as spread file <name> of the format and returns its path.
    std::string WriteSpreadFile(const Raster& spread, const std::string& name, const std::string& format) {
        // The option text is dereferenced without a check, so it must name a known format. The
        // returned path joins the name and the format's extension, and the tests read that file.
        const FileFormat& row = *FormatByOptionText(format);
        WriteSpread(spread, folder.text(), name, row.format);
        return (folder.path() / (name + std::string(row.extension))).string();
    }

    PdfView WriteAndRead(const BookletPdf& booklet) {
        const fs::path pdf = folder.path() / "booklet.pdf";
        {
            // The inner block ends the sink before ReadPdf runs, so the PDF is closed and complete
            // when it is read back.
            FileSink sink(::open(pdf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            EncodeBookletPdf(booklet, sink);
            sink.Close();
        }
        PdfView view = ReadPdf(pdf);
        // A PDF the reader warns about fails the test even when its content matches.
        EXPECT_FALSE(view.warnings);
        return view;
    }

    // The image of the booklet of that one spread file.
    fixtures::PdfImageView SoleImage(const std::string& file, std::uint32_t dotsPerInch = 300) {
        // This builds a booklet of that single file, labelled "1a" and titled "t". Returning an
        // empty image after ADD_FAILURE lets the caller's checks fail instead of indexing past the
        // end.
        const PdfView view = WriteAndRead({{{file, "1a"}}, "t", dotsPerInch});
        if (view.pages.size() != 1 || view.pages[0].images.size() != 1) {
            ADD_FAILURE() << file << ": not one page of one image";
            return {};
        }
        return view.pages[0].images[0];
    }

    fixtures::ScratchFolder folder;
};

TEST(PdfPoints, AreThePixelsAtTheResolution) {
    struct Case {
        std::int64_t pixels;
        std::uint32_t dotsPerInch;
        double points;
    };
    // Points are pixels * 72 / dotsPerInch. For example, 4960 at 300 gives 1190.4, and 1 at 600
    // gives 0.12.
    const Case cases[] = {
        {4960, 300, 1190.4}, {3508, 300, 841.92}, {300, 72, 300.0}, {96, 96, 72.0}, {1, 600, 0.12}};
    for (const Case& c : cases) {
        EXPECT_NEAR(PdfPoints(c.pixels, c.dotsPerInch), c.points, 1e-9)
            << c.pixels << " at " << c.dotsPerInch;
    }
}

TEST_F(BookletPdfFolder, OnePagePerSpreadInOrderSizedLabelledAndTitled) {
    const std::vector<std::pair<int, int>> sizes = {{17, 9}, {8, 30}, {100, 1}};
    // At 7 dots per inch the page sizes are not whole points: 17 * 72 / 7 is about 174.857.
    for (const std::uint32_t dotsPerInch : {72u, 300u, 7u}) {
        BookletPdf booklet;
        booklet.title = "冊子 one";
        booklet.dotsPerInch = dotsPerInch;
        // The non-ASCII title and label check that the text survives the round trip unchanged.
        const char* labels[] = {"表紙1a", "1b", "2a"};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Raster spread = PatternSpread(sizes[i].first, sizes[i].second, 24);
            booklet.pages.push_back({WriteSpreadFile(spread, "s" + std::to_string(i), "JPG"), labels[i]});
        }
        const PdfView view = WriteAndRead(booklet);
        EXPECT_EQ(view.title, "冊子 one");
        ASSERT_EQ(view.pages.size(), sizes.size());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const auto& page = view.pages[i];
            EXPECT_EQ(page.label, labels[i]);
            EXPECT_NEAR(page.width, sizes[i].first * 72.0 / dotsPerInch, 1e-4) << dotsPerInch;
            EXPECT_NEAR(page.height, sizes[i].second * 72.0 / dotsPerInch, 1e-4) << dotsPerInch;
            ASSERT_EQ(page.images.size(), 1u);
            EXPECT_EQ(page.images[0].width, sizes[i].first);
            EXPECT_EQ(page.images[0].height, sizes[i].second);
        }
    }
}

TEST_F(BookletPdfFolder, JpegSpreadGoesInAsTheFileItself) {
    const std::string file = WriteSpreadFile(PatternSpread(33, 21, 24), "1a", "JPG");
    const auto image = SoleImage(file);
    EXPECT_EQ(image.filter, "/DCTDecode");
    EXPECT_EQ(image.colourSpace, "/DeviceRGB");
    EXPECT_EQ(image.bitsPerComponent, "8");
    EXPECT_EQ(image.decodeParms, "");
    // The JPEG goes in as a DCTDecode stream with no decode parameters, and its raw stream equals
    // the whole file.
    EXPECT_EQ(image.rawData, FileBytes(file));
}

TEST_F(BookletPdfFolder, PngSpreadImageDataGoInAsTheFileHoldsThem) {
    struct Case {
        const char* what;
        Raster spread;
        std::string colourSpacePrefix;
        std::string bitsPerComponent;
        std::string colours;
        std::string mask;
        Bytes samples;
    };
    Raster rgbKeyed = PatternSpread(10, 6, 24);
    rgbKeyed.traits.transparentColor = Rgb{10, 20, 30};
    Raster paletteKeyed = PatternSpread(6, 5, 8);
    // The key colour is entry 5 of the palette, so the expected mask is the index range [ 5 5 ].
    // The RGB key gives a minimum and maximum pair per component.
    paletteKeyed.traits.transparentColor = Rgb{
        paletteKeyed.colorTable[5].red, paletteKeyed.colorTable[5].green, paletteKeyed.colorTable[5].blue};
    const Raster rgb = PatternSpread(10, 6, 24);
    const Raster nibbles = PatternSpread(6, 4, 4);
    const Raster bits = PatternSpread(16, 3, 1);
    // Colors is 3 for RGB and 1 for palettes. The indexed high value is the palette size minus
    // one: 15 for 4 bits, 1 for 1 bit and 255 for 8 bits.
    Case cases[] = {
        {"RGB", rgb, "/DeviceRGB", "8", "3", "", RgbSamples(rgb)},
        {"RGB, transparent colour", rgbKeyed, "/DeviceRGB", "8", "3", "[ 10 10 20 20 30 30 ]",
         RgbSamples(rgbKeyed)},
        {"4-bit palette", nibbles, "[ /Indexed /DeviceRGB 15 ", "4", "1", "", IndexSamples(nibbles)},
        {"1-bit palette", bits, "[ /Indexed /DeviceRGB 1 ", "1", "1", "", IndexSamples(bits)},
        {"8-bit palette, transparent colour", paletteKeyed, "[ /Indexed /DeviceRGB 255 ", "8", "1", "[ 5 5 ]",
         IndexSamples(paletteKeyed)},
    };
    for (const Case& c : cases) {
        const std::string file = WriteSpreadFile(c.spread, "1a", "PNG");
        const auto image = SoleImage(file);
        EXPECT_EQ(image.filter, "/FlateDecode") << c.what;
        EXPECT_EQ(image.colourSpace.substr(0, c.colourSpacePrefix.size()), c.colourSpacePrefix) << c.what;
        EXPECT_EQ(image.bitsPerComponent, c.bitsPerComponent) << c.what;
        // Predictor 15 matches the per-row filter bytes of PNG data, so the image data can go in
        // undecoded. Columns is the width in pixels.
        EXPECT_EQ(image.decodeParms, "<< /BitsPerComponent " + c.bitsPerComponent + " /Colors " + c.colours +
                                         " /Columns " + std::to_string(c.spread.width) + " /Predictor 15 >>")
            << c.what;
        EXPECT_EQ(image.mask, c.mask) << c.what;
        // The raw stream must equal the image data taken from the PNG file itself, and its decoded
        // form must equal the raster's samples.
        EXPECT_EQ(image.rawData, fixtures::PngImageData(FileBytes(file))) << c.what;
        EXPECT_EQ(image.decodedData, c.samples) << c.what;
    }
}

TEST_F(BookletPdfFolder, PaletteOfAPngSpreadIsTheIndexedColourSpace) {
    // A 2 x 2 one-bit spread has a two-entry palette, written as three hex bytes per entry.
    const Raster spread = PatternSpread(2, 2, 1);
    // Entry 0: red 7, green 255, blue 0; entry 1: red 7, green 0, blue 255.
    EXPECT_EQ(SoleImage(WriteSpreadFile(spread, "1a", "PNG")).colourSpace,
              "[ /Indexed /DeviceRGB 1 <07ff000700ff> ]");
}

TEST_F(BookletPdfFolder, BmpSpreadPixelsGoInAsFlateCompressedRgb) {
    const Raster colour = PatternSpread(9, 7, 24);
    Raster indexed = PatternSpread(5, 3, 8);
    Bytes indexedRgb;
    for (int y = 0; y < indexed.height; ++y) {
        for (int x = 0; x < indexed.width; ++x) {
            // Each 8-bit index is looked up in the table, because a palette BMP spread is expected
            // as plain RGB rather than an indexed image.
            const ColorEntry entry = indexed.colorTable[indexed.Row(y)[x]];
            indexedRgb.insert(indexedRgb.end(), {entry.red, entry.green, entry.blue});
        }
    }
    // The pairs hold references to colour and indexed, which outlive the loop.
    const std::pair<const Raster&, Bytes> cases[] = {{colour, RgbSamples(colour)}, {indexed, indexedRgb}};
    for (const auto& [spread, expected] : cases) {
        const auto image = SoleImage(WriteSpreadFile(spread, "2b", "BMP"), 600);
        EXPECT_EQ(image.filter, "/FlateDecode");
        EXPECT_EQ(image.colourSpace, "/DeviceRGB");
        EXPECT_EQ(image.bitsPerComponent, "8");
        EXPECT_EQ(image.decodeParms, "");
        EXPECT_EQ(image.width, spread.width);
        EXPECT_EQ(image.decodedData, expected) << spread.bitsPerPixel << " bits";
    }
}

// A spread file that is gone, cut short, of no known kind, or swapped for a
// FIFO or a link to a device fails at once, never blocking or reading without end.
TEST_F(BookletPdfFolder, SpreadFileMissingCutShortOrOfNoKnownKindFails) {
    // The FIFO has no writer, so opening it to read would wait. The link to /dev/zero would give
    // bytes without end. Both must be refused before any reading.
    const std::string fifo = (folder.path() / "2b.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string zeros = (folder.path() / "3a.png").string();
    fs::create_symlink("/dev/zero", zeros);
    const std::string missing = (folder.path() / "1a.png").string();
    const std::string text = (folder.path() / "1b.png").string();
    fixtures::WriteBytes(text, "not an image at all");
    // Its header whole, its image data cut short.
    const std::string cut = WriteSpreadFile(PatternSpread(300, 200, 24), "2a", "PNG");
    const Bytes whole = FileBytes(cut);
    fixtures::WriteBytes(
        cut, std::string(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
    for (const auto& [file, cause] :
         {std::pair{missing, "cannot be opened"}, std::pair{text, "not a PNG, JPEG or BMP file"},
          std::pair{cut, "ends early"}, std::pair{fifo, "it is not a regular file"},
          std::pair{zeros, "it is not a regular file"}}) {
        // An in-memory sink, so a failed run leaves no file behind.
        VectorSink sink;
        try {
            EncodeBookletPdf({{{file, "1a"}}, "t", 300}, sink);
            ADD_FAILURE() << file << " was taken";
        } catch (const EngineError& error) {
            const std::string message = error.what();
            // rfind at position 0 is a starts-with test: the message must begin with the path and
            // ": ".
            EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(cause), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace vornalis
