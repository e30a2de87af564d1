#include "compose/SpreadCompose.h"

#include "Error.h"
#include "raster/MaskChannel.h"
#include "raster/PackedIndex.h"
#include "raster/RasterFill.h"
#include "raster/RgbRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace vornalis {

namespace {

// One pixel in the byte order of a 32-bit raster.
struct Bgra {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t alpha = 255;
};

bool IsIndexed(int bitsPerPixel) {
    return bitsPerPixel <= 8;
}

// Remembers the nearest table entry of recently seen colours: a scanned page
// holds far fewer distinct colours than pixels.
class NearestColorMemo {
public:
    NearestColorMemo(const std::vector<ColorEntry>& table, std::size_t entries)
        : table_(table), entries_(entries), keys_(kSlots, kEmptyKey), values_(kSlots) {}

    std::uint8_t Find(const Bgra& pixel) {
        const std::uint32_t key =
            (std::uint32_t{pixel.red} << 16) | (std::uint32_t{pixel.green} << 8) | pixel.blue;
        const std::uint32_t slot = (key * 0x9E3779B1u) >> (32 - kSlotBits);
        if (keys_[slot] != key) {
            keys_[slot] = key;
            values_[slot] = NearestIndex(table_, entries_, pixel.red, pixel.green, pixel.blue);
        }
        return values_[slot];
    }

private:
    static constexpr int kSlotBits = 16;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static constexpr std::uint32_t kEmptyKey = 0xFFFFFFFFu; // no 24-bit colour has this key

    const std::vector<ColorEntry>& table_;
    std::size_t entries_;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint8_t> values_;
};

Bgra EntryColor(const Raster& raster, std::size_t index) {
    if (index >= raster.colorTable.size()) {
        return Bgra{0, 0, 0, 255};
    }
    const ColorEntry& entry = raster.colorTable[index];
    return Bgra{entry.blue, entry.green, entry.red, 255};
}

bool SameMasks(const Raster& a, const Raster& b) {
    return a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask;
}

bool SameAddressableTable(const Raster& a, const Raster& b) {
    const std::size_t entries = AddressableEntries(a);
    return entries == AddressableEntries(b) &&
           std::equal(a.colorTable.begin(), a.colorTable.begin() + static_cast<std::ptrdiff_t>(entries),
                      b.colorTable.begin());
}

// Copies rows of the right page into the spread, converting each pixel into the
// spread's format. Everything that depends only on the two formats is worked out
// once per page, so the per-pixel loops do no lookups beyond tables.
class RightPageCopier {
public:
    RightPageCopier(const Raster& page, const Raster& spread) : page_(page), spread_(spread) {
        if (page.bitsPerPixel == spread.bitsPerPixel && page.bitsPerPixel >= 8 && SameFormat()) {
            kind_ = Kind::Bytes;
        } else if (IsIndexed(page.bitsPerPixel) && IsIndexed(spread.bitsPerPixel)) {
            kind_ = Kind::Indices;
            BuildIndexMap();
        } else {
            kind_ = Kind::Pixels;
            BuildPagePalette();
            BuildSpreadEncoding();
        }
    }

    // Row y of the page, columns firstColumn..width-1, to row y of the spread from column x.
    void CopyRow(int y, int firstColumn, std::uint8_t* spreadRow, int x) {
        const std::uint8_t* pageRow = page_.Row(y);
        const int count = page_.width - firstColumn;
        switch (kind_) {
        case Kind::Bytes: {
            const std::size_t bytesPerPixel = static_cast<std::size_t>(page_.bitsPerPixel / 8);
            std::memcpy(spreadRow + static_cast<std::size_t>(x) * bytesPerPixel,
                        pageRow + static_cast<std::size_t>(firstColumn) * bytesPerPixel,
                        static_cast<std::size_t>(count) * bytesPerPixel);
            break;
        }
        case Kind::Indices:
            for (int k = 0; k < count; ++k) {
                WritePackedIndex(spreadRow, spread_.bitsPerPixel, x + k,
                                 indexMap_[ReadPackedIndex(pageRow, page_.bitsPerPixel, firstColumn + k)]);
            }
            break;
        case Kind::Pixels:
            ReadPixels(pageRow, firstColumn, count);
            WritePixels(spreadRow, x, count);
            break;
        }
    }

private:
    enum class Kind { Bytes, Indices, Pixels };

