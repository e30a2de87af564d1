#include "compose/SheetCompose.h"

#include "Error.h"
#include "raster/PackedIndex.h"
#include "raster/RasterFill.h"
#include "raster/RgbRows.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace vornalis {

namespace {

// The part of the sheet the scaled spread covers, and where the spread's
// top-left corner lies (left of or above the sheet when it is cut).
struct Placement {
    std::int64_t x = 0;
    std::int64_t y = 0;
    int fromX = 0, toX = 0;
    int fromY = 0, toY = 0;
};

// Half the space on each side, the odd pixel after; as much cut on each side
// when the content is larger, the odd pixel before.
std::int64_t CentredAt(std::int64_t sheetSide, std::int64_t contentSide) {
    const std::int64_t space = sheetSide - contentSide;
    return space >= 0 ? space / 2 : -((1 - space) / 2);
}

Placement Place(const SheetPixels& sheet, const SheetPixels& content) {
    Placement at;
    at.x = CentredAt(sheet.width, content.width);
    at.y = CentredAt(sheet.height, content.height);
    at.fromX = static_cast<int>(std::max<std::int64_t>(at.x, 0));
    at.toX = static_cast<int>(std::min(sheet.width, at.x + content.width));
    at.fromY = static_cast<int>(std::max<std::int64_t>(at.y, 0));
    at.toY = static_cast<int>(std::min(sheet.height, at.y + content.height));
    return at;
}

void FillWhite(Raster& sheet) {
    const StoredPixel white = StoredFill(sheet, true);
    for (int y = 0; y < sheet.height; ++y) {
        FillSpan(sheet, y, 0, sheet.width, white);
    }
}

// The spread's pixels as they are, on a sheet of its own format.
void CopyOntoSheet(Raster& sheet, const Raster& spread, const Placement& at) {
    const int bitsPerPixel = spread.bitsPerPixel;
    const auto firstColumn = static_cast<int>(at.fromX - at.x);
    for (int y = at.fromY; y < at.toY; ++y) {
        const std::uint8_t* from = spread.Row(static_cast<int>(y - at.y));
        std::uint8_t* to = sheet.Row(y);
        if (bitsPerPixel < 8) {
            for (int x = at.fromX; x < at.toX; ++x) {
                WritePackedIndex(to, bitsPerPixel, x,
                                 ReadPackedIndex(from, bitsPerPixel, x - at.fromX + firstColumn));
            }
        } else {
            const auto bytesPerPixel = static_cast<std::size_t>(bitsPerPixel / 8);
            std::memcpy(to + static_cast<std::size_t>(at.fromX) * bytesPerPixel,
                        from + static_cast<std::size_t>(firstColumn) * bytesPerPixel,
                        static_cast<std::size_t>(at.toX - at.fromX) * bytesPerPixel);
        }
    }
}

// The spread as 24-bit rows in blue, green, red order, as the sheet holds
// them: the spread's own pixels when it has that format, else a copy in `rgb`.
struct BgrRows {
    const std::uint8_t* pixels = nullptr;
    std::size_t stride = 0;
};

BgrRows BgrRowsOf(const Raster& spread, PixelBytes& rgb) {
    if (spread.bitsPerPixel == 24) {
        return {spread.pixels.data(), spread.stride};
    }
    const std::size_t stride = static_cast<std::size_t>(spread.width) * 3;
    rgb.resize(stride * static_cast<std::size_t>(spread.height));
    const RgbRowConverter converter(spread);
    for (int y = 0; y < spread.height; ++y) {
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * stride;
        converter.Convert(y, row);
        for (std::size_t k = 0; k < stride; k += 3) {
            std::swap(row[k], row[k + 2]);
        }
    }
    return {rgb.data(), stride};
}

// Mitchell's filter (B = C = 1/3), a cubic that neither rings nor blurs
// much when it shrinks: screen tones and line art keep their edges without
// the halos of sharper cubics. Values are averaged as they are stored.
void ResampleOntoSheet(Raster& sheet, const Raster& spread, const SheetPixels& scaled, const Placement& at,
                       PixelBytes& rgb) {
    const BgrRows rows = BgrRowsOf(spread, rgb);
    const auto part = [](std::int64_t from, std::int64_t origin, std::int64_t side) {
        return static_cast<float>(static_cast<double>(from - origin) / static_cast<double>(side));
    };
    const int done = stbir_resize_region(
        rows.pixels, spread.width, spread.height, static_cast<int>(rows.stride),
        sheet.Row(at.fromY) + static_cast<std::size_t>(at.fromX) * 3, at.toX - at.fromX, at.toY - at.fromY,
        static_cast<int>(sheet.stride), STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
        STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr,
        part(at.fromX, at.x, scaled.width), part(at.fromY, at.y, scaled.height),
        part(at.toX, at.x, scaled.width), part(at.toY, at.y, scaled.height));
    if (done == 0) {
        throw std::bad_alloc();
    }
}

} // namespace

SheetPixels ScaledSpreadSize(std::int64_t width, std::int64_t height, double scale) {
    return {std::llround(static_cast<double>(width) * scale),
            std::llround(static_cast<double>(height) * scale)};
}

bool KeepsItsPixels(std::int64_t width, std::int64_t height, double scale) {
    return scale == 1 || ScaledSpreadSize(width, height, scale) == SheetPixels{width, height};
}

namespace {

// The size the spread takes on its sheet: its own when it keeps its pixels.
SheetPixels SizeOnSheet(std::int64_t width, std::int64_t height, double scale) {
    return KeepsItsPixels(width, height, scale) ? SheetPixels{width, height}
                                                : ScaledSpreadSize(width, height, scale);
}

} // namespace

SheetSpan SpanOnSheet(std::int64_t width, std::int64_t height, const SheetFit& fit) {
    const SheetPixels size = TurnedLike(fit.sheet, width, height);
    if (size.width <= 0) {
        return {};
    }
    const SheetPixels scaled = SizeOnSheet(width, height, fit.scale);
    const auto sheetWidth = static_cast<double>(size.width);
    return {static_cast<double>(CentredAt(size.width, scaled.width)) / sheetWidth,
            static_cast<double>(scaled.width) / sheetWidth};
}

void ComposeSheet(Raster& sheet, const Raster& spread, const SheetFit& fit, PixelBytes& rgb) {
    const SheetPixels size = TurnedLike(fit.sheet, spread.width, spread.height);
    CheckRasterSize(size.width, size.height);
    const bool kept = KeepsItsPixels(spread.width, spread.height, fit.scale);
    const SheetPixels scaled = SizeOnSheet(spread.width, spread.height, fit.scale);
    if (scaled.width < 1 || scaled.height < 1) {
        throw EngineError("the spread of " + std::to_string(spread.width) + " x " +
                          std::to_string(spread.height) +
                          " pixels would be smaller than a pixel on its sheet");
    }
    sheet.Reset(size.width, size.height, kept ? spread.bitsPerPixel : 24);
    if (kept) {
        sheet.colorTable = spread.colorTable;
        sheet.redMask = spread.redMask;
        sheet.greenMask = spread.greenMask;
        sheet.blueMask = spread.blueMask;
        sheet.traits = spread.traits;
    }
    FillWhite(sheet);
    const Placement at = Place(size, scaled);
    if (at.fromX >= at.toX || at.fromY >= at.toY) {
        return;
    }
    if (kept) {
        CopyOntoSheet(sheet, spread, at);
    } else {
        ResampleOntoSheet(sheet, spread, scaled, at, rgb);
    }
}

} // namespace vornalis
