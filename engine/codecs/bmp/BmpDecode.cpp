/*
 * Decodes a BMP file held in memory into a Raster, raising EngineError through Refuse for anything
 * it cannot read. ReadLayout reads the file header and the info header and checks their size,
 * planes, depth, compression, masks, pixel offset and colour table against the file's length. It
 * collects the results in a Layout. DecodeBmp then takes one of two paths. The run-length path
 * walks the stream once without a raster, then decodes it into a 32-bit raster. The uncompressed
 * path sizes the raster from the depth and fills its colour table. It then copies the rows, widens
 * 2-bit rows or converts 32-bit bit-field pixels, and turns bottom-up files the right way up.
 */
#include "codecs/bmp/BmpDecode.h"

#include "Error.h"
#include "codecs/bmp/BmpLayout.h"
#include "raster/ByteOrder.h"
#include "raster/MaskChannel.h"
#include "raster/PackedIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace vornalis {

namespace {

using namespace bmp;

// Every refusal in this file comes through here, so each failure is an EngineError carrying its
// cause text.
[[noreturn]] void Refuse(const std::string& cause) {
    throw EngineError(cause);
}

// The header sizes understood: OS/2 1.x core (12), OS/2 2.x (16 and 64, their first
// 40 bytes laid out as the Windows header), and the Windows header with its later
// versions (40, 52, 56, 108, 124).
bool IsKnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

// These sizes change how compression codes are read. Code 3 is refused as Huffman, and codes 4 and
// 5 pass the embedded-image check in ReadLayout but are then refused by CheckCompression's default
// case.
bool IsOs2V2HeaderSize(std::uint32_t size) {
    return size == 16 || size == 64;
}

// What the headers say, checked against the file's length.
struct Layout {
    // Signed 64-bit, so that a stored height of -2147483648 can be negated without overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Set by a negative stored height; the file then holds its top row first.
    bool topDown = false;
    int bitCount = 0;
    // Stays kRgb for the core and 16-byte headers, which have no compression field.
    std::uint32_t compression = kRgb;
    // The 12-byte header: 16-bit unsigned width and height, 3-byte table entries and no colour
    // count.
    bool core = false;
    BitFieldMasks masks;
    // Where the colour table starts: after the headers and after any masks that follow a 40-byte
    // header.
    std::size_t tableOffset = 0;
    // How many table entries the file holds; ReadLayout has checked that they fit within the file.
    std::size_t tableEntries = 0;
    std::size_t entrySize = 4;
    // The pixel data offset from the file header, already checked to lie between tableOffset and
    // the end of the file.
    std::size_t pixelOffset = 0;
};

// The mask must not be 0: countr_zero then gives 32, and shifting a 32-bit value by 32 is
// undefined. The mask is shifted down to bit 0, and a run of ones plus one has no bit in common
// with it. For 0x03E0 the shifted mask is 0x1F, and 0x1F & 0x20 is 0. For 0x05 the result is 0x05
// & 0x06 = 0x04, so the mask is refused.
bool IsContiguous(std::uint32_t mask) {
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Red, green and blue must each have bits, while alpha may be 0. Every mask that has bits must be
// contiguous and share no bit with another. For 5-6-5 masks 0xF800, 0x07E0 and 0x001F, seen ends
// at 0xFFFF, which still fits a 16-bit pixel.
void CheckMasks(const BitFieldMasks& masks, int bitCount) {
    const std::uint32_t colorMasks[] = {masks.red, masks.green, masks.blue};
    for (const std::uint32_t mask : colorMasks) {
        if (mask == 0) {
            Refuse("a colour mask has no bits");
        }
    }
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : {masks.red, masks.green, masks.blue, masks.alpha}) {
        if (mask == 0) {
            continue;
        }
        if (!IsContiguous(mask)) {
            Refuse("a colour mask is not contiguous");
        }
        if ((seen & mask) != 0) {
            Refuse("colour masks overlap");
        }
        seen |= mask;
    }
    if (bitCount == 16 && seen > 0xFFFF) {
        Refuse("a colour mask lies outside the 16-bit pixel");
    }
}

void CheckCompression(const Layout& layout, std::uint32_t headerSize) {
    // kRgb and the bit-field codes return here, so only the run-length cases reach the top-down
    // check below; a top-down bit-field image is accepted.
    switch (layout.compression) {
    case kRgb:
        return;
    case kRle8:
        if (layout.bitCount != 8) {
            Refuse("RLE8 compression needs 8 bits per pixel");
        }
        break;
    case kRle4:
        if (layout.bitCount != 4) {
            Refuse("RLE4 compression needs 4 bits per pixel");
        }
        break;
    case kBitFields:
    case kAlphaBitFields:
        // In an OS/2 2.x header code 3 means Huffman 1D, which is not supported.
        if (IsOs2V2HeaderSize(headerSize)) {
            Refuse("OS/2 Huffman compression is not supported");
        }
        if (layout.bitCount != 16 && layout.bitCount != 32) {
            Refuse("bit fields need 16 or 32 bits per pixel");
        }
        return;
    default:
        // This also refuses codes 4 and 5 from OS/2 2.x headers, which the embedded-image check
        // lets through.
        Refuse("compression " + std::to_string(layout.compression) + " is not supported");
    }
    if (layout.topDown) {
        Refuse("a run-length compressed image cannot be stored top-down");
    }
}

Layout ReadLayout(const std::vector<std::uint8_t>& file) {
    // The file must hold the 14-byte file header and the 4-byte header size that follows it before
    // anything else is read.
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') {
        Refuse("not a BMP file");
    }
    const std::uint8_t* data = file.data();
    const std::uint32_t headerSize = LoadLittleEndian32(data + kFileHeaderSize);
    if (!IsKnownHeaderSize(headerSize)) {
        Refuse("header of " + std::to_string(headerSize) + " bytes is not supported");
    }
    // The whole info header must be present; every field read below lies within it, except the
    // masks after a 40-byte header, which are checked separately.
    if (file.size() < kFileHeaderSize + headerSize) {
        Refuse("header is cut short");
    }
    const std::uint8_t* header = data + kFileHeaderSize;
    Layout layout;
    unsigned planes = 0;
    std::uint32_t colorsUsed = 0;
    // The core fields are 16-bit unsigned, so a core image is never top-down.
    if (headerSize == kCoreHeaderSize) {
        layout.core = true;
        layout.width = LoadLittleEndian16(header + 4);
        layout.height = LoadLittleEndian16(header + 6);
        planes = LoadLittleEndian16(header + 8);
        layout.bitCount = LoadLittleEndian16(header + 10);
        layout.entrySize = 3;
    } else {
        // Signed 32-bit fields; a negative height marks a top-down file.
        layout.width = static_cast<std::int32_t>(LoadLittleEndian32(header + 4));
        layout.height = static_cast<std::int32_t>(LoadLittleEndian32(header + 8));
        planes = LoadLittleEndian16(header + 12);
        layout.bitCount = LoadLittleEndian16(header + 14);
        // Only headers of 40 bytes or more hold compression and a colour count. A 16-byte OS/2
        // header keeps kRgb and 0.
        if (headerSize >= kInfoHeaderSize) {
            layout.compression = LoadLittleEndian32(header + 16);
            colorsUsed = LoadLittleEndian32(header + 32);
        }
    }
    if (layout.height < 0) {
        layout.topDown = true;
        layout.height = -layout.height;
    }
    CheckRasterSize(layout.width, layout.height);
    if (!IsOs2V2HeaderSize(headerSize) && (layout.compression == kJpeg || layout.compression == kPng)) {
        Refuse("embedded JPEG or PNG data is not supported");
    }
    if (planes != 1) {
        Refuse("plane count " + std::to_string(planes) + " is not 1");
    }
    const int bits = layout.bitCount;
    // Depths 1, 2, 4, 8 and 24 are taken with any header; 16 and 32 are taken only without the
    // core header. A core file of 16 bits is therefore refused.
    const bool coreDepth = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24;
    if (!coreDepth && (layout.core || (bits != 16 && bits != 32))) {
        Refuse(std::to_string(bits) + " bits per pixel are not supported");
    }
    CheckCompression(layout, headerSize);

