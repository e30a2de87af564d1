/*
 * Exercises the JPEG decoder by encoding small images with the test fixtures, decoding them
 * through DecodeJpeg into a Raster, and checking size, pixel format, colour table and pixel values
 * against the samples that went in. Small local helpers feed the tests: Decode wraps the call,
 * DeliveredCmyk runs libjpeg directly to get the ink values the decoder itself receives,
 * WithFrameSize rewrites a frame header, and ReadPpm and DisabledReferences read corpus files. A
 * separate group of tests walks the public sample corpora, and skips when the corpus is absent.
 * Those tests compare the decoder's output with reference renderings, or require damaged files
 * either to throw EngineError or to yield a consistent raster.
 */
#include "codecs/jpeg/JpegDecode.h"
#include "Error.h"
#include "fixtures/Corpus.h"
#include "fixtures/Files.h"
#include "fixtures/JpegFixtures.h"
#include "fixtures/LimitedDecode.h"
#include "fixtures/PngFixtures.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace vornalis {
namespace {

using fixtures::CorpusPath;
using fixtures::FileBytes;
using fixtures::RasterPixel;
using fixtures::Rgba;

using fixtures::ColourRecipe;
using fixtures::EncodeJpeg;
using fixtures::GreyRecipe;
using fixtures::JpegErrorJump;
using fixtures::JpegRecipe;
using fixtures::OnFixtureError;

// Decodes into a fresh Raster and ignores the warning that DecodeJpeg returns, so that tests
// needing only the pixels stay short.
Raster Decode(const std::vector<std::uint8_t>& file) {
    Raster page;
    DecodeJpeg(file, page);
    return page;
}

// Kept free of objects with destructors: libjpeg leaves it by longjmp.
bool DecodeCmykGuarded(jpeg_decompress_struct& cinfo, JpegErrorJump& error,
                       const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& cmyk) {
    // libjpeg's error_exit (OnFixtureError) jumps back here, and setjmp then returns nonzero; the
    // false result tells the caller to destroy cinfo and throw. Every object the decode needs is
    // owned by the caller, so nothing with a destructor is skipped by the jump.
    if (setjmp(error.jump)) {
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Asking for CMYK output makes libjpeg undo a YCCK transform itself, so both file kinds yield
    // raw ink values for the expected-pixel formula.
    cinfo.out_color_space = JCS_CMYK;
    // This selects the floating-point inverse DCT, the same kind that the reference-rendering test
    // below attributes to the decoder under test, so the expected inks come from the same
    // arithmetic.
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_decompress(&cinfo);
    // The buffer is sized from output_width and output_height, known only after
    // jpeg_start_decompress, at four bytes per pixel and with rows packed with no padding.
    cmyk.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height * 4);
    // Reads one scanline per call straight into its place in the buffer; output_scanline advances
    // by the rows that were actually read.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = cmyk.data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// The four channel values libjpeg delivers for a CMYK or YCCK file.
std::vector<std::uint8_t> DeliveredCmyk(const std::vector<std::uint8_t>& file) {
    jpeg_decompress_struct cinfo{};
    JpegErrorJump error{};
    // The standard error manager is installed first and only its error_exit is replaced, so
    // warnings still go to the default handlers.
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnFixtureError;
    std::vector<std::uint8_t> cmyk;
    const bool read = DecodeCmykGuarded(cinfo, error, file, cmyk);
    // Destroyed whether or not the read succeeded, because jpeg_create_decompress ran before
    // anything could fail and so cinfo is always valid to destroy here.
    jpeg_destroy_decompress(&cinfo);
    if (!read) {
        throw std::runtime_error("test JPEG could not be read as CMYK");
    }
    return cmyk;
}

// Returns the largest absolute difference in any one channel between the raster and samples packed
// as R,G,B with no row padding. It compares by width and height only, so rgbSamples must hold at
// least width*height*3 bytes. For example, a pixel decoded as (42,118,99) against samples
// (40,120,100) gives 2.
int LargestDifference(const Raster& page, const std::vector<std::uint8_t>& rgbSamples) {
    int largest = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const Rgba pixel = RasterPixel(page, x, y);
            const std::uint8_t* want = &rgbSamples[(static_cast<std::size_t>(y) * page.width + x) * 3];
            // Alpha is left out, so a 32-bit raster is compared on colour alone.
            largest = std::max({largest, std::abs(pixel.red - want[0]), std::abs(pixel.green - want[1]),
                                std::abs(pixel.blue - want[2])});
        }
    }
    return largest;
}

