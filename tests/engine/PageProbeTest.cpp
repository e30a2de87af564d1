// A page's header, read from the first bytes of its file, must tell the size
// and pixel format of the raster its decoder makes: the run judges its memory
// by it.

#include "decode/PageProbe.h"
#include "codecs/bmp/BmpDecode.h"
#include "codecs/bmp/BmpProbe.h"
#include "codecs/jpeg/JpegDecode.h"
#include "codecs/jpeg/JpegProbe.h"
#include "codecs/png/PngDecode.h"
#include "codecs/png/PngProbe.h"
#include "fixtures/BookletFixtures.h"
#include "fixtures/Corpus.h"
#include "fixtures/Files.h"
#include "fixtures/PngFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vornalis {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Binds an extension to the probe that reads a header from a file's bytes and to the decoder of
// that format, so one helper can check any format.
struct PageFormat {
    std::string extension;
    std::optional<PageHeader> (*probe)(std::span<const std::uint8_t>);
    std::function<void(const Bytes&, Raster&)> decode;
};

const PageFormat kFormats[] = {
    {".png", &ProbePng, &DecodePng},
    {".jpg", &ProbeJpeg, &DecodeJpeg},
    {".bmp", &ProbeBmp, &DecodeBmp},
};

const PageFormat* FormatOf(const fs::path& file) {
    for (const PageFormat& format : kFormats) {
        // The extension must match exactly, case included, so corpus files named ".PNG" or ".jpeg"
        // get nullptr and are skipped.
        if (file.extension() == format.extension) {
            return &format;
        }
    }
    return nullptr;
}

// Expects the probe to tell what decoding the file gives; a file the decoder
// refuses is not judged.
void ExpectProbeTellsTheDecodedRaster(const PageFormat& format, const Bytes& file) {
    Raster decoded;
    try {
        format.decode(file, decoded);
    } catch (const std::exception&) {
        return;
    }
    // The probe runs on the same bytes, and for every file the decoder accepts it must give the
    // decoded width, height and bits per pixel.
    const auto header = format.probe(file);
    ASSERT_TRUE(header) << "no header found";
    EXPECT_EQ(header->width, decoded.width);
    EXPECT_EQ(header->height, decoded.height);
    EXPECT_EQ(header->bitsPerPixel, decoded.bitsPerPixel);
}

// A 5 x 3 PNG of one colour type and depth.
Bytes PngOf(int colorType, int bitDepth, int paletteSize = 0, Bytes paletteAlpha = {}) {
    return fixtures::ZeroPng(5, 3, colorType, bitDepth, paletteSize, std::move(paletteAlpha));
}

// A palette PNG of two entries with a transparency chunk as given, which
// libpng would not write.
Bytes PaletteWithTransparencyChunk(const Bytes& alpha) {
    // PNG requires tRNS after PLTE and before IDAT, so inserting it before IDAT keeps the chunk
    // order valid.
    return fixtures::InsertChunkBefore(PngOf(PNG_COLOR_TYPE_PALETTE, 8, 2), "IDAT",
                                       fixtures::PngChunk("tRNS", alpha));
}