    std::size_t tableOffset = kFileHeaderSize + headerSize;
    if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
        const bool withAlpha = layout.compression == kAlphaBitFields;
        // For headers of 52 bytes and more the masks lie inside the header, which has already been
        // checked as present. For a 40-byte header they follow it.
        const std::uint8_t* masks = header + kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) {
            // The masks follow a 40-byte header.
            const std::size_t maskBytes = withAlpha ? 16 : 12;
            if (file.size() < tableOffset + maskBytes) {
                Refuse("bit-field masks are cut short");
            }
            tableOffset += maskBytes;
        }
        layout.masks.red = LoadLittleEndian32(masks);
        layout.masks.green = LoadLittleEndian32(masks + 4);
        layout.masks.blue = LoadLittleEndian32(masks + 8);
        // An alpha mask is read with alpha bit fields after a 40-byte header, or from any header
        // of 56 bytes or more. A 52-byte header leaves alpha at 0.
        if ((withAlpha && headerSize == kInfoHeaderSize) || headerSize >= kV3HeaderSize) {
            layout.masks.alpha = LoadLittleEndian32(masks + 12);
        }
        CheckMasks(layout.masks, bits);
    } else if (bits == 16) {
        // A 16-bit file without bit fields gets 5-5-5 masks and no alpha.
        layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
    }

    const std::uint32_t offBits = LoadLittleEndian32(data + 10);
    // Together these checks keep offBits - tableOffset below, and file.size() - pixelOffset in
    // DecodeUncompressed, from going below zero.
    if (offBits < tableOffset) {
        Refuse("pixel data offset lies inside the header");
    }
    if (offBits > file.size()) {
        Refuse("pixel data offset lies beyond the end of the file");
    }
    layout.pixelOffset = offBits;
    layout.tableOffset = tableOffset;
    if (layout.core) {
        // The core header has no colour count: a short table shows only in the pixel offset.
        const std::size_t fullTable = bits <= 8 ? std::size_t{1} << bits : 0;
        layout.tableEntries = std::min(fullTable, (offBits - tableOffset) / layout.entrySize);
    } else {
        // A nonzero colour count is used at any depth, including 16, 24 and 32 bits.
        layout.tableEntries = colorsUsed != 0 ? colorsUsed : (bits <= 8 ? std::size_t{1} << bits : 0);
    }
    // Dividing the room instead of multiplying the entries keeps a huge colour count from
    // overflowing. tableOffset is at most offBits, which is at most the file size, so the
    // subtraction cannot go below zero.
    if (layout.tableEntries > (file.size() - tableOffset) / layout.entrySize) {
        Refuse("colour table runs beyond the end of the file");
    }
    return layout;
}