TEST(JpegDecode, ColourFilesBecome24BitRgbStoredBlueFirst) {
    JpegRecipe recipe = ColourRecipe(19, 13);
    const Raster page = Decode(EncodeJpeg(recipe));
    EXPECT_EQ(page.width, 19);
    EXPECT_EQ(page.height, 13);
    ASSERT_EQ(page.bitsPerPixel, 24);
    EXPECT_TRUE(page.colorTable.empty());
    EXPECT_FALSE(page.traits.transparentColor);
    EXPECT_FALSE(page.traits.alphaComposited);
    // The bound of 3 levels allows for the loss in quantisation; the recipe's full chroma
    // resolution keeps the differences small.
    EXPECT_LE(LargestDifference(page, recipe.samples), 3);
    // Blue sits first in the row: the first sample written is red (40), the third blue (100).
    EXPECT_NEAR(page.Row(0)[0], 100, 3);
    EXPECT_NEAR(page.Row(0)[2], 40, 3);
}

// The recipe is encoded twice, differing only in progressive scan order; the two files must decode
// to identical bytes in every row, not merely to nearby values.
TEST(JpegDecode, ProgressiveFilesDecodeInOnePassToTheBaselinePixels) {
    JpegRecipe recipe = ColourRecipe(40, 24);
    recipe.quality = 85;
    // Halved chroma resolution brings upsampling into both decodes, so they must also agree on it.
    recipe.fullChromaResolution = false;
    const Raster baseline = Decode(EncodeJpeg(recipe));
    recipe.progressive = true;
    const Raster progressive = Decode(EncodeJpeg(recipe));
    ASSERT_EQ(progressive.height, baseline.height);
    for (int y = 0; y < baseline.height; ++y) {
        EXPECT_EQ(fixtures::PixelBytesOfRow(progressive, y), fixtures::PixelBytesOfRow(baseline, y))
            << "row " << y;
    }
}

// A ramp from 0 to 255 across each row, repeated over 32 rows, gives the dither every grey level
// to land between.
TEST(JpegDecode, GreyscaleFilesBecome236EvenlySpacedDitheredLevels) {
    std::vector<std::uint8_t> ramp;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 256; ++x) {
            ramp.push_back(static_cast<std::uint8_t>(x));
        }
    }
    const Raster page = Decode(EncodeJpeg(GreyRecipe(256, 32, ramp)));
    ASSERT_EQ(page.bitsPerPixel, 8);
    ASSERT_EQ(page.colorTable.size(), 236u);
    for (std::size_t i = 0; i < page.colorTable.size(); ++i) {
        const auto& entry = page.colorTable[i];
        EXPECT_EQ(entry.red, entry.green);
        EXPECT_EQ(entry.red, entry.blue);
        // Evenly spaced from 0 to 255: level i is i * 255 / 235, rounded.
        EXPECT_EQ(entry.red, (i * 255 + 117) / 235) << "entry " << i;
    }
    std::set<int> used;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            // Every index must fall inside the 236-entry table, which also keeps the colorTable
            // lookup on the next line in range.
            ASSERT_LT(page.Row(y)[x], 236);
            used.insert(page.colorTable[page.Row(y)[x]].red);
        }
    }
    // More than 200 distinct levels across the ramp shows that the output reaches nearly the whole
    // table and is not clumped into a few bands.
    EXPECT_GT(used.size(), 200u);
}

