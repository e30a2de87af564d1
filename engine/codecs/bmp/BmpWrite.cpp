#include "codecs/bmp/BmpWrite.h"

#include "Error.h"
#include "codecs/bmp/BmpLayout.h"
#include "raster/ByteOrder.h"
#include "raster/MaskChannel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace vornalis {

namespace {

using namespace bmp;

constexpr std::size_t kMaskBytes = 12;
// Rows are handed to the sink in chunks of about this many bytes.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// The 12-byte OS/2 header holds only 1, 4, 8 and 24-bit images of up to 65535 pixels a side.
bool UsesCoreHeader(const Raster& spread) {
    const bool coreDepth = spread.bitsPerPixel != 16 && spread.bitsPerPixel != 32;
    return spread.traits.os2Header && coreDepth && spread.width <= 0xFFFF && spread.height <= 0xFFFF;
}

// Entries of the colour table written. A palette raster's table is cut to
// 2^bits entries; an empty one is written as a full black table. An OS/2 file
// has no colour count, so its palette tables are always full.
std::size_t TableEntries(const Raster& spread, bool core) {
    if (spread.bitsPerPixel > 8) {
        return spread.bitsPerPixel == 24 ? spread.colorTable.size() : 0;
    }
    const std::size_t full = std::size_t{1} << spread.bitsPerPixel;
    const std::size_t own = std::min(spread.colorTable.size(), full);
    return core || own == 0 ? full : own;
}

// A palette file's colour count is 0 for a full table; any other file's counts the entries written.
std::uint32_t ColorsUsedField(int bits, std::size_t entries) {
    const bool full = bits <= 8 && entries == (std::size_t{1} << bits);
    return full ? 0 : static_cast<std::uint32_t>(entries);
}

constexpr BitFieldMasks kMasks565 = {0xF800, 0x07E0, 0x001F, 0};

BitFieldMasks RasterMasks(const Raster& spread) {
    return {spread.redMask, spread.greenMask, spread.blueMask, 0};
}

// A 16-bit file is written with the masks its page brought, else as 5-6-5.
BitFieldMasks MasksWritten(const Raster& spread) {
    return spread.traits.masksFromFile ? RasterMasks(spread) : kMasks565;
}

// Every 16-bit word under the raster's masks as a word under the masks written;
// empty when they are the same.
std::vector<std::uint16_t> SixteenBitWordMap(const Raster& spread) {
    const BitFieldMasks from = RasterMasks(spread);
    const BitFieldMasks to = MasksWritten(spread);
    if (spread.bitsPerPixel != 16 || from == to || from == BitFieldMasks{}) {
        return {};
    }
    std::vector<std::uint16_t> map(0x10000);
    for (std::uint32_t word = 0; word < map.size(); ++word) {
        std::uint32_t mapped = 0;
        for (const auto channel : {&BitFieldMasks::red, &BitFieldMasks::green, &BitFieldMasks::blue}) {
            mapped |= MaskChannel(to.*channel).FromByte(MaskChannel(from.*channel).ToByte(word));
        }
        map[word] = static_cast<std::uint16_t>(mapped);
    }
    return map;
}

void MapSixteenBitRow(std::uint8_t* row, int width, const std::vector<std::uint16_t>& map) {
    for (int x = 0; x < width; ++x, row += 2) {
        WritePixelWord(row, map[ReadPixelWord(row)]);
    }
}

// What the headers hold beyond the raster's own size and format.
struct FileLayout {
    bool core = false;
    std::size_t entries = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t pixelsPerMetre = 0; // 0: not known
};

void PutHeaders(const Raster& spread, const FileLayout& layout, std::vector<std::uint8_t>& out) {
    out.push_back('B');
    out.push_back('M');
    AppendLittleEndian32(out, layout.fileSize);
    AppendLittleEndian32(out, 0);
    AppendLittleEndian32(out, layout.pixelOffset);
    const auto width = static_cast<std::uint32_t>(spread.width);
    const auto height = static_cast<std::uint32_t>(spread.height);
    const auto bits = static_cast<std::uint32_t>(spread.bitsPerPixel);
    if (layout.core) {
        AppendLittleEndian32(out, kCoreHeaderSize);
        AppendLittleEndian16(out, static_cast<std::uint16_t>(width));
        AppendLittleEndian16(out, static_cast<std::uint16_t>(height));
        AppendLittleEndian16(out, 1);
        AppendLittleEndian16(out, static_cast<std::uint16_t>(bits));
        return;
    }
    const bool bitFields = spread.bitsPerPixel == 16;
    AppendLittleEndian32(out, kInfoHeaderSize);
    AppendLittleEndian32(out, width);
    AppendLittleEndian32(out, height);
    AppendLittleEndian16(out, 1);
    AppendLittleEndian16(out, static_cast<std::uint16_t>(bits));
    AppendLittleEndian32(out, bitFields ? kBitFields : kRgb);
    AppendLittleEndian32(out, layout.imageSize);
    AppendLittleEndian32(out, layout.pixelsPerMetre); // horizontal resolution
    AppendLittleEndian32(out, layout.pixelsPerMetre); // vertical resolution
    AppendLittleEndian32(out, ColorsUsedField(spread.bitsPerPixel, layout.entries));
    AppendLittleEndian32(out, 0); // every colour is important
    if (bitFields) {
        const BitFieldMasks masks = MasksWritten(spread);
        for (const std::uint32_t mask : {masks.red, masks.green, masks.blue}) {
            AppendLittleEndian32(out, mask);
        }
    }
}

void PutColorTable(const Raster& spread, std::size_t entries, bool core, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < entries; ++i) {
        const ColorEntry color = i < spread.colorTable.size() ? spread.colorTable[i] : ColorEntry{};
        out.push_back(color.blue);
        out.push_back(color.green);
        out.push_back(color.red);
        if (!core) {
            out.push_back(0);
        }
    }
}