// The first `entries` colours of the file's table; those the file lacks are black.
void ReadColorTable(const std::vector<std::uint8_t>& file, const Layout& layout, std::size_t entries,
                    std::vector<ColorEntry>& table) {
    // Every entry starts black. Only entries the file holds are copied, and each copied entry gets
    // 0 in its fourth byte, whatever the file stores there.
    table.assign(entries, ColorEntry{});
    const std::size_t kept = std::min(entries, layout.tableEntries);
    const std::uint8_t* source = file.data() + layout.tableOffset;
    for (std::size_t i = 0; i < kept; ++i, source += layout.entrySize) {
        table[i] = ColorEntry{source[0], source[1], source[2], 0};
    }
}

int RasterRow(const Layout& layout, std::int64_t fileRow) {
    // A bottom-up file stores the last raster row first: with height 4, file row 0 goes to raster
    // row 3.
    return static_cast<int>(layout.topDown ? fileRow : layout.height - 1 - fileRow);
}

void CopyRows(const std::uint8_t* pixels, const Layout& layout, Raster& page) {
    // Source rows are stepped by page.stride, so the file's rows are taken at the raster's stride.
    // A top-down file then matches the raster row for row and is copied in one block.
    if (layout.topDown) {
        std::memcpy(page.pixels.data(), pixels, page.pixels.size());
        return;
    }
    for (std::int64_t y = 0; y < layout.height; ++y) {
        std::memcpy(page.Row(RasterRow(layout, y)), pixels + static_cast<std::size_t>(y) * page.stride,
                    page.stride);
    }
}

// Two-bit indices widened to four bits: each source byte gives two raster bytes.
void WidenTwoBitRows(const std::uint8_t* pixels, std::size_t fileStride, const Layout& layout, Raster& page) {
    // The raster row is 4 bits per pixel, so it is wider than the file row, and file rows are
    // stepped by the file's own stride. For 5 pixels the file uses 10 bits (2 bytes) and the
    // raster 20 bits (3 bytes). Each row is zeroed first, so the unused low nibble after the last
    // pixel is 0.
    for (std::int64_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * fileStride;
        std::uint8_t* row = page.Row(RasterRow(layout, y));
        std::memset(row, 0, page.stride);
        WidenTwoBitIndices(source, row, page.width);
    }
}

// One bit-field channel of a 32-bit pixel, widened to 8 bits as a 16-bit
// raster's channels are.
class Channel {
public:
    // shift_ is the number of zero bits below the mask and bits_ the width of what remains. For
    // 0x3FF00000 they are 20 and 10, and for an absent alpha mask both are 0.
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)),
          bits_(static_cast<int>(std::bit_width(mask >> shift_))) {}

    std::uint8_t Extract(std::uint32_t pixel) const { return WidenChannel((pixel & mask_) >> shift_, bits_); }