    // Formats whose bytes mean the same in both rasters.
    bool SameFormat() const {
        switch (page_.bitsPerPixel) {
        case 8:
            return SameAddressableTable(page_, spread_);
        case 16:
            return SameMasks(page_, spread_);
        case 32:
            // Only a composited page's fourth byte is an alpha worth keeping;
            // other 32-bit pages are opaque and get alpha 255.
            return page_.traits.alphaComposited;
        default:
            return true;
        }
    }

    void BuildIndexMap() {
        const std::size_t entries = std::size_t{1} << page_.bitsPerPixel;
        const bool identical =
            page_.bitsPerPixel == spread_.bitsPerPixel && SameAddressableTable(page_, spread_);
        for (std::size_t k = 0; k < entries; ++k) {
            const Bgra color = EntryColor(page_, k);
            indexMap_[k] = identical ? static_cast<std::uint8_t>(k)
                                     : NearestIndex(spread_.colorTable, AddressableEntries(spread_),
                                                    color.red, color.green, color.blue);
        }
    }

    void BuildPagePalette() {
        if (IsIndexed(page_.bitsPerPixel)) {
            for (std::size_t k = 0; k < (std::size_t{1} << page_.bitsPerPixel); ++k) {
                pagePalette_[k] = EntryColor(page_, k);
            }
        } else if (page_.bitsPerPixel == 16) {
            const MaskChannel red(page_.redMask), green(page_.greenMask), blue(page_.blueMask);
            wordColors_.resize(std::size_t{1} << 16);
            for (std::uint32_t word = 0; word < wordColors_.size(); ++word) {
                wordColors_[word] = Bgra{blue.ToByte(word), green.ToByte(word), red.ToByte(word), 255};
            }
        }
        pixels_.resize(static_cast<std::size_t>(page_.width));
    }

    void BuildSpreadEncoding() {
        if (IsIndexed(spread_.bitsPerPixel)) {
            memo_.emplace(spread_.colorTable, AddressableEntries(spread_));
        } else if (spread_.bitsPerPixel == 16) {
            const MaskChannel red(spread_.redMask), green(spread_.greenMask), blue(spread_.blueMask);
            for (int value = 0; value < 256; ++value) {
                const auto byte = static_cast<std::uint8_t>(value);
                redPart_[value] = red.FromByte(byte);
                greenPart_[value] = green.FromByte(byte);
                bluePart_[value] = blue.FromByte(byte);
            }
        }
    }

    void ReadPixels(const std::uint8_t* pageRow, int firstColumn, int count) {
        Bgra* out = pixels_.data();
        switch (page_.bitsPerPixel) {
        case 16:
            for (int k = 0; k < count; ++k) {
                out[k] = wordColors_[ReadPixelWord(pageRow + 2 * (firstColumn + k))];
            }
            break;
        case 24:
            for (int k = 0; k < count; ++k) {
                const std::uint8_t* p = pageRow + 3 * (firstColumn + k);
                out[k] = Bgra{p[0], p[1], p[2], 255};
            }
            break;
        case 32: {
            const bool keepAlpha = page_.traits.alphaComposited;
            for (int k = 0; k < count; ++k) {
                const std::uint8_t* p = pageRow + 4 * (firstColumn + k);
                out[k] = Bgra{p[0], p[1], p[2], keepAlpha ? p[3] : std::uint8_t{255}};
            }
            break;
        }
        default:
            for (int k = 0; k < count; ++k) {
                out[k] = pagePalette_[ReadPackedIndex(pageRow, page_.bitsPerPixel, firstColumn + k)];
            }
            break;
        }
    }