TEST(JpegDecode, GreyscaleDitheringKeepsTheAverageOfAFlatArea) {
    // 130 lies between two of the 236 levels (129.13 and 130.21), so a flat area
    // is dithered from both.
    const Raster page = Decode(EncodeJpeg(GreyRecipe(64, 64, std::vector<std::uint8_t>(64 * 64, 130))));
    std::set<int> levels;
    double sum = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            // at() rather than operator[], so an index outside the table fails the test with an
            // exception and never reads past the table.
            const int level = page.colorTable.at(page.Row(y)[x]).red;
            levels.insert(level);
            sum += level;
        }
    }
    EXPECT_GE(levels.size(), 2u);
    // The mean stays within half a level of 130, so dithering moves single pixels but not the
    // average brightness of the area.
    EXPECT_NEAR(sum / (64 * 64), 130.0, 0.5);
}

// Each row is four 8-pixel blocks, one ink set per block. The expected RGB is derived from the
// values libjpeg hands back, not from the encoded inks, so quantisation loss does not count as a
// mismatch.
TEST(JpegDecode, CmykAndYcckFilesBecome32BitFromTheDeliveredInkValues) {
    const std::vector<std::uint8_t> inks = {255, 0,  0,  255, 0,   255, 128, 200,
                                            30,  60, 90, 10,  255, 255, 255, 0};
    for (const J_COLOR_SPACE fileSpace : {JCS_CMYK, JCS_YCCK}) {
        SCOPED_TRACE(fileSpace == JCS_CMYK ? "CMYK" : "YCCK");
        JpegRecipe recipe;
        recipe.width = 32;
        recipe.height = 8;
        recipe.components = 4;
        recipe.inputSpace = JCS_CMYK;
        recipe.fileSpace = fileSpace;
        for (int y = 0; y < recipe.height; ++y) {
            for (int x = 0; x < recipe.width; ++x) {
                // x / 8 picks the block: x from 0 to 7 takes inks 0 to 3, x from 8 to 15 takes
                // inks 4 to 7, and so on.
                const std::uint8_t* ink = &inks[(x / 8) * 4];
                recipe.samples.insert(recipe.samples.end(), ink, ink + 4);
            }
        }
        const auto file = EncodeJpeg(recipe);
        const Raster page = Decode(file);
        ASSERT_EQ(page.bitsPerPixel, 32);
        EXPECT_FALSE(page.traits.alphaComposited);
        const auto delivered = DeliveredCmyk(file);
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                const std::uint8_t* cmyk = &delivered[(static_cast<std::size_t>(y) * page.width + x) * 4];
                // Each colour channel is the delivered value scaled by the fourth one. For
                // (0,255,128,200) that gives 0*200/255 = 0, 255*200/255 = 200 and 128*200/255 =
                // 100, while alpha is always 255.
                const Rgba want{static_cast<std::uint8_t>(cmyk[0] * cmyk[3] / 255),
                                static_cast<std::uint8_t>(cmyk[1] * cmyk[3] / 255),
                                static_cast<std::uint8_t>(cmyk[2] * cmyk[3] / 255), 255};
                ASSERT_EQ(RasterPixel(page, x, y), want) << "pixel " << x << "," << y;
            }
        }
        // The second block's values (0, 255, 128, 200) give roughly R 0, G 200, B 100.
        const Rgba block = RasterPixel(page, 12, 4);
        EXPECT_NEAR(block.red, 0, 3);
        EXPECT_NEAR(block.green, 200, 3);
        EXPECT_NEAR(block.blue, 100, 3);
    }
}