private:
    std::uint32_t mask_;
    int shift_;
    int bits_;
};

// Reached only for 32-bit bit-field files. A 16-bit bit-field file keeps its packed pixels and
// hands its masks to the raster instead. Each pixel is written as blue, green, red and alpha
// bytes.
void ConvertBitFieldRows(const std::uint8_t* pixels, const Layout& layout, Raster& page) {
    const Channel red(layout.masks.red);
    const Channel green(layout.masks.green);
    const Channel blue(layout.masks.blue);
    const Channel alpha(layout.masks.alpha);
    for (std::int64_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * page.stride;
        std::uint8_t* row = page.Row(RasterRow(layout, y));
        for (int x = 0; x < page.width; ++x, source += 4, row += 4) {
            const std::uint32_t pixel = LoadLittleEndian32(source);
            row[0] = blue.Extract(pixel);
            row[1] = green.Extract(pixel);
            row[2] = red.Extract(pixel);
            row[3] = alpha.Extract(pixel);
        }
    }
}

// Decodes a BI_RLE8 or BI_RLE4 stream into 32-bit B,G,R,0 pixels. Pixels the
// stream never sets stay black; pixels past the right edge are dropped; a delta
// or line end past the last row ends the image. Without a page it only walks
// the stream, to find out whether it is whole.
class RunLengthDecoder {
public:
    // Widths and cursors are 64-bit unsigned, so adding delta steps of up to 255 cannot wrap
    // before they are compared with the image size.
    RunLengthDecoder(const std::vector<std::uint8_t>& file, const Layout& layout,
                     const std::vector<ColorEntry>& palette, Raster* page)
        : data_(file.data()), position_(layout.pixelOffset), end_(file.size()),
          width_(static_cast<std::uint64_t>(layout.width)),
          height_(static_cast<std::uint64_t>(layout.height)), nibbles_(layout.bitCount == 4),
          palette_(palette), page_(page) {}

    void Run() {
        if (page_ != nullptr) {
            // Clearing the raster first is what leaves unset pixels black, with a zero fourth
            // byte.
            std::fill(page_->pixels.begin(), page_->pixels.end(), std::uint8_t{0});
        }
        // A stream that ends before its end-of-image code or before the last row fails in Take. A
        // line end or delta that carries y_ to the height stops the loop as if the image had
        // ended.
        while (y_ < height_) {
            const std::uint8_t* code = Take(2);
            // A first byte n above 0 repeats the second byte for n pixels. After a 0, the second
            // byte selects line end (0), image end (1), delta (2) or an absolute run of that many
            // pixels (3 to 255).
            if (code[0] != 0) {
                PutRun(code[0], code[1]);
                continue;
            }
            switch (code[1]) {
            case 0:
                x_ = 0;
                ++y_;
                break;
            case 1:
                return;
            case 2: {
                const std::uint8_t* delta = Take(2);
                x_ += delta[0];
                y_ += delta[1];
                break;
            }
            default:
                PutAbsolute(code[1]);
                break;
            }
        }
    }

private:
    const std::uint8_t* Take(std::size_t count) {
        // Comparing the bytes left instead of position_ + count avoids overflow. position_ never
        // passes end_, because the pixel offset was checked against the file size.
        if (end_ - position_ < count) {
            Refuse("run-length data is cut short");
        }
        const std::uint8_t* bytes = data_ + position_;
        position_ += count;
        return bytes;
    }

    void Put(unsigned index) {
        // A pixel past the right edge is dropped, but x_ still advances. The flip is fixed because
        // a run-length image cannot be top-down, and y_ is below the height whenever a pixel is
        // placed. Each index is below 2^bitCount, the size of the palette.
        if (x_ < width_) {
            const ColorEntry& color = palette_[index];
            std::uint8_t* pixel = page_->Row(page_->height - 1 - static_cast<int>(y_)) + x_ * 4;
            pixel[0] = color.blue;
            pixel[1] = color.green;
            pixel[2] = color.red;
        }
        ++x_;
    }

    void PutRun(unsigned count, std::uint8_t value) {
        // A walk without a page only moves the cursor; the run's bytes were already taken with its
        // code.
        if (page_ == nullptr) {
            x_ += count;
            return;
        }
        for (unsigned i = 0; i < count; ++i) {
            // For RLE4 the two nibbles of the value byte alternate, chosen by i & 1.
            Put(nibbles_ ? ReadPackedIndex(&value, 4, static_cast<int>(i & 1)) : value);
        }
    }