    void WritePixels(std::uint8_t* spreadRow, int x, int count) {
        const Bgra* in = pixels_.data();
        switch (spread_.bitsPerPixel) {
        case 16:
            for (int k = 0; k < count; ++k) {
                WritePixelWord(spreadRow + 2 * (x + k),
                               static_cast<std::uint16_t>(redPart_[in[k].red] | greenPart_[in[k].green] |
                                                          bluePart_[in[k].blue]));
            }
            break;
        case 24:
            for (int k = 0; k < count; ++k) {
                std::uint8_t* p = spreadRow + 3 * (x + k);
                p[0] = in[k].blue;
                p[1] = in[k].green;
                p[2] = in[k].red;
            }
            break;
        case 32:
            std::memcpy(spreadRow + 4 * static_cast<std::size_t>(x), in, 4 * static_cast<std::size_t>(count));
            break;
        default:
            for (int k = 0; k < count; ++k) {
                WritePackedIndex(spreadRow, spread_.bitsPerPixel, x + k, memo_->Find(in[k]));
            }
            break;
        }
    }

    const Raster& page_;
    const Raster& spread_;
    Kind kind_ = Kind::Bytes;
    std::array<std::uint8_t, 256> indexMap_{};
    std::array<Bgra, 256> pagePalette_{};
    std::vector<Bgra> wordColors_;
    std::array<std::uint16_t, 256> redPart_{}, greenPart_{}, bluePart_{};
    std::optional<NearestColorMemo> memo_;
    std::vector<Bgra> pixels_;
};

static_assert(sizeof(Bgra) == 4, "a row of Bgra is copied as the bytes of a 32-bit row");

// Gives the raster a new size in place, keeping each existing row's leading
// bytes at the top-left. Rows move because the stride changes: downwards from
// the last row when it grows, upwards from the first when it shrinks. Added
// pixels are left for the caller to fill.
void ResizeKeepingPixels(Raster& raster, int newWidth, int newHeight) {
    const std::size_t oldStride = raster.stride;
    const std::size_t newStride = RowStride(newWidth, raster.bitsPerPixel);
    const int keptRows = raster.height;
    std::uint8_t* data = nullptr;
    if (newStride <= oldStride) {
        data = raster.pixels.data();
        for (int y = 1; y < keptRows; ++y) {
            std::memmove(data + y * newStride, data + y * oldStride, newStride);
        }
        raster.pixels.resize(newStride * static_cast<std::size_t>(newHeight));
    } else {
        raster.pixels.resize(newStride * static_cast<std::size_t>(newHeight));
        data = raster.pixels.data();
        for (int y = keptRows - 1; y >= 1; --y) {
            std::memmove(data + y * newStride, data + y * oldStride, oldStride);
        }
    }
    raster.width = newWidth;
    raster.height = newHeight;
    raster.stride = newStride;
}

// Moves the left page's pixels in columns 0..pageWidth-1 of its rows
// shift columns to the right, toward the fold: the columns
// pushed past the fold are lost and the ones left behind take the fill colour.
void ShiftLeftPageToFold(Raster& spread, int pageWidth, int pageTop, int pageHeight, std::int32_t shift,
                         const StoredPixel& fill) {
    const int moved = shift < pageWidth ? pageWidth - shift : 0;
    const int bitsPerPixel = spread.bitsPerPixel;
    for (int y = pageTop; y < pageTop + pageHeight; ++y) {
        std::uint8_t* row = spread.Row(y);
        if (bitsPerPixel < 8) {
            for (int x = moved - 1; x >= 0; --x) {
                WritePackedIndex(row, bitsPerPixel, x + shift, ReadPackedIndex(row, bitsPerPixel, x));
            }
        } else if (moved > 0) {
            const auto bytesPerPixel = static_cast<std::size_t>(bitsPerPixel / 8);
            std::memmove(row + static_cast<std::size_t>(shift) * bytesPerPixel, row,
                         static_cast<std::size_t>(moved) * bytesPerPixel);
        }
        FillSpan(spread, y, 0, pageWidth - moved, fill);
    }
}

// Moves the first pageHeight rows' leading pixels, pageWidth of them, down
// by `top` rows, for a shorter left page that does not stand at the top.
void MoveLeftPageDown(Raster& spread, int pageWidth, int pageHeight, int top) {
    if (top == 0) {
        return;
    }
    const std::size_t bytes =
        (static_cast<std::size_t>(pageWidth) * static_cast<std::size_t>(spread.bitsPerPixel) + 7) / 8;
    for (int y = pageHeight - 1; y >= 0; --y) {
        std::memcpy(spread.Row(y + top), spread.Row(y), bytes);
    }
}

// Rows above or below a shorter page keep the fill colour (or the left page
// where the pages overlap), and so do the gutter and the columns between
// the pages' areas.
void FillBesidePages(Raster& spread, int leftWidth, int leftTop, int leftHeight, int rightX, int rightTop,
                     int rightHeight, const StoredPixel& fill) {
    for (int y = 0; y < spread.height; ++y) {
        const bool besideLeft = y >= leftTop && y < leftTop + leftHeight;
        const bool besideRight = y >= rightTop && y < rightTop + rightHeight;
        const int addedFrom = besideLeft ? leftWidth : 0;
        const int addedTo = besideRight ? std::max(addedFrom, rightX) : spread.width;
        FillSpan(spread, y, addedFrom, addedTo, fill);
    }
}

// The first row of a page of pageHeight rows in a spread of H rows.
int PageTop(int H, int pageHeight, PageAlign align) {
    switch (align) {
    case PageAlign::Centre:
        return (H - pageHeight) / 2;
    case PageAlign::Bottom:
        return H - pageHeight;
    default:
        return 0;
    }
}

} // namespace

