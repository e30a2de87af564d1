// Writes the seed inputs of the fuzz targets: small files of every kind the
// decoders read, made by the test fixtures and the engine's own encoders, and
// the small files of a corpus folder when one is given. The road target gets
// each of them behind a header that varies the right page and the gutter.
//
//     fuzz_seeds OUTPUT [CORPUS]   writes OUTPUT/png, OUTPUT/jpeg, OUTPUT/bmp, OUTPUT/deflate, OUTPUT/road
#include "RoadInput.h"
#include "codecs/bmp/BmpLayout.h"
#include "codecs/bmp/BmpWrite.h"
#include "codecs/jpeg/JpegWrite.h"
#include "codecs/png/PngWrite.h"
#include "fixtures/BmpFixtures.h"
#include "fixtures/JpegFixtures.h"
#include "fixtures/PngFixtures.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vornalis::fuzz {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fixtures::BmpFixture;
using fixtures::PngRecipe;

// Larger files slow every execution down and add little the fuzzer cannot reach
// by itself. The road target writes each page three times, so it takes only the
// smaller ones.
constexpr std::uintmax_t kLargestCorpusFile = 64 * 1024;
constexpr std::size_t kLargestRoadPage = 16 * 1024;

struct Seeds {
    std::vector<Bytes> png, jpeg, bmp;

    std::vector<Bytes>& Of(SpreadFormat format) {
        return format == SpreadFormat::png ? png : format == SpreadFormat::jpg ? jpeg : bmp;
    }
};

// Samples per pixel for a libpng colour type; grey and palette take the default of one, a palette
// index being a single sample.
int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// A 7 x 5 image with rows packed to whole bytes: RGB at 16 bits takes (7*3*16+7)/8 = 42 bytes a
// row, grey at 1 bit (7+7)/8 = 1. Each byte is the low eight bits of i*29 + y*61, so rows differ
// and every depth sees varied samples.
PngRecipe PngPattern(int colorType, int bitDepth, bool interlaced) {
    PngRecipe recipe;
    recipe.width = 7;
    recipe.height = 5;
    recipe.colorType = colorType;
    recipe.bitDepth = bitDepth;
    recipe.interlaced = interlaced;
    const std::size_t rowBytes =
        (static_cast<std::size_t>(recipe.width) * Channels(colorType) * bitDepth + 7) / 8;
    for (int y = 0; y < recipe.height; ++y) {
        std::vector<std::uint8_t> row(rowBytes);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            row[i] = static_cast<std::uint8_t>(i * 29 + static_cast<std::size_t>(y) * 61);
        }
        recipe.rows.push_back(row);
    }
    // All 1 << bitDepth entries are made, so any index the packed bits can hold, up to 255 at 8
    // bits, names an entry.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int k = 0; k < (1 << bitDepth); ++k) {
            recipe.palette.push_back(png_color{static_cast<png_byte>(k * 3), static_cast<png_byte>(255 - k),
                                               static_cast<png_byte>(k * 7)});
        }
    }
    return recipe;
}

// Each colour type at each depth listed, plain and interlaced: 15 combinations, 30 files, then
// five more for transparency and gamma.
void AddPngFixtures(Seeds& seeds) {
    const struct {
        int colorType;
        std::vector<int> depths;
    } kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    for (const auto& kind : kinds) {
        for (const int depth : kind.depths) {
            for (const bool interlaced : {false, true}) {
                seeds.png.push_back(fixtures::EncodePng(PngPattern(kind.colorType, depth, interlaced)));
            }
        }
    }
    // Alpha lists shorter than the palette: three values for sixteen entries, and two for 256 with
    // only entry 1 at zero.
    PngRecipe paletteAlpha = PngPattern(PNG_COLOR_TYPE_PALETTE, 4, false);
    paletteAlpha.paletteAlpha = {0, 128, 255};
    PngRecipe oneTransparentEntry = PngPattern(PNG_COLOR_TYPE_PALETTE, 8, false);
    oneTransparentEntry.paletteAlpha = {255, 0};
    // The grey key 61 matches at least the first pixel of row 1, whose byte is 0*29 + 1*61.
    PngRecipe greyKey = PngPattern(PNG_COLOR_TYPE_GRAY, 8, false);
    greyKey.transparent = png_color_16{0, 0, 0, 0, 61};
    PngRecipe colourKey = PngPattern(PNG_COLOR_TYPE_RGB, 8, false);
    colourKey.transparent = png_color_16{0, 29, 58, 87, 0};
    PngRecipe gamma = PngPattern(PNG_COLOR_TYPE_RGB, 8, true);
    gamma.gamma = 45455;
    for (const PngRecipe& recipe : {paletteAlpha, oneTransparentEntry, greyKey, colourKey, gamma}) {
        seeds.png.push_back(fixtures::EncodePng(recipe));
    }
}

