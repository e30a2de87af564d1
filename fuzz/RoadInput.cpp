/*
 * Turns fuzzer bytes into a RoadInput and back, and builds the small right-hand rasters the road
 * target composes pages with. ReadRoadInput folds each of six header bytes into range, so every
 * input, however short, is accepted. WriteRoadInput emits bytes that read back as the same input
 * when its values lie in those ranges. MakeRaster takes one of eight pixel forms and fills its
 * colour table, then its pixels, from a ContentStream over the given bytes, so the right page
 * changes with the input.
 */
#include "RoadInput.h"

namespace vornalis::fuzz {

namespace {

// Header bytes become 1 + byte % 64, so a side runs from 1 to 64; byte 255 gives 255 % 64 + 1 =
// 64.
constexpr int kMaxRightSide = 64;

struct PixelForm {
    int bitsPerPixel;
    std::uint32_t redMask, greenMask, blueMask;
    bool masksFromFile;
    bool alphaComposited;
};

// Indexed by form % kRasterForms in the order RoadInput.h lists the forms; only the 5-6-5 entry
// has masksFromFile set and only the last is alphaComposited.
constexpr PixelForm kForms[kRasterForms] = {
    {1, 0, 0, 0, false, false},
    {4, 0, 0, 0, false, false},
    {8, 0, 0, 0, false, false},
    {16, 0x7C00, 0x03E0, 0x001F, false, false},
    {16, 0xF800, 0x07E0, 0x001F, true, false},
    {24, 0, 0, 0, false, false},
    {32, 0, 0, 0, false, false},
    {32, 0, 0, 0, false, true},
};

// Byte k of an endless stream made from the content.
class ContentStream {
public:
    explicit ContentStream(const std::vector<std::uint8_t>& content) : content_(content) {}

    // Byte k is content[k % size] XOR the low byte of k*37 + 11; with content {5}, k = 1 gives 5 ^
    // 48 = 53. Empty content gives the mix alone.
    std::uint8_t Next() {
        const auto mixed = static_cast<std::uint8_t>(position_ * 37 + 11);
        const std::uint8_t byte = content_.empty() ? mixed : content_[position_ % content_.size()] ^ mixed;
        ++position_;
        return byte;
    }

private:
    // A reference, so the content vector must outlive the stream; MakeRaster keeps both within one
    // call.
    const std::vector<std::uint8_t>& content_;
    std::size_t position_ = 0;
};

} // namespace

Raster MakeRaster(int form, int width, int height, const std::vector<std::uint8_t>& content) {
    const PixelForm& pixelForm = kForms[form % kRasterForms];
    Raster raster;
    raster.Reset(width, height, pixelForm.bitsPerPixel);
    raster.redMask = pixelForm.redMask;
    raster.greenMask = pixelForm.greenMask;
    raster.blueMask = pixelForm.blueMask;
    raster.traits.masksFromFile = pixelForm.masksFromFile;
    raster.traits.alphaComposited = pixelForm.alphaComposited;
    ContentStream stream(content);
    // The table is drawn first, so a 4-bit raster spends stream bytes 0 to 47 on its 16 entries
    // and its pixels start at byte 48.
    if (pixelForm.bitsPerPixel <= 8) {
        // The table has 2, 16 or 256 entries, so any index the pixel bits can hold names an entry.
        raster.colorTable.resize(std::size_t{1} << pixelForm.bitsPerPixel);
        for (ColorEntry& entry : raster.colorTable) {
            entry = ColorEntry{stream.Next(), stream.Next(), stream.Next(), 0};
        }
    }
    for (std::uint8_t& byte : raster.pixels) {
        byte = stream.Next();
    }
    return raster;
}

// The format's place in the format table, which is how the header chooses it.
std::uint8_t FormatByte(SpreadFormat format) {
    const std::span<const FileFormat> formats = FileFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (formats[i].format == format) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return 0;
}

RoadInput ReadRoadInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t header[kRoadHeaderSize] = {};
    // Missing header bytes stay zero, and the page file is empty when size is 6 or less.
    const std::size_t headerBytes = size < kRoadHeaderSize ? size : kRoadHeaderSize;
    for (std::size_t i = 0; i < headerBytes; ++i) {
        header[i] = data[i];
    }
    RoadInput input;
    input.pageFormat = FileFormats()[header[0] % FileFormats().size()].format;
    input.rightForm = header[1] % kRasterForms;
    input.rightWidth = 1 + header[2] % kMaxRightSide;
    input.rightHeight = 1 + header[3] % kMaxRightSide;
    // Bytes 4 and 5 form a little-endian signed 16-bit value: FE FF reads as -2.
    input.gutter = static_cast<std::int16_t>(header[4] | (header[5] << 8));
    input.pageFile.assign(data + headerBytes, data + size);
    return input;
}

// Round-trips only for a rightForm below 8, sides from 1 to 64 and a gutter within 16 bits; a
// gutter of -2 is written as FE, FF.
std::vector<std::uint8_t> WriteRoadInput(const RoadInput& input) {
    const auto gutter = static_cast<std::uint16_t>(input.gutter);
    std::vector<std::uint8_t> bytes = {FormatByte(input.pageFormat),
                                       static_cast<std::uint8_t>(input.rightForm),
                                       static_cast<std::uint8_t>(input.rightWidth - 1),
                                       static_cast<std::uint8_t>(input.rightHeight - 1),
                                       static_cast<std::uint8_t>(gutter & 0xFF),
                                       static_cast<std::uint8_t>(gutter >> 8)};
    bytes.insert(bytes.end(), input.pageFile.begin(), input.pageFile.end());
    return bytes;
}

} // namespace vornalis::fuzz