TEST(PageProbe, PngHeadersTellTheRasterOfEveryColourTypeAndDepth) {
    struct Case {
        std::string name;
        Bytes file;
    };
    // Palettes with transparency entries are listed apart from plain ones, so the probe must read
    // the tRNS chunk whenever it changes what the decoder makes.
    const Case cases[] = {
        {"grey 1", PngOf(PNG_COLOR_TYPE_GRAY, 1)},
        {"grey 2", PngOf(PNG_COLOR_TYPE_GRAY, 2)},
        {"grey 4", PngOf(PNG_COLOR_TYPE_GRAY, 4)},
        {"grey 8", PngOf(PNG_COLOR_TYPE_GRAY, 8)},
        {"grey 16", PngOf(PNG_COLOR_TYPE_GRAY, 16)},
        {"colour 8", PngOf(PNG_COLOR_TYPE_RGB, 8)},
        {"colour 16", PngOf(PNG_COLOR_TYPE_RGB, 16)},
        {"palette 1", PngOf(PNG_COLOR_TYPE_PALETTE, 1, 2)},
        {"palette 2", PngOf(PNG_COLOR_TYPE_PALETTE, 2, 4)},
        {"palette 4", PngOf(PNG_COLOR_TYPE_PALETTE, 4, 16)},
        {"palette 8", PngOf(PNG_COLOR_TYPE_PALETTE, 8, 3)},
        {"palette with one transparent entry", PngOf(PNG_COLOR_TYPE_PALETTE, 8, 3, {255, 0})},
        {"palette with two translucent entries", PngOf(PNG_COLOR_TYPE_PALETTE, 8, 3, {128, 0})},
        {"palette with an opaque transparency chunk", PngOf(PNG_COLOR_TYPE_PALETTE, 4, 3, {255})},
        {"palette with an empty transparency chunk", PaletteWithTransparencyChunk({})},
        {"palette with more transparency entries than colours", PaletteWithTransparencyChunk({0, 0, 0})},
        {"grey and alpha", PngOf(PNG_COLOR_TYPE_GRAY_ALPHA, 8)},
        {"colour and alpha 16", PngOf(PNG_COLOR_TYPE_RGB_ALPHA, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // kFormats[0] is the PNG entry.
        ExpectProbeTellsTheDecodedRaster(kFormats[0], c.file);
    }
}

TEST(PageProbe, HeadersOfEveryCorpusPageTellTheRasterItsDecoderMakes) {
    SKIP_WITHOUT_CORPUS("");
    for (const char* folder : {"pngsuite", "bmpsuite", "libjpeg-turbo", "pillow-jpeg", "jpeg-decoder"}) {
        if (!fixtures::CorpusHas(folder)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(fixtures::CorpusPath(folder))) {
            const PageFormat* format = FormatOf(entry.path());
            // Entries with no known extension, entries that are not regular files and files over 1
            // MiB (1 << 20 bytes) are skipped.
            if (format == nullptr || !entry.is_regular_file() ||
                entry.file_size() > (std::uintmax_t{1} << 20)) {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            ExpectProbeTellsTheDecodedRaster(*format, fixtures::FileBytes(entry.path()));
        }
    }
}

// Metadata of 17 segments of 64 KiB before the frame header.
Bytes JpegWithLargeMetadata(const Bytes& jpeg) {
    // Keeps the two-byte start marker. Each APP1 segment is its marker plus a length of 0xFFFF,
    // that is the two length bytes and 65533 filler bytes, so 17 segments put 17 * 65537 = 1114129
    // bytes before the rest of the original file.
    Bytes file(jpeg.begin(), jpeg.begin() + 2);
    for (int k = 0; k < 17; ++k) {
        file.insert(file.end(), {0xFF, 0xE1, 0xFF, 0xFF});
        file.resize(file.size() + 0xFFFF - 2, 'x');
    }
    file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
    return file;
}

TEST(PageProbe, ReadsOnlyTheFirstBytesAndNeverFails) {
    fixtures::ScratchFolder folder;
    fixtures::WritePage(folder.path() / "page.bmp", 1);
    const Bytes png = PngOf(PNG_COLOR_TYPE_RGB, 8);
    fixtures::WriteBytes(folder.path() / "page.png", std::string(png.begin(), png.end()));
    fixtures::WriteBytes(folder.path() / "notes.txt", "BM not a page");
    fixtures::WriteBytes(folder.path() / "damaged.png", "\x89PNG\r\n\x1a\n");
    fs::create_directory(folder.path() / "folder.bmp");
    // Without the corpus file the whole test is skipped, including the cases that need no corpus.
    SKIP_WITHOUT_CORPUS("libjpeg-turbo/testorig.jpg");
    const Bytes farFrame =
        JpegWithLargeMetadata(fixtures::FileBytes(fixtures::CorpusPath("libjpeg-turbo/testorig.jpg")));
    fixtures::WriteBytes(folder.path() / "far.jpg", std::string(farFrame.begin(), farFrame.end()));

    struct Case {
        std::string page;
        bool headerKnown;
        std::uint64_t fileBytes;
    };
    // far.jpg is readable, but its frame header lies beyond the bytes the probe reads, so no
    // header is known even though fileBytes is its full size. notes.txt has 13 bytes yet expects
    // 0, since its extension names no page format; damaged.png holds only its 8-byte signature.
    const Case cases[] = {
        {"page.bmp", true, fs::file_size(folder.path() / "page.bmp")},
        {"page.png", true, png.size()},
        {"notes.txt", false, 0},
        {"damaged.png", false, 8},
        {"missing.png", false, 0},
        {"folder.bmp", false, 0},
        {"far.jpg", false, farFrame.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // ProbePage takes the page list, an index and the folder text, as AFAssign does.
        const PageEstimate estimate = ProbePage({c.page}, 0, folder.text());
        EXPECT_EQ(estimate.header.has_value(), c.headerKnown);
        EXPECT_EQ(estimate.fileBytes, c.fileBytes);
    }
    const PageEstimate bmp = ProbePage({"page.bmp"}, 0, folder.text());
    ASSERT_TRUE(bmp.header);
    EXPECT_EQ(bmp.header->width, fixtures::PageWidth(1));
    EXPECT_EQ(bmp.header->height, fixtures::kPageHeight);
    EXPECT_EQ(bmp.header->bitsPerPixel, 24);
    // An index past the one-entry list gives no header instead of throwing.
    EXPECT_FALSE(ProbePage({"page.bmp"}, 1, folder.text()).header) << "an index beyond the list";
}

// A progressive file is decoded from the coefficients of the whole image,
// about two bytes a sample, beside the raster itself.
TEST(PageProbe, ProgressiveJpegCountsTheDecodersCoefficients) {
    SKIP_WITHOUT_CORPUS("libjpeg-turbo/testimgp.jpg");
    const auto sequential =
        ProbeJpeg(fixtures::FileBytes(fixtures::CorpusPath("libjpeg-turbo/testorig.jpg")));
    const auto progressive =
        ProbeJpeg(fixtures::FileBytes(fixtures::CorpusPath("libjpeg-turbo/testimgp.jpg")));
    ASSERT_TRUE(sequential && progressive);
    // Widening to 64 bits before multiplying keeps width times height from overflowing int.
    const std::uint64_t pixels = static_cast<std::uint64_t>(progressive->width) * progressive->height;
    EXPECT_LT(sequential->decoderBytes, pixels);
    EXPECT_GE(progressive->decoderBytes, pixels * 2);
}

} // namespace
} // namespace vornalis