// Variants of one 16 x 16 colour recipe, each changing one setting, plus a grey pair and a 19 x 13
// subsampled image whose sides are not whole 8-pixel blocks.
void AddJpegFixtures(Seeds& seeds) {
    using fixtures::JpegRecipe;
    const JpegRecipe colour = fixtures::ColourRecipe(16, 16);
    JpegRecipe progressive = colour;
    progressive.progressive = true;
    JpegRecipe subsampled = fixtures::ColourRecipe(19, 13);
    subsampled.fullChromaResolution = false;
    subsampled.quality = 75;
    JpegRecipe exif = colour;
    exif.rotatedByExif = true;
    JpegRecipe arithmetic = colour;
    arithmetic.arithmetic = true;
    const JpegRecipe grey = fixtures::GreyRecipe(16, 16, fixtures::Gradient(16, 16, 1));
    JpegRecipe greyProgressive = grey;
    greyProgressive.progressive = true;
    JpegRecipe cmyk = colour;
    cmyk.components = 4;
    cmyk.inputSpace = JCS_CMYK;
    cmyk.samples = fixtures::Gradient(16, 16, 4);
    JpegRecipe ycck = cmyk;
    ycck.fileSpace = JCS_YCCK;
    for (const JpegRecipe& recipe :
         {colour, progressive, subsampled, exif, arithmetic, grey, greyProgressive, cmyk, ycck}) {
        seeds.jpeg.push_back(fixtures::EncodeJpeg(recipe));
    }
}

// A 5 x 2 paletted BMP with four table entries and colorsUsed to match; callers pass pixel bytes
// in the file's own row layout.
BmpFixture PaletteBmp(std::uint16_t bitCount, std::uint32_t compression, Bytes pixels) {
    BmpFixture f;
    f.width = 5;
    f.height = 2;
    f.bitCount = bitCount;
    f.compression = compression;
    f.table = fixtures::TableBytes({{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}});
    f.colorsUsed = 4;
    f.pixels = std::move(pixels);
    return f;
}