void ComposeSpread(Raster& LeftImage, const Raster& RightImage, std::int32_t Nodo, std::int32_t creepShift,
                   PageAlign align) {
    if (creepShift < 0) {
        throw EngineError("pages cannot move away from the fold");
    }
    const int L = LeftImage.width;
    const int R = RightImage.width;
    const int leftHeight = LeftImage.height;
    const int rightHeight = RightImage.height;
    const int H = std::max(leftHeight, rightHeight);
    const std::int64_t spreadWidth = std::int64_t{L} + Nodo + R;
    CheckRasterSize(spreadWidth, H);

    ResizeKeepingPixels(LeftImage, static_cast<int>(spreadWidth), H);
    const StoredPixel fill = StoredFill(LeftImage, !LeftImage.traits.alphaComposited);

    // A negative gutter moves the right page over the left one, and past the
    // spread's left edge when it is wider than the spread.
    const std::int64_t rightX = std::int64_t{L} + Nodo;
    const int firstVisibleColumn = rightX < 0 ? static_cast<int>(-rightX) : 0;
    const int copyX = static_cast<int>(std::max<std::int64_t>(rightX, 0));
    const int width = LeftImage.width;
    const int leftTop = PageTop(H, leftHeight, align);
    const int rightTop = PageTop(H, rightHeight, align);
    MoveLeftPageDown(LeftImage, std::min(L, width), leftHeight, leftTop);

    // Each page moves within its own area, so the gutter and the fill beside a
    // shorter page stay; the left page moves before the right one covers it.
    if (creepShift > 0) {
        ShiftLeftPageToFold(LeftImage, std::min(L, width), leftTop, leftHeight, creepShift, fill);
    }

    FillBesidePages(LeftImage, std::min(L, width), leftTop, leftHeight, copyX, rightTop, rightHeight, fill);

    // The right page moves left: its first creepShift columns are not copied,
    // and as many columns at the spread's right edge take the fill colour.
    const std::int64_t firstCopiedColumn = std::int64_t{firstVisibleColumn} + creepShift;
    if (firstCopiedColumn < R) {
        RightPageCopier copier(RightImage, LeftImage);
        for (int y = 0; y < rightHeight; ++y) {
            copier.CopyRow(y, static_cast<int>(firstCopiedColumn), LeftImage.Row(rightTop + y), copyX);
        }
    }
    if (creepShift > 0) {
        const int outerFrom =
            static_cast<int>(std::max<std::int64_t>(copyX, std::int64_t{width} - creepShift));
        for (int y = rightTop; y < rightTop + rightHeight; ++y) {
            FillSpan(LeftImage, y, outerFrom, width, fill);
        }
    }
}

