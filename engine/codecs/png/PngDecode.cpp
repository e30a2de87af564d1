#include "codecs/png/PngDecode.h"

#include "Error.h"
#include "codecs/png/PngChunks.h"
#include "raster/ByteOrder.h"
#include "raster/PackedIndex.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace vornalis {

namespace {

using ByteTable = std::array<std::uint8_t, 256>;

// One entry per palette index or grey level: the composited blue, green, red
// and the original alpha, in raster byte order.
using BgraTable = std::array<std::array<std::uint8_t, 4>, 256>;

// How a row that libpng has delivered into the raster becomes its final form.
enum class RowFinish {
    None,            // libpng's output is already the raster's layout
    TwoBitToFourBit, // 2-bit indices widened to 4-bit indices
    GammaOnBgr,      // 24-bit colour mapped through the gamma table
    GreyToBgr,       // 8-bit grey widened to 24-bit colour (gamma folded in)
    GreyAlphaToBgra, // grey + alpha composited over black
    BgraToComposite, // blue, green, red, alpha composited over black
    IndexToBgra,     // 8-bit palette indices looked up in a composited table
};

// Everything the libpng callbacks and the guarded decode share. Plain data only:
// libpng leaves by longjmp, which must not skip a destructor.
struct PngContext {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    bool imageStarted = false;
    bool haveGamma = false;
    std::uint32_t gamma = 0;
    char message[200] = {};
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (count > context->size - context->offset) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, context->data + context->offset, count);
    context->offset += count;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

bool IsCritical(const png_byte* name) {
    return (name[0] & 0x20) == 0;
}

// Every chunk but IHDR, PLTE, tRNS, IDAT and IEND comes here, its CRC already
// checked. The gamma value is kept as it stands; colour profiles, text and the
// rest are dropped unread, so a damaged one cannot fail the page. An unknown
// critical chunk refuses the file.
int OnOtherChunk(png_structp png, png_unknown_chunkp chunk) {
    if (IsCritical(chunk->name)) {
        return -1;
    }
    auto* context = static_cast<PngContext*>(png_get_user_chunk_ptr(png));
    // The first gamma chunk before the image data counts; later ones are ignored.
    if (std::memcmp(chunk->name, "gAMA", 4) == 0 && chunk->size == 4 && !context->imageStarted &&
        !context->haveGamma) {
        context->haveGamma = true;
        context->gamma = LoadBigEndian32(chunk->data);
    }
    return 1;
}

// The 8-bit sample map of a gamma chunk value g: 255 * (v / 255) ^ (1 / (g / 100000 * 2.2)),
// rounded half away from zero. Without a chunk (or with g = 0) the map is the identity.
ByteTable GammaTable(bool haveGamma, std::uint32_t gamma) {
    ByteTable table{};
    const bool maps = haveGamma && gamma != 0;
    const double exponent = maps ? 1.0 / (gamma / 100000.0 * 2.2) : 1.0;
    for (int v = 0; v < 256; ++v) {
        table[v] = maps ? static_cast<std::uint8_t>(std::round(255.0 * std::pow(v / 255.0, exponent)))
                        : static_cast<std::uint8_t>(v);
    }
    return table;
}

bool IsIdentity(const ByteTable& table) {
    for (int v = 0; v < 256; ++v) {
        if (table[v] != v) {
            return false;
        }
    }
    return true;
}

std::uint8_t Composite(std::uint8_t colour, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

std::uint8_t CompositePalette(std::uint8_t colour, std::uint8_t transparency) {
    return static_cast<std::uint8_t>((transparency * colour + 255) >> 8);
}

ColorEntry Grey(std::uint8_t level) {
    return ColorEntry{level, level, level, 0};
}

// The grey ramp of a 1, 2 or 4-bit grey image, through the gamma map.
void SetGreyRamp(Raster& page, int bitDepth, const ByteTable& gamma) {
    const int levels = 1 << bitDepth;
    page.colorTable.resize(static_cast<std::size_t>(levels));
    for (int k = 0; k < levels; ++k) {
        page.colorTable[k] = Grey(gamma[k * 255 / (levels - 1)]);
    }
}

void SetPalette(Raster& page, const png_color* palette, int count, const ByteTable& gamma) {
    page.colorTable.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        page.colorTable[i] =
            ColorEntry{gamma[palette[i].blue], gamma[palette[i].green], gamma[palette[i].red], 0};
    }
}

// What a walk over the file's chunk headers tells before libpng reads it.
struct ChunkSurvey {
    std::uint64_t imageDataBytes = 0; // all IDAT data the file holds, whatever their lengths claim
    bool emptyTransparency = false;   // a tRNS chunk with no entry before the image data
};

ChunkSurvey SurveyChunks(std::span<const std::uint8_t> file) {
    ChunkSurvey survey;
    bool imageDataSeen = false;
    VisitPngChunks(file, [&](const PngChunkView& chunk) {
        if (chunk.Is("IDAT")) {
            imageDataSeen = true;
            survey.imageDataBytes += chunk.atHand;
        } else if (chunk.Is("tRNS") && chunk.length == 0 && !imageDataSeen) {
            survey.emptyTransparency = true;
        } else if (chunk.Is("IEND")) {
            return false;
        }
        return true;
    });
    return survey;
}

// Deflate cannot expand data by more than 1032 to 1, so image data too short
// to hold the rows the header claims is refused before any memory is taken for
// them (a tiny file claiming a huge image would otherwise take gigabytes).
void CheckImageDataCanFill(const ChunkSurvey& survey, std::uint64_t width, std::uint64_t height,
                           int bitsPerPixel) {
    constexpr std::uint64_t kDeflateMaxRatio = 1032;
    const std::uint64_t pixelBytes = width * height * static_cast<std::uint64_t>(bitsPerPixel) / 8;
    if (pixelBytes / kDeflateMaxRatio > survey.imageDataBytes + 1) {
        throw EngineError("too little image data for a " + std::to_string(width) + " x " +
                          std::to_string(height) + " image");
    }
}

// What the file holds, read from its header chunks.
struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    bool hasTrns = false;
    bool emptyTrns = false; // present but with no entry, which libpng drops
    png_bytep trnsAlpha = nullptr;
    int trnsCount = 0;
    png_color_16p trnsColor = nullptr;
};