// In the RLE8 stream, 2,1 paints two pixels of index 1 and 0,3 the absolute run 1,2,3 plus one pad
// byte, filling row 0; 0,0 ends the row, 0,2,1,0 moves one pixel right, 2,3 paints two of index 3
// and 0,1 ends the bitmap, leaving the rest of row 1 unpainted.
void AddBmpFixtures(Seeds& seeds) {
    // Runs, an absolute run, a line end, a delta and the end of the bitmap.
    const BmpFixture rle8 = PaletteBmp(8, bmp::kRle8, {2, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 2, 3, 0, 1});
    const BmpFixture rle4 =
        PaletteBmp(4, bmp::kRle4, {3, 0x12, 0, 5, 0x12, 0x30, 0x10, 0, 0, 0, 2, 0x23, 0, 1});
    // At 2 bits a byte holds four indices from the top bits down: 0x1B gives 0,1,2,3 and 0x40 the
    // fifth pixel, 1; each row is padded to four bytes.
    const BmpFixture twoBit = PaletteBmp(2, bmp::kRgb, {0x1B, 0x40, 0, 0, 0xE4, 0x80, 0, 0});
    // Five 8-bit indices padded to an eight-byte row, under the 12-byte header.
    BmpFixture core = PaletteBmp(8, bmp::kRgb, {0, 1, 2, 3, 1, 0, 0, 0, 3, 2, 1, 0, 2, 0, 0, 0});
    core.headerSize = 12;
    core.table =
        fixtures::TableBytes({{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}}, true);
    // Two little-endian words, 0xF81F and 0x07E0, under 5-6-5 masks: full red and blue in the
    // first, full green in the second.
    BmpFixture fields565;
    fields565.width = 2;
    fields565.bitCount = 16;
    fields565.compression = bmp::kBitFields;
    fields565.masks = {0xF800, 0x07E0, 0x001F};
    fields565.pixels = {0x1F, 0xF8, 0xE0, 0x07};
    // A 56-byte header with four masks; bytes 1,2,3,4 form the word 0x04030201, read as blue 1,
    // green 2, red 3, alpha 4.
    BmpFixture alphaFields;
    alphaFields.headerSize = 56;
    alphaFields.bitCount = 32;
    alphaFields.compression = bmp::kAlphaBitFields;
    alphaFields.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    alphaFields.pixels = {1, 2, 3, 4};
    // One 24-bit pixel under a 64-byte header and no table: three bytes padded to a four-byte row.
    BmpFixture os2 = PaletteBmp(24, bmp::kRgb, {1, 2, 3, 0});
    os2.width = 1;
    os2.height = 1;
    os2.headerSize = 64;
    os2.table.clear();
    os2.colorsUsed = 0;
    // The same pixel under a 124-byte header; height -1 means rows stored top down.
    BmpFixture topDown = os2;
    topDown.headerSize = 124;
    topDown.height = -1;
    for (const BmpFixture& fixture : {rle8, rle4, twoBit, core, fields565, alphaFields, os2, topDown}) {
        seeds.bmp.push_back(fixture.Build());
    }
}

// Rasters of every form through the engine's encoders, as the program writes
// its spreads: without a resolution, and with one for every other form.
void AddEngineFiles(Seeds& seeds) {
    const Bytes content = {3, 141, 59, 26, 5, 35, 89, 79, 32, 38};
    // Form k gives a raster 6 + k wide and 3 high and adds five files, so the eight forms give 40.
    for (int form = 0; form < kRasterForms; ++form) {
        Raster raster = MakeRaster(form, 6 + form, 3, content);
        const struct {
            std::vector<Bytes>& seeds;
            void (*encode)(const Raster&, ByteSink&, DotsPerInch);
        } outputs[] = {{seeds.png, EncodePng}, {seeds.jpeg, EncodeJpeg}, {seeds.bmp, EncodeBmp}};
        const DotsPerInch resolution = form % 2 == 0 ? DotsPerInch() : DotsPerInch(300);
        for (const auto& output : outputs) {
            VectorSink sink;
            output.encode(raster, sink, resolution);
            output.seeds.push_back(sink.bytes);
        }
        // Set only after the three plain files are written, so those stay without these traits.
        raster.traits.os2Header = true;
        raster.traits.transparentColor = Rgb{0, 0, 0};
        VectorSink os2;
        EncodeBmp(raster, os2);
        seeds.bmp.push_back(os2.bytes);
        VectorSink keyed;
        EncodePng(raster, keyed);
        seeds.png.push_back(keyed.bytes);
    }
}

// An unopenable file yields an empty vector rather than an error.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The format a corpus file is a seed of by its extension, lookalikes included:
// a broken file is as good a seed as a sound one.
const FileFormat* SeedFormat(const std::string& extension) {
    // Formats are tried in FileFormats() order and the first match wins; the comparison is exact,
    // so letter case matters.
    for (const FileFormat& format : FileFormats()) {
        if (format.extension == extension || std::find(format.lookalike.begin(), format.lookalike.end(),
                                                       extension) != format.lookalike.end()) {
            return &format;
        }
    }
    return nullptr;
}