    // An absolute run is padded to an even number of bytes.
    void PutAbsolute(unsigned count) {
        // RLE8 takes one byte per pixel and RLE4 one per two pixels, and the total is padded to an
        // even count. An RLE4 run of 5 takes 3 bytes, padded to 4. The bytes are taken before the
        // walk-only return, so a walk also finds cut-short absolute data.
        const std::size_t bytes = nibbles_ ? (count + 1) / 2 : count;
        const std::uint8_t* values = Take(bytes + (bytes & 1));
        if (page_ == nullptr) {
            x_ += count;
            return;
        }
        for (unsigned i = 0; i < count; ++i) {
            Put(ReadPackedIndex(values, nibbles_ ? 4 : 8, static_cast<int>(i)));
        }
    }

    const std::uint8_t* data_;
    std::size_t position_;
    std::size_t end_;
    std::uint64_t width_;
    std::uint64_t height_;
    bool nibbles_;
    const std::vector<ColorEntry>& palette_;
    Raster* page_;
    // The cursor counts pixels from the left and file rows from the bottom.
    std::uint64_t x_ = 0;
    std::uint64_t y_ = 0;
};

// A few bytes of stream can claim a raster of gigabytes, so the stream is
// walked once before the raster is taken: one cut short fails first.
void DecodeRunLength(const std::vector<std::uint8_t>& file, const Layout& layout, Raster& page) {
    std::vector<ColorEntry> palette;
    // The palette always has 2^bitCount entries (16 or 256), so every index in the stream finds
    // one.
    ReadColorTable(file, layout, std::size_t{1} << layout.bitCount, palette);
    RunLengthDecoder(file, layout, palette, nullptr).Run();
    // The raster is taken only after the walk has found the stream whole.
    page.Reset(layout.width, layout.height, 32);
    page.traits.screenFormat = true;
    RunLengthDecoder(file, layout, palette, &page).Run();
}

void DecodeUncompressed(const std::vector<std::uint8_t>& file, const Layout& layout, Raster& page) {
    const std::size_t fileStride = RowStride(layout.width, layout.bitCount);
    // Dividing the bytes after the pixel offset by the file stride checks for the full height
    // without multiplying, so the check cannot overflow.
    if ((file.size() - layout.pixelOffset) / fileStride < static_cast<std::uint64_t>(layout.height)) {
        Refuse("pixel data is cut short");
    }
    const std::uint8_t* pixels = file.data() + layout.pixelOffset;
    const bool twoBit = layout.bitCount == 2;
    // 2-bit pixels become a 4-bit raster; all other depths keep their own.
    page.Reset(layout.width, layout.height, twoBit ? 4 : layout.bitCount);
    // A palette raster always gets 2^bits entries, so that no pixel index reaches past its table.
    if (page.bitsPerPixel <= 8) {
        // For 1, 4 and 8 bits, and for 2 bits widened to 4: a 4-bit file with 3 table entries gets
        // 16, the last 13 black.
        ReadColorTable(file, layout, std::size_t{1} << page.bitsPerPixel, page.colorTable);
    } else if (page.bitsPerPixel == 24) {
        // A 24-bit raster keeps up to 256 of the file's entries, possibly none.
        ReadColorTable(file, layout, std::min<std::size_t>(layout.tableEntries, 256), page.colorTable);
    }
    page.traits.os2Header = layout.core;
    if (page.bitsPerPixel == 16) {
        page.redMask = layout.masks.red;
        page.greenMask = layout.masks.green;
        page.blueMask = layout.masks.blue;
        // False for the default 5-5-5 masks, true when the file gave its own.
        page.traits.masksFromFile = layout.compression != kRgb;
    }
    if (twoBit) {
        WidenTwoBitRows(pixels, fileStride, layout, page);
    } else if (page.bitsPerPixel == 32 && layout.compression != kRgb) {
        ConvertBitFieldRows(pixels, layout, page);
    } else {
        CopyRows(pixels, layout, page);
    }
}

} // namespace

void DecodeBmp(const std::vector<std::uint8_t>& file, Raster& page) {
    // The layout is read first, so every header check fails before any raster memory is taken.
    const Layout layout = ReadLayout(file);
    if (layout.compression == kRle8 || layout.compression == kRle4) {
        DecodeRunLength(file, layout, page);
    } else {
        DecodeUncompressed(file, layout, page);
    }
}

} // namespace vornalis