int EntriesBelowOpaque(const PngLayout& layout) {
    int count = 0;
    for (int i = 0; i < layout.trnsCount; ++i) {
        count += layout.trnsAlpha[i] < 255 ? 1 : 0;
    }
    return count;
}

int FirstEntryBelowOpaque(const PngLayout& layout) {
    for (int i = 0; i < layout.trnsCount; ++i) {
        if (layout.trnsAlpha[i] < 255) {
            return i;
        }
    }
    return -1;
}

bool IsCompositedOverBlack(const PngLayout& layout) {
    if ((layout.colorType & PNG_COLOR_MASK_ALPHA) != 0) {
        return true;
    }
    if (layout.colorType != PNG_COLOR_TYPE_PALETTE) {
        return false;
    }
    return layout.emptyTrns || (layout.hasTrns && EntriesBelowOpaque(layout) != 1);
}

// A grey or colour sample of the file as it lands in the raster, before gamma;
// empty when the sample cannot occur at the file's bit depth.
std::optional<std::uint8_t> RasterSample(unsigned sample, int bitDepth) {
    if (bitDepth == 16) {
        return static_cast<std::uint8_t>(sample >> 8);
    }
    const unsigned maximum = (1u << bitDepth) - 1;
    if (sample > maximum) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(sample * 255 / maximum);
}

std::optional<Rgb> SingleTransparentColour(const PngLayout& layout, const ByteTable& gamma) {
    if (!layout.hasTrns) {
        return std::nullopt;
    }
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
        const int index = FirstEntryBelowOpaque(layout);
        if (index < 0 || index >= layout.paletteSize) {
            return std::nullopt;
        }
        const png_color& entry = layout.palette[index];
        return Rgb{gamma[entry.red], gamma[entry.green], gamma[entry.blue]};
    }
    if (layout.colorType == PNG_COLOR_TYPE_GRAY) {
        const auto grey = RasterSample(layout.trnsColor->gray, layout.bitDepth);
        if (!grey) {
            return std::nullopt;
        }
        return Rgb{gamma[*grey], gamma[*grey], gamma[*grey]};
    }
    const auto red = RasterSample(layout.trnsColor->red, layout.bitDepth);
    const auto green = RasterSample(layout.trnsColor->green, layout.bitDepth);
    const auto blue = RasterSample(layout.trnsColor->blue, layout.bitDepth);
    if (!red || !green || !blue) {
        return std::nullopt;
    }
    return Rgb{gamma[*red], gamma[*green], gamma[*blue]};
}