TEST(JpegDecode, ArithmeticCodedFilesAreRefused) {
    JpegRecipe recipe = ColourRecipe(16, 16);
    recipe.arithmetic = true;
    std::vector<std::uint8_t> file;
    // EncodeJpeg throws runtime_error when the linked libjpeg has no arithmetic encoder; the test
    // is then skipped, not failed, because no such file can be made.
    try {
        file = EncodeJpeg(recipe);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this libjpeg cannot write arithmetic-coded files";
    }
    EXPECT_THROW(Decode(file), EngineError);
    // The same refusal must also hold for progressive files coded arithmetically.
    recipe.progressive = true;
    EXPECT_THROW(Decode(EncodeJpeg(recipe)), EngineError);
}

TEST(JpegDecode, ATruncatedFileDecodesWithWhatTheDecoderFillsIn) {
    const auto file = EncodeJpeg(ColourRecipe(64, 64));
    // Cutting at half the byte count removes roughly the lower part of the entropy data while
    // keeping all headers, so the size is still known.
    const std::vector<std::uint8_t> half(file.begin(),
                                         file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    const Raster page = Decode(half);
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.height, 64);
    EXPECT_EQ(page.bitsPerPixel, 24);
    // The top row came from the data that is there.
    EXPECT_NEAR(page.Row(0)[2], 40, 3);
}

// The decoder says when it had to fill in; a whole file, and one with bytes
// after its end, decode without a word.
TEST(JpegDecode, TellsWhatTheDecoderWarnedOf) {
    const auto whole = EncodeJpeg(ColourRecipe(64, 64));
    const std::vector<std::uint8_t> half(whole.begin(),
                                         whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    Raster page;
    const DecodeWarning cut = DecodeJpeg(half, page);
    ASSERT_TRUE(cut);
    // DecodeWarning converts to true when a warning was raised and dereferences to its text; only
    // the start of the libjpeg message is checked, since it continues with detail.
    EXPECT_TRUE(cut->starts_with("Premature end of JPEG file")) << *cut;
    // Damaged entropy-coded data: the middle of the scan overwritten with a marker.
    std::vector<std::uint8_t> damaged = whole;
    // The two bytes written in the middle of the scan form a marker where entropy data was
    // expected, which libjpeg reports as corrupt data and not as an error.
    damaged[damaged.size() / 2] = 0xFF;
    damaged[damaged.size() / 2 + 1] = 0xD0;
    const DecodeWarning corrupt = DecodeJpeg(damaged, page);
    ASSERT_TRUE(corrupt);
    EXPECT_TRUE(corrupt->starts_with("Corrupt JPEG data")) << *corrupt;
    // The unmodified file must produce no warning at all, which shows the two earlier warnings
    // came from the damage.
    EXPECT_FALSE(DecodeJpeg(whole, page));
}

TEST(JpegDecode, OrientationMetadataIsNotApplied) {
    JpegRecipe recipe = ColourRecipe(24, 8);
    // The EXIF orientation tag is written into the file, but width, height and pixels must match
    // the unrotated samples.
    recipe.rotatedByExif = true;
    const Raster page = Decode(EncodeJpeg(recipe));
    EXPECT_EQ(page.width, 24);
    EXPECT_EQ(page.height, 8);
    EXPECT_LE(LargestDifference(page, recipe.samples), 3);
}

// The file with its frame header's height and width replaced.
std::vector<std::uint8_t> WithFrameSize(std::vector<std::uint8_t> file, int width, int height) {
    // Starts at 2 to step over the start-of-image marker. The frame header holds two length bytes
    // and one precision byte, then height and width as big-endian 16-bit values at offsets 5 to 8,
    // and i + 9 < size keeps those four writes inside the file. Only a baseline frame header is
    // matched, so a progressive file throws.
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = static_cast<std::uint8_t>(height >> 8);
            file[i + 6] = static_cast<std::uint8_t>(height);
            file[i + 7] = static_cast<std::uint8_t>(width >> 8);
            file[i + 8] = static_cast<std::uint8_t>(width);
            return file;
        }
    }
    throw std::invalid_argument("no baseline frame header");
}