// Directory iteration order is unspecified, so the numbers given to corpus seeds can differ
// between machines; filesystem errors throw and main reports them.
void AddCorpusFiles(const fs::path& corpus, Seeds& seeds) {
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.file_size() > kLargestCorpusFile) {
            continue;
        }
        if (const FileFormat* format = SeedFormat(entry.path().extension().string())) {
            seeds.Of(format->format).push_back(ReadFile(entry.path()));
        }
    }
}

// Files are named seed-0, seed-1 and so on in list order, overwriting any of the same name.
void WriteAll(const fs::path& folder, const std::vector<Bytes>& files) {
    fs::create_directories(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(files[i].data()),
                  static_cast<std::streamsize>(files[i].size()));
    }
}

// Each page file behind a road header; the right page's form, size and the
// gutter change from file to file.
std::vector<Bytes> RoadSeeds(const Seeds& seeds) {
    constexpr std::int32_t kGutters[] = {0, 3, -2, 40};
    std::vector<Bytes> road;
    const struct {
        SpreadFormat format;
        const std::vector<Bytes>& files;
    } groups[] = {
        {SpreadFormat::png, seeds.png}, {SpreadFormat::jpg, seeds.jpeg}, {SpreadFormat::bmp, seeds.bmp}};
    // k counts only kept pages and runs on across the groups. For k = 10: form 2, width 1 + 10 % 9
    // = 2, height 1 + 10 % 7 = 4, gutter kGutters[10 % 4] = -2.
    std::size_t k = 0;
    for (const auto& group : groups) {
        for (const Bytes& file : group.files) {
            if (file.size() > kLargestRoadPage) {
                continue;
            }
            RoadInput input;
            input.pageFormat = group.format;
            input.rightForm = static_cast<int>(k % kRasterForms);
            // Widths up to 9 and heights up to 7 lie within the 1 to 64 ReadRoadInput gives back,
            // so each seed reads as the input built here.
            input.rightWidth = 1 + static_cast<int>(k % 9);
            input.rightHeight = 1 + static_cast<int>(k % 7);
            input.gutter = kGutters[k % std::size(kGutters)];
            input.pageFile = file;
            road.push_back(WriteRoadInput(input));
            ++k;
        }
    }
    return road;
}

// Streams for the deflate target behind its two leading bytes (chunks, first
// cut): the PNG seeds as they are, a run of one byte value and noise.
std::vector<Bytes> DeflateSeeds(const Seeds& seeds) {
    std::vector<Bytes> streams = seeds.png;
    streams.emplace_back(3000, std::uint8_t{0x41});
    Bytes noise(3000);
    // A linear congruential step with a fixed start, wrapping modulo 2^32, so the noise is
    // identical each run; the top byte of each state is kept.
    std::uint32_t state = 1;
    for (auto& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    streams.push_back(noise);
    std::vector<Bytes> inputs;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        // Stream i leads with i % 8 and the low byte of i * 37: stream 3 gets 3 and 111, stream 7
        // gets 7 and 3.
        Bytes input{static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(i * 37)};
        input.insert(input.end(), streams[i].begin(), streams[i].end());
        inputs.push_back(std::move(input));
    }
    return inputs;
}

} // namespace

} // namespace vornalis::fuzz

int main(int argc, char** argv) {
    using namespace vornalis::fuzz;
    // Exit code 2 for a wrong argument count, 1 for any exception while building or writing seeds.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT [CORPUS]\n", argv[0]);
        return 2;
    }
    try {
        Seeds seeds;
        AddPngFixtures(seeds);
        AddJpegFixtures(seeds);
        AddBmpFixtures(seeds);
        AddEngineFiles(seeds);
        // Corpus files join before the deflate and road seeds are derived, so both sets include
        // them.
        if (argc == 3) {
            AddCorpusFiles(argv[2], seeds);
        }
        const fs::path output = argv[1];
        WriteAll(output / "png", seeds.png);
        WriteAll(output / "jpeg", seeds.jpeg);
        WriteAll(output / "bmp", seeds.bmp);
        WriteAll(output / "deflate", DeflateSeeds(seeds));
        WriteAll(output / "road", RoadSeeds(seeds));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