BgraTable CompositedPaletteTable(const PngLayout& layout, const ByteTable& gamma) {
    // Indices beyond the palette read as opaque black, as libpng itself expands them.
    BgraTable table;
    table.fill({0, 0, 0, 255});
    for (int i = 0; i < layout.paletteSize; ++i) {
        const std::uint8_t t = i < layout.trnsCount ? layout.trnsAlpha[i] : 255;
        const png_color& c = layout.palette[i];
        table[i] = {CompositePalette(gamma[c.blue], t), CompositePalette(gamma[c.green], t),
                    CompositePalette(gamma[c.red], t), t};
    }
    return table;
}

// The raster format, libpng transforms and row finish for the file; sets the
// raster's size, colour table and transparent colour.
RowFinish PrepareRaster(png_structp png, const PngLayout& layout, const ByteTable& gamma, Raster& page,
                        BgraTable& paletteTable) {
    const bool composited = IsCompositedOverBlack(layout);
    const bool isPalette = layout.colorType == PNG_COLOR_TYPE_PALETTE;
    const bool isGrey = layout.colorType == PNG_COLOR_TYPE_GRAY;
    if (layout.bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (composited) {
        page.Reset(layout.width, layout.height, 32);
        page.traits.alphaComposited = true;
        if (isPalette) {
            png_set_packing(png);
            paletteTable = CompositedPaletteTable(layout, gamma);
            return RowFinish::IndexToBgra;
        }
        if (layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            return RowFinish::GreyAlphaToBgra;
        }
        png_set_bgr(png);
        return RowFinish::BgraToComposite;
    }
    RowFinish finish = RowFinish::None;
    if ((isGrey || isPalette) && layout.bitDepth < 8) {
        page.Reset(layout.width, layout.height, layout.bitDepth == 1 ? 1 : 4);
        finish = layout.bitDepth == 2 ? RowFinish::TwoBitToFourBit : RowFinish::None;
    } else if (isPalette) {
        page.Reset(layout.width, layout.height, 8);
    } else {
        page.Reset(layout.width, layout.height, 24);
        if (isGrey) {
            page.colorTable.resize(256);
            for (int k = 0; k < 256; ++k) {
                page.colorTable[k] = Grey(static_cast<std::uint8_t>(k));
            }
            finish = RowFinish::GreyToBgr;
        } else {
            png_set_bgr(png);
            finish = IsIdentity(gamma) ? RowFinish::None : RowFinish::GammaOnBgr;
        }
    }
    if (isPalette) {
        SetPalette(page, layout.palette, layout.paletteSize, gamma);
    } else if (isGrey && layout.bitDepth < 8) {
        SetGreyRamp(page, layout.bitDepth, gamma);
    }
    page.traits.transparentColor = SingleTransparentColour(layout, gamma);
    return finish;
}

// Turns a row as libpng delivered it (at the start of the raster row) into the
// raster's layout, in place. Each widening walks from the right end, so no
// source byte is overwritten before it is read.
void FinishRow(RowFinish finish, std::uint8_t* row, int width, const ByteTable& gamma,
               const BgraTable& paletteTable) {
    switch (finish) {
    case RowFinish::None:
        break;
    case RowFinish::TwoBitToFourBit:
        WidenTwoBitIndices(row, row, width);
        break;
    case RowFinish::GammaOnBgr:
        for (int i = 0; i < 3 * width; ++i) {
            row[i] = gamma[row[i]];
        }
        break;
    case RowFinish::GreyToBgr:
        for (int x = width - 1; x >= 0; --x) {
            const std::uint8_t grey = gamma[row[x]];
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
        }
        break;
    case RowFinish::GreyAlphaToBgra:
        for (int x = width - 1; x >= 0; --x) {
            const std::uint8_t grey = gamma[row[2 * x]];
            const std::uint8_t alpha = row[2 * x + 1];
            const std::uint8_t composited = Composite(grey, alpha);
            std::uint8_t* out = row + 4 * x;
            out[0] = out[1] = out[2] = composited;
            out[3] = alpha;
        }
        break;
    case RowFinish::BgraToComposite:
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = row + 4 * x;
            const std::uint8_t alpha = pixel[3];
            pixel[0] = Composite(gamma[pixel[0]], alpha);
            pixel[1] = Composite(gamma[pixel[1]], alpha);
            pixel[2] = Composite(gamma[pixel[2]], alpha);
        }
        break;
    case RowFinish::IndexToBgra:
        for (int x = width - 1; x >= 0; --x) {
            std::memcpy(row + 4 * x, paletteTable[row[x]].data(), 4);
        }
        break;
    }
}