TEST(JpegDecode, AFrameTooLargeToHoldIsRefusedBeforeAnyPixelMemoryIsTaken) {
    // 65000 x 65000 at 24 bits would be about 12.7 GB of raster, far more than the decoder should
    // try to take.
    const auto file = WithFrameSize(EncodeJpeg(ColourRecipe(16, 16)), 65000, 65000);
    Raster page;
    EXPECT_THROW(DecodeJpeg(file, page), EngineError);
    // A capacity of 0 shows that the decoder threw before reserving any pixel memory, not after a
    // failed allocation.
    EXPECT_EQ(page.pixels.capacity(), 0u);
}

TEST(JpegDecode, FilesThatAreNoJpegAreRefused) {
    const auto good = EncodeJpeg(ColourRecipe(16, 16));
    // Each case must throw EngineError. The cases run from no bytes at all, through a header cut
    // short and foreign signatures, to a structurally valid file whose frame height is zero.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"empty file", {}},
        {"start marker only", {0xFF, 0xD8}},
        {"cut before the frame header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
        {"a PNG signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"zero height", WithFrameSize(good, 16, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Decode(c.file), EngineError);
    }
}

TEST(JpegDecode, APageDecodedIntoAUsedRasterShowsNothingOfThePreviousOne) {
    Raster page;
    // A 40 x 40 grey page at 8 bits per pixel needs at least 1600 bytes, more than the 300 that
    // the later 10 x 10 colour page needs.
    DecodeJpeg(EncodeJpeg(GreyRecipe(40, 40, std::vector<std::uint8_t>(1600, 90))), page);
    ASSERT_EQ(page.bitsPerPixel, 8);
    const auto capacity = page.pixels.capacity();
    DecodeJpeg(EncodeJpeg(ColourRecipe(10, 10)), page);
    // Equal capacity shows the second decode reused the existing pixel buffer rather than
    // reallocating, while the format fields and the colour table still describe only the new page.
    EXPECT_EQ(page.pixels.capacity(), capacity);
    EXPECT_EQ(page.bitsPerPixel, 24);
    EXPECT_TRUE(page.colorTable.empty());
}

// ---- The public JPEG samples ----

Raster DecodeFile(const std::filesystem::path& path) {
    return Decode(FileBytes(path));
}

TEST(JpegTinyHuge, ProgressiveFilesWithoutTablesAreRefusedWithoutTakingTheirRaster) {
    SKIP_WITHOUT_CORPUS("tiny-huge");
    for (const char* name :
         {"progressive-no-tables-15877x27397.jpg", "progressive-no-tables-21573x20556-grey.jpg"}) {
        // DecodeInLimitedChild runs the decode in a child process under the given memory limit and
        // reports "refused" or "decoded W x H". These files claim huge frames with little data, so
        // they must be refused within 256 MiB.
        EXPECT_EQ(
            fixtures::DecodeInLimitedChild(DecodeJpeg, CorpusPath("tiny-huge") / name, 256 * fixtures::kMiB),
            "refused")
            << name;
    }
}

TEST(JpegTinyHuge, ATruncatedProgressiveFileDecodesTakingItsRasterOnce) {
    SKIP_WITHOUT_CORPUS("tiny-huge");
    // One byte per pixel of raster, and two for the coefficients the decoder
    // keeps of a progressive image, which it reads whole before any row.
    const std::uint64_t pixels = std::uint64_t{21576} * 20556;
    // The budget is three bytes per pixel plus 256 MiB of slack, enough for the raster and the
    // coefficient buffer only once; allocating the raster a second time would exceed it.
    EXPECT_EQ(fixtures::DecodeInLimitedChild(
                  DecodeJpeg, CorpusPath("tiny-huge/progressive-truncated-21573x20556-grey.jpg"),
                  3 * pixels + 256 * fixtures::kMiB),
              "decoded 21573 x 20556");
}

// A binary PPM (P6, maxval 255) as RGB samples.
std::vector<std::uint8_t> ReadPpm(const std::filesystem::path& path, int& width, int& height) {
    // Reads the magic, width, height and maxval as whitespace-separated tokens; the magic and
    // maxval are read but not checked.
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Consumes the single whitespace byte after maxval, so the binary samples are read from their
    // first byte.
    in.get();
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    return samples;
}

TEST(JpegSamples, TheIjgReferenceFileMatchesItsFloatingPointDecode) {
    SKIP_WITHOUT_CORPUS("libjpeg-turbo");
    int width = 0;
    int height = 0;
    const auto reference = ReadPpm(CorpusPath("libjpeg-turbo/testorig.ppm"), width, height);
    // The floating-point inverse DCT and fancy upsampling together are what keep this comparison
    // within 3 levels.
    const Raster page = DecodeFile(CorpusPath("libjpeg-turbo/testorig.jpg"));
    ASSERT_EQ(page.width, width);
    ASSERT_EQ(page.height, height);
    ASSERT_EQ(page.bitsPerPixel, 24);
    // The reference is a floating-point decode with fancy upsampling by another
    // build of the library; rounding differs by up to 3 levels, while a decode
    // without fancy upsampling is off by more than 30.
    EXPECT_LE(LargestDifference(page, reference), 3);
}

TEST(JpegSamples, TheIjgFilesDecodeOrAreRefusedAsTheirCodingCallsFor) {
    SKIP_WITHOUT_CORPUS("libjpeg-turbo");
    const auto folder = CorpusPath("libjpeg-turbo");
    // A progressive and a baseline encoding of the same picture must decode to identical bytes in
    // every row.
    const Raster progressive = DecodeFile(folder / "testimgp.jpg");
    const Raster baseline = DecodeFile(folder / "testimgint.jpg");
    ASSERT_EQ(progressive.height, baseline.height);
    for (int y = 0; y < baseline.height; ++y) {
        EXPECT_EQ(fixtures::PixelBytesOfRow(progressive, y), fixtures::PixelBytesOfRow(baseline, y))
            << "row " << y;
    }
    for (const char* name : {"testimgfst.jpg", "testimgfst100.jpg", "testorig.jpg"}) {
        SCOPED_TRACE(name);
        const Raster page = DecodeFile(folder / name);
        EXPECT_EQ(page.bitsPerPixel, 24);
        EXPECT_EQ(page.width, 227);
        EXPECT_EQ(page.height, 149);
    }
    const Raster crop = DecodeFile(folder / "testimgcrop.jpg");
    EXPECT_EQ(crop.width, 124);
    EXPECT_EQ(crop.height, 92);
    const Raster grey = DecodeFile(folder / "testimggray.jpg");
    EXPECT_EQ(grey.bitsPerPixel, 8);
    EXPECT_EQ(grey.colorTable.size(), 236u);
    // These three files must be refused with EngineError and not decoded to a wrong image.
    for (const char* name : {"testimgari.jpg", "testimgpa.jpg", "testorig12.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DecodeFile(folder / name), EngineError);
    }
}

TEST(JpegSamples, ThePillowSamplesDecode) {
    SKIP_WITHOUT_CORPUS("pillow-jpeg");
    const auto folder = CorpusPath("pillow-jpeg");
    const Raster cmyk = DecodeFile(folder / "pil_sample_cmyk.jpg");
    ASSERT_EQ(cmyk.bitsPerPixel, 32);
    // The corner pixels are checked against loose bounds, which are enough to show the inks were
    // converted with the right polarity.
    const Rgba topLeft = RasterPixel(cmyk, 0, 0);
    EXPECT_GT(topLeft.red, 200);
    EXPECT_LT(topLeft.green, 60);
    EXPECT_LT(topLeft.blue, 60);
    const Rgba bottomRight = RasterPixel(cmyk, cmyk.width - 1, cmyk.height - 1);
    EXPECT_LT(std::max({bottomRight.red, bottomRight.green, bottomRight.blue}), 30);
    EXPECT_EQ(DecodeFile(folder / "pil_sample_rgb.jpg").bitsPerPixel, 24);
    EXPECT_EQ(DecodeFile(folder / "hopper.jpg").bitsPerPixel, 24);
    EXPECT_EQ(DecodeFile(folder / "hopper_gray.jpg").bitsPerPixel, 8);
    // Both damaged files only raise warnings in the decoder.
    EXPECT_EQ(DecodeFile(folder / "truncated_jpeg.jpg").width, 100);
    EXPECT_EQ(DecodeFile(folder / "truncated_app14.jpg").width, 100);
}

std::set<std::string> DisabledReferences(const std::filesystem::path& folder) {
    std::set<std::string> names;
    // A missing list leaves the stream failed, getline returns false at once, and the result is an
    // empty set, so nothing is disabled.
    std::ifstream in(folder / "disabled.list");
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped; any other line is taken whole as a
        // path relative to the images folder.
        if (!line.empty() && line[0] != '#') {
            names.insert(line);
        }
    }
    return names;
}

TEST(JpegSamples, ReferenceRenderingsMatchWithinFourLevels) {
    SKIP_WITHOUT_CORPUS("jpeg-decoder");
    const auto folder = CorpusPath("jpeg-decoder/reftest/images");
    const auto disabled = DisabledReferences(folder);
    int compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".jpg") {
            continue;
        }
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        SCOPED_TRACE(name);
        // rfind with position 0 tests whether the name starts with "lossless/".
        if (name == "mozilla/jpg-size-6x6.jpg" || name.rfind("lossless/", 0) == 0) {
            // A PNG under a JPEG name, and a lossless file: neither is baseline or progressive JPEG.
            EXPECT_THROW(DecodeFile(entry.path()), EngineError);
            continue;
        }
        // A disabled file is still decoded, so it must not throw, but its pixels are not compared.
        const Raster page = DecodeFile(entry.path());
        if (disabled.count(name) != 0) {
            continue;
        }
        auto reference = entry.path();
        // Each reference rendering is the PNG of the same name beside the JPEG.
        reference.replace_extension(".png");
        const auto expected = fixtures::ReadReferenceRgba(FileBytes(reference));
        ASSERT_EQ(page.width, expected.width);
        ASSERT_EQ(page.height, expected.height);
        int largest = 0;
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                const Rgba got = RasterPixel(page, x, y);
                const Rgba& want = expected.At(x, y);
                largest = std::max({largest, std::abs(got.red - want.red), std::abs(got.green - want.green),
                                    std::abs(got.blue - want.blue)});
            }
        }
        // The references come from the integer inverse DCT and match it within 3
        // levels; the floating-point one used here lands up to one level further.
        EXPECT_LE(largest, 4);
        ++compared;
    }
    // Requiring more than 30 comparisons catches a corpus that is empty or wrongly located, which
    // would otherwise pass without comparing anything.
    EXPECT_GT(compared, 30);
}

TEST(JpegSamples, DamagedFilesGiveACleanErrorOrAWholeImage) {
    SKIP_WITHOUT_CORPUS("jpeg-decoder");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(CorpusPath("jpeg-decoder/crashtest/images"))) {
        if (entry.path().extension() != ".jpg") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        Raster page;
        try {
            // A thrown EngineError counts as an acceptable result; any other exception, or a
            // crash, fails the test.
            DecodeJpeg(FileBytes(entry.path()), page);
        } catch (const EngineError&) {
            continue;
        }
        EXPECT_GT(page.width, 0);
        EXPECT_GT(page.height, 0);
        // A decode that returns must leave a raster whose pixel buffer holds exactly height rows
        // of stride bytes.
        EXPECT_EQ(page.pixels.size(), page.stride * static_cast<std::size_t>(page.height));
    }
}

} // namespace
} // namespace vornalis