RowPlace SpreadLayout::LeftPlace() const {
    return {static_cast<std::size_t>(leftTop) * stride, stride};
}

RowPlace SpreadLayout::RightPlace() const {
    return {static_cast<std::size_t>(rightTop) * stride +
                static_cast<std::size_t>(rightX) * static_cast<std::size_t>(bitsPerPixel / 8),
            stride};
}

std::optional<SpreadLayout> LayOutSpread(PageSize left, PageSize right, std::int32_t Nodo, PageAlign align,
                                         int bitsPerPixel) {
    if (Nodo < 0 || bitsPerPixel < 8 || bitsPerPixel % 8 != 0 || left.width <= 0 || left.height <= 0 ||
        right.width <= 0 || right.height <= 0) {
        return std::nullopt;
    }
    const std::int64_t width = left.width + Nodo + right.width;
    const std::int64_t height = std::max(left.height, right.height);
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxRasterPixels) {
        return std::nullopt;
    }
    SpreadLayout layout;
    layout.left = left;
    layout.right = right;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.rightX = static_cast<int>(left.width + Nodo);
    layout.leftTop = PageTop(layout.height, static_cast<int>(left.height), align);
    layout.rightTop = PageTop(layout.height, static_cast<int>(right.height), align);
    layout.bitsPerPixel = bitsPerPixel;
    layout.stride = RowStride(width, bitsPerPixel);
    return layout;
}

void FinishLaidOutSpread(Raster& spread, const SpreadLayout& layout) {
    spread.place.reset();
    spread.origin = 0;
    spread.width = layout.width;
    spread.height = layout.height;
    spread.stride = layout.stride;
    const StoredPixel fill = StoredFill(spread, !spread.traits.alphaComposited);
    FillBesidePages(spread, static_cast<int>(layout.left.width), layout.leftTop,
                    static_cast<int>(layout.left.height), layout.rightX, layout.rightTop,
                    static_cast<int>(layout.right.height), fill);
}

namespace {

std::uint32_t ColourKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

} // namespace

bool LosesColour(const Raster& LeftImage, const Raster& RightImage) {
    if (!IsIndexed(LeftImage.bitsPerPixel)) {
        return false;
    }
    std::vector<std::uint32_t> table;
    const std::size_t entries = AddressableEntries(LeftImage);
    for (std::size_t k = 0; k < entries && k < LeftImage.colorTable.size(); ++k) {
        const ColorEntry& entry = LeftImage.colorTable[k];
        table.push_back(ColourKey(entry.red, entry.green, entry.blue));
    }
    std::sort(table.begin(), table.end());
    const RgbRowConverter converter(RightImage);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(RightImage.width) * 3);
    for (int y = 0; y < RightImage.height; ++y) {
        converter.Convert(y, row.data());
        for (std::size_t x = 0; x < row.size(); x += 3) {
            const std::uint8_t red = row[x], green = row[x + 1], blue = row[x + 2];
            if ((red != green || green != blue) &&
                !std::binary_search(table.begin(), table.end(), ColourKey(red, green, blue))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace vornalis
