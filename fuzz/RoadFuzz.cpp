// The whole road a page takes: decoded, composed with a right page and a
// gutter taken from the input, written as PNG, JPEG and BMP. The written files
// must decode again; the lossless ones to the colours of the composed spread.
#include "Error.h"
#include "FuzzChecks.h"
#include "RoadInput.h"
#include "codecs/ByteSink.h"
#include "codecs/Formats.h"
#include "compose/SpreadCompose.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornalis::fuzz {

namespace {

// BMP keeps every colour except where it stores pixels otherwise than the
// raster: composited colour goes back to straight colour, and 16-bit words
// are rewritten as 5-6-5 unless the masks came from the page file.
bool BmpKeepsColours(const Raster& spread) {
    const bool sixteenBitRewritten =
        spread.bitsPerPixel == 16 && !spread.traits.masksFromFile &&
        !(spread.redMask == 0xF800 && spread.greenMask == 0x07E0 && spread.blueMask == 0x001F);
    return !spread.traits.alphaComposited && !sixteenBitRewritten;
}

// Whether a file of the format written from the spread decodes to its
// colours: PNG always, JPEG never (it is lossy).
bool KeepsColours(SpreadFormat format, const Raster& spread) {
    return format == SpreadFormat::png || (format == SpreadFormat::bmp && BmpKeepsColours(spread));
}

void CheckSpreadSize(const Raster& spread, int leftWidth, int leftHeight, const RoadInput& input) {
    const std::int64_t width = std::int64_t{leftWidth} + input.gutter + input.rightWidth;
    if (spread.width != width || spread.height != std::max(leftHeight, input.rightHeight)) {
        Fail("spread of " + std::to_string(spread.width) + " x " + std::to_string(spread.height));
    }
    CheckDecodedPage(spread);
}

// Writes the spread in one format and decodes the file again. A format that
// cannot hold the spread (a JPEG wider than 65500 pixels) refuses it.
// Files are written recording a resolution, so that its fields are written too.
constexpr std::uint32_t kRecordedResolution = 300;

void CheckWritten(const Raster& spread, const FileFormat& written) {
    const std::string format(written.name);
    VectorSink file;
    try {
        written.encode(spread, file, kRecordedResolution);
    } catch (const EngineError&) {
        return;
    }
    Raster back;
    try {
        written.decode(file.bytes, back);
    } catch (const EngineError& error) {
        Fail(format + " file written from the spread does not decode: " + error.what());
    }
    if (KeepsColours(written.format, spread)) {
        CheckSameColours(spread, back, format + " file written from the spread");
    } else {
        CheckSameSize(spread, back, format + " file written from the spread");
    }
}

void RunRoad(const RoadInput& input) {
    Raster spread;
    try {
        FormatOf(input.pageFormat).decode(input.pageFile, spread);
    } catch (const EngineError&) {
        return;
    }
    CheckDecodedPage(spread);
    const int leftWidth = spread.width;
    const int leftHeight = spread.height;
    const Raster right = MakeRaster(input.rightForm, input.rightWidth, input.rightHeight, input.pageFile);
    try {
        ComposeSpread(spread, right, input.gutter);
    } catch (const EngineError&) {
        return;
    }
    CheckSpreadSize(spread, leftWidth, leftHeight, input);
    for (const FileFormat& format : FileFormats()) {
        CheckWritten(spread, format);
    }
}

} // namespace

} // namespace vornalis::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vornalis::fuzz::RunRoad(vornalis::fuzz::ReadRoadInput(data, size));
    return 0;
}