// The largest colour-table index in a finished row of 1, 4 or 8 bits per pixel.
int LargestIndexInRow(const std::uint8_t* row, int width, int bitsPerPixel) {
    unsigned largest = 0;
    for (int x = 0; x < width; ++x) {
        largest = std::max(largest, ReadPackedIndex(row, bitsPerPixel, x));
    }
    return static_cast<int>(largest);
}

// A file may use palette indices its palette does not hold; they read as black.
bool MayHoldIndicesBeyondTable(const Raster& page) {
    return page.bitsPerPixel <= 8 && page.colorTable.size() < (std::size_t{1} << page.bitsPerPixel);
}

PngLayout ReadLayout(png_structp png, png_infop info, const ChunkSurvey& survey) {
    PngLayout layout;
    png_get_IHDR(png, info, &layout.width, &layout.height, &layout.bitDepth, &layout.colorType, nullptr,
                 nullptr, nullptr);
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_get_PLTE(png, info, &layout.palette, &layout.paletteSize);
    }
    layout.hasTrns = png_get_tRNS(png, info, &layout.trnsAlpha, &layout.trnsCount, &layout.trnsColor) != 0;
    layout.emptyTrns = !layout.hasTrns && survey.emptyTransparency;
    return layout;
}

// The whole decode on libpng's side. It may leave by longjmp, so it holds no
// object with a destructor; the raster's own calls may throw EngineError.
void DecodeWithLibpng(png_structp png, png_infop info, PngContext& context, Raster& page) {
    png_set_read_fn(png, &context, ReadFromMemory);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_user_chunk_fn(png, &context, OnOtherChunk);

    png_read_info(png, info);
    context.imageStarted = true;
    const ChunkSurvey survey = SurveyChunks({context.data, context.size});
    const PngLayout layout = ReadLayout(png, info, survey);
    CheckImageDataCanFill(survey, layout.width, layout.height, png_get_channels(png, info) * layout.bitDepth);
    const ByteTable gamma = GammaTable(context.haveGamma, context.gamma);
    BgraTable paletteTable;
    const RowFinish finish = PrepareRaster(png, layout, gamma, page, paletteTable);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > page.stride) {
        png_error(png, "unexpected row size");
    }
    const bool checkIndices = MayHoldIndicesBeyondTable(page);
    int largestIndex = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const bool lastPass = pass == passes - 1;
        for (int y = 0; y < page.height; ++y) {
            png_read_row(png, page.Row(y), nullptr);
            if (lastPass) {
                FinishRow(finish, page.Row(y), page.width, gamma, paletteTable);
                if (checkIndices) {
                    const int largest = LargestIndexInRow(page.Row(y), page.width, page.bitsPerPixel);
                    largestIndex = largest > largestIndex ? largest : largestIndex;
                }
            }
        }
    }
    png_read_end(png, info);
    if (static_cast<std::size_t>(largestIndex) >= page.colorTable.size() && checkIndices) {
        page.colorTable.resize(static_cast<std::size_t>(largestIndex) + 1, ColorEntry{0, 0, 0, 0});
    }
}

bool DecodeGuarded(png_structp png, png_infop info, PngContext& context, Raster& page) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    DecodeWithLibpng(png, info, context, page);
    return true;
}

class PngReadStruct {
public:
    explicit PngReadStruct(PngContext& context) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning);
        if (png != nullptr) {
            info = png_create_info_struct(png);
        }
        if (png == nullptr || info == nullptr) {
            png_destroy_read_struct(&png, &info, nullptr);
            throw EngineError("the decoder could not be set up");
        }
    }
    ~PngReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

} // namespace

void DecodePng(const std::vector<std::uint8_t>& file, Raster& page) {
    PngContext context;
    context.data = file.data();
    context.size = file.size();
    PngReadStruct reader(context);
    if (!DecodeGuarded(reader.png, reader.info, context, page)) {
        throw EngineError(context.message);
    }
}

} // namespace vornalis