// Colour bytes of an alpha-composited pixel back to their straight values.
void UncompositeRow(std::uint8_t* row, int width) {
    for (int x = 0; x < width; ++x, row += 4) {
        const unsigned alpha = row[3];
        for (int c = 0; c < 3; ++c) {
            row[c] = alpha == 0
                         ? 0
                         : static_cast<std::uint8_t>(std::min(255u, (row[c] * 255u + alpha / 2) / alpha));
        }
    }
}

// Copies one raster row as it goes into the file, `fileStride` bytes: pad
// bytes and the unused bits of the last pixel byte set to zero.
void PutRow(const Raster& spread, int y, const std::vector<std::uint16_t>& wordMap, std::size_t fileStride,
            std::uint8_t* target) {
    const std::size_t used = PixelBytesPerRow(spread);
    std::memcpy(target, spread.Row(y), used);
    std::memset(target + used, 0, fileStride - used);
    ClearBitsPastLastPixel(spread, target);
    if (spread.bitsPerPixel == 32 && spread.traits.alphaComposited) {
        UncompositeRow(target, spread.width);
    }
    if (!wordMap.empty()) {
        MapSixteenBitRow(target, spread.width, wordMap);
    }
}

void PutRows(const Raster& spread, ByteSink& out) {
    const std::size_t fileStride = RowStride(spread.width, spread.bitsPerPixel);
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / fileStride);
    std::vector<std::uint8_t> chunk(std::min(rowsPerChunk, static_cast<std::size_t>(spread.height)) *
                                    fileStride);
    const std::vector<std::uint16_t> wordMap = SixteenBitWordMap(spread);
    int y = spread.height - 1;
    while (y >= 0) {
        std::size_t filled = 0;
        for (; y >= 0 && filled < chunk.size(); --y, filled += fileStride) {
            PutRow(spread, y, wordMap, fileStride, chunk.data() + filled);
        }
        out.Write(chunk.data(), filled);
    }
}

} // namespace

// The file format's size limit is checked before the pixel buffer, as it
// needs only the raster's size and format.
void EncodeBmp(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch) {
    CheckPixelFormat(spread);
    FileLayout layout;
    layout.core = UsesCoreHeader(spread);
    layout.entries = TableEntries(spread, layout.core);
    const std::size_t headerBytes = kFileHeaderSize + (layout.core ? kCoreHeaderSize : kInfoHeaderSize) +
                                    (spread.bitsPerPixel == 16 ? kMaskBytes : 0);
    const std::uint64_t pixelOffset = headerBytes + layout.entries * (layout.core ? 3 : 4);
    const std::uint64_t imageSize = static_cast<std::uint64_t>(RowStride(spread.width, spread.bitsPerPixel)) *
                                    static_cast<std::uint64_t>(spread.height);
    const std::uint64_t fileSize = pixelOffset + imageSize;
    if (fileSize > std::numeric_limits<std::uint32_t>::max()) {
        throw EngineError("the image is too large for a BMP file");
    }
    CheckEncodable(spread);
    layout.pixelOffset = static_cast<std::uint32_t>(pixelOffset);
    layout.fileSize = static_cast<std::uint32_t>(fileSize);
    layout.imageSize = static_cast<std::uint32_t>(imageSize);
    layout.pixelsPerMetre = dotsPerInch ? PixelsPerMetre(*dotsPerInch) : 0;
    std::vector<std::uint8_t> head;
    head.reserve(static_cast<std::size_t>(pixelOffset));
    PutHeaders(spread, layout, head);
    PutColorTable(spread, layout.entries, layout.core, head);
    out.Write(head.data(), head.size());
    PutRows(spread, out);
}

} // namespace vornalis
