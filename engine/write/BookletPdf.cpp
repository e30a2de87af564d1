#include "write/BookletPdf.h"

#include "Error.h"
#include "codecs/bmp/BmpDecode.h"
#include "codecs/bmp/BmpProbe.h"
#include "codecs/jpeg/JpegProbe.h"
#include "codecs/png/PngChunks.h"
#include "decode/PageDecode.h"
#include "raster/ByteOrder.h"
#include "raster/Raster.h"
#include "raster/RgbRows.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace vornalis {

namespace {

using Object = QPDFObjectHandle;

// Enough for the headers of any spread file: the writers put them first.
constexpr std::size_t kHeadBytes = 64 * 1024;
// Points are written to a ten-thousandth, trailing zeros dropped.
constexpr int kPointDecimals = 4;

// An image XObject to be: its size, its colour entries, its filter, and what
// writes its data (already filtered) when the PDF is written.
struct PdfImage {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::map<std::string, Object> colourEntries;
    Object filter;
    Object decodeParms = Object::newNull();
    std::function<void(Pipeline*)> writeData;
};

// The cause of a failure names the spread file.
[[noreturn]] void FailWithSpreadFile(const std::string& path, const std::string& why) {
    throw EngineError(path + ": " + why);
}

std::vector<std::uint8_t> ReadSpreadFile(const std::string& path) {
    try {
        return ReadWholeFile(path);
    } catch (const EngineError& error) {
        FailWithSpreadFile(path, error.what());
    }
}

// ---- JPEG: the file's bytes as they are.

PdfImage JpegImage(const std::string& path, std::span<const std::uint8_t> head) {
    const auto header = ProbeJpeg(head);
    if (!header || (header->bitsPerPixel != 8 && header->bitsPerPixel != 24)) {
        FailWithSpreadFile(path, "not a greyscale or colour JPEG file");
    }
    PdfImage image;
    image.width = header->width;
    image.height = header->height;
    image.colourEntries = {
        {"/ColorSpace", Object::newName(header->bitsPerPixel == 8 ? "/DeviceGray" : "/DeviceRGB")},
        {"/BitsPerComponent", Object::newInteger(8)},
    };
    image.filter = Object::newName("/DCTDecode");
    image.writeData = [path](Pipeline* pipeline) {
        const std::vector<std::uint8_t> file = ReadSpreadFile(path);
        pipeline->write(file.data(), file.size());
        pipeline->finish();
    };
    return image;
}

// ---- PNG: the zlib stream of the image data chunks as it is.

constexpr std::uint8_t kGreyType = 0;
constexpr std::uint8_t kRgbType = 2;
constexpr std::uint8_t kPaletteType = 3;

struct PngLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitDepth = 0;
    int colorType = -1;
    bool interlaced = false;
    std::string palette;                  // red, green, blue bytes per entry
    std::vector<std::uint8_t> alphas;     // of palette entries
    std::vector<std::uint16_t> colourKey; // grey or red, green, blue samples
};

PngLayout ReadPngLayout(const std::string& path, std::span<const std::uint8_t> head) {
    PngLayout layout;
    bool reachedImageData = false;
    VisitPngChunks(head, [&](const PngChunkView& chunk) {
        if (chunk.Is("IDAT")) {
            reachedImageData = true;
            return false;
        }
        if (!chunk.whole) {
            return false;
        }
        if (chunk.Is("IHDR") && chunk.length == 13) {
            layout.width = LoadBigEndian32(chunk.data);
            layout.height = LoadBigEndian32(chunk.data + 4);
            layout.bitDepth = chunk.data[8];
            layout.colorType = chunk.data[9];
            layout.interlaced = chunk.data[12] != 0;
        } else if (chunk.Is("PLTE")) {
            layout.palette.assign(reinterpret_cast<const char*>(chunk.data), chunk.length);
        } else if (chunk.Is("tRNS") && layout.colorType == kPaletteType) {
            layout.alphas.assign(chunk.data, chunk.data + chunk.length);
        } else if (chunk.Is("tRNS")) {
            for (std::size_t i = 0; i + 1 < chunk.length; i += 2) {
                layout.colourKey.push_back(LoadBigEndian16(chunk.data + i));
            }
        }
        return true;
    });
    const bool depthKnown =
        layout.colorType == kPaletteType || layout.colorType == kGreyType
            ? layout.bitDepth == 1 || layout.bitDepth == 2 || layout.bitDepth == 4 || layout.bitDepth == 8
            : layout.colorType == kRgbType && layout.bitDepth == 8;
    if (!reachedImageData || layout.width <= 0 || layout.height <= 0 || !depthKnown || layout.interlaced ||
        (layout.colorType == kPaletteType && layout.palette.size() < 3)) {
        FailWithSpreadFile(path, "not a PNG file of a kind the spreads are written in");
    }
    return layout;
}

int PngColours(const PngLayout& layout) {
    return layout.colorType == kRgbType ? 3 : 1;
}

Object PngColourSpace(const PngLayout& layout) {
    if (layout.colorType == kPaletteType) {
        const long long highestIndex = static_cast<long long>(layout.palette.size() / 3) - 1;
        return Object::newArray({Object::newName("/Indexed"), Object::newName("/DeviceRGB"),
                                 Object::newInteger(highestIndex), Object::newString(layout.palette)});
    }
    return Object::newName(layout.colorType == kRgbType ? "/DeviceRGB" : "/DeviceGray");
}

// A colour-key mask: the first fully transparent palette entry, or the
// transparent colour's samples; nothing when neither is there.
std::optional<Object> PngColourKeyMask(const PngLayout& layout) {
    std::vector<Object> ranges;
    if (layout.colorType == kPaletteType) {
        for (std::size_t i = 0; i < layout.alphas.size(); ++i) {
            if (layout.alphas[i] == 0) {
                ranges = {Object::newInteger(static_cast<long long>(i)),
                          Object::newInteger(static_cast<long long>(i))};
                break;
            }
        }
    } else if (layout.colourKey.size() == static_cast<std::size_t>(PngColours(layout))) {
        for (const std::uint16_t sample : layout.colourKey) {
            ranges.push_back(Object::newInteger(sample));
            ranges.push_back(Object::newInteger(sample));
        }
    }
    if (ranges.empty()) {
        return std::nullopt;
    }
    return Object::newArray(ranges);
}

void WritePngImageData(const std::string& path, Pipeline* pipeline) {
    const std::vector<std::uint8_t> file = ReadSpreadFile(path);
    bool complete = false;
    VisitPngChunks(file, [&](const PngChunkView& chunk) {
        if (!chunk.whole) {
            return false;
        }
        if (chunk.Is("IDAT")) {
            pipeline->write(chunk.data, chunk.length);
        }
        complete = chunk.Is("IEND");
        return !complete;
    });
    if (!complete) {
        FailWithSpreadFile(path, "the PNG file ends early");
    }
    pipeline->finish();
}

PdfImage PngImage(const std::string& path, std::span<const std::uint8_t> head) {
    const PngLayout layout = ReadPngLayout(path, head);
    PdfImage image;
    image.width = layout.width;
    image.height = layout.height;
    image.colourEntries = {
        {"/ColorSpace", PngColourSpace(layout)},
        {"/BitsPerComponent", Object::newInteger(layout.bitDepth)},
    };
    if (const auto mask = PngColourKeyMask(layout)) {
        image.colourEntries["/Mask"] = *mask;
    }
    image.filter = Object::newName("/FlateDecode");
    // The PNG predictors: each row starts with its filter type.
    image.decodeParms = Object::newDictionary({
        {"/Predictor", Object::newInteger(15)},
        {"/Colors", Object::newInteger(PngColours(layout))},
        {"/BitsPerComponent", Object::newInteger(layout.bitDepth)},
        {"/Columns", Object::newInteger(layout.width)},
    });
    image.writeData = [path](Pipeline* pipeline) { WritePngImageData(path, pipeline); };
    return image;
}

// ---- BMP: the pixels as 8-bit RGB rows, Flate-compressed.

void WriteBmpPixels(const std::string& path, Pipeline* pipeline) {
    Raster spread;
    DecodeBmp(ReadSpreadFile(path), spread);
    // The fastest level: on scan-like pixels it is four times as fast as the
    // default and makes a tenth more bytes. The level is qpdf's own setting
    // for the whole process, and only this writer compresses.
    Pl_Flate::setCompressionLevel(Z_BEST_SPEED);
    Pl_Flate compressed("BMP pixels", pipeline, Pl_Flate::a_deflate);
    const RgbRowConverter converter(spread);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(spread.width) * 3);
    for (int y = 0; y < spread.height; ++y) {
        converter.Convert(y, row.data());
        compressed.write(row.data(), row.size());
    }
    compressed.finish();
}

PdfImage BmpImage(const std::string& path, std::span<const std::uint8_t> head) {
    const auto header = ProbeBmp(head);
    if (!header) {
        FailWithSpreadFile(path, "not a BMP file of a kind the spreads are written in");
    }
    PdfImage image;
    image.width = header->width;
    image.height = header->height;
    image.colourEntries = {
        {"/ColorSpace", Object::newName("/DeviceRGB")},
        {"/BitsPerComponent", Object::newInteger(8)},
    };
    image.filter = Object::newName("/FlateDecode");
    image.writeData = [path](Pipeline* pipeline) { WriteBmpPixels(path, pipeline); };
    return image;
}

// The image of a spread file, by the file's first bytes.
PdfImage SpreadImage(const std::string& path) {
    FileHead head;
    try {
        head = ReadFileHead(path, kHeadBytes);
    } catch (const EngineError& error) {
        FailWithSpreadFile(path, error.what());
    }
    const std::span<const std::uint8_t> bytes = head.bytes;
    constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, 8) == 0) {
        return PngImage(path, bytes);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        return JpegImage(path, bytes);
    }
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return BmpImage(path, bytes);
    }
    FailWithSpreadFile(path, "not a PNG, JPEG or BMP file");
}

// ---- The document.

Object Points(std::int64_t pixels, std::uint32_t dotsPerInch) {
    return Object::newReal(PdfPoints(pixels, dotsPerInch), kPointDecimals);
}

std::string PointsText(std::int64_t pixels, std::uint32_t dotsPerInch) {
    return Points(pixels, dotsPerInch).unparse();
}

Object ImageObject(QPDF& pdf, PdfImage& image) {
    Object stream = Object::newStream(&pdf);
    Object dictionary = stream.getDict();
    dictionary.replaceKey("/Type", Object::newName("/XObject"));
    dictionary.replaceKey("/Subtype", Object::newName("/Image"));
    dictionary.replaceKey("/Width", Object::newInteger(image.width));
    dictionary.replaceKey("/Height", Object::newInteger(image.height));
    for (const auto& [key, value] : image.colourEntries) {
        dictionary.replaceKey(key, value);
    }
    stream.replaceStreamData(std::move(image.writeData), image.filter, image.decodeParms);
    return stream;
}

// A page the size of its image at the booklet's resolution, the image filling it.
Object PageObject(QPDF& pdf, const std::string& spreadFile, std::uint32_t dotsPerInch) {
    PdfImage image = SpreadImage(spreadFile);
    const std::string width = PointsText(image.width, dotsPerInch);
    const std::string height = PointsText(image.height, dotsPerInch);
    Object content = Object::newStream(&pdf, "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n");
    const Object xObjects = Object::newDictionary({{"/Im0", ImageObject(pdf, image)}});
    return pdf.makeIndirectObject(Object::newDictionary({
        {"/Type", Object::newName("/Page")},
        {"/MediaBox",
         Object::newArray({Object::newInteger(0), Object::newInteger(0), Points(image.width, dotsPerInch),
                           Points(image.height, dotsPerInch)})},
        {"/Resources", Object::newDictionary({{"/XObject", xObjects}})},
        {"/Contents", content},
    }));
}

// Every page labelled with its label alone, as a prefix without numbering.
Object PageLabels(const std::vector<BookletPdfPage>& pages) {
    std::vector<Object> numbers;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        numbers.push_back(Object::newInteger(static_cast<long long>(i)));
        numbers.push_back(Object::newDictionary({{"/P", Object::newUnicodeString(pages[i].label)}}));
    }
    return Object::newDictionary({{"/Nums", Object::newArray(numbers)}});
}

// Hands what the PDF writer makes to a byte sink.
class SinkPipeline final : public Pipeline {
public:
    explicit SinkPipeline(ByteSink& out) : Pipeline("booklet PDF", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t size) override { out_.Write(data, size); }
    void finish() override {}

private:
    ByteSink& out_;
};

} // namespace

double PdfPoints(std::int64_t pixels, std::uint32_t dotsPerInch) {
    return static_cast<double>(pixels) * 72.0 / static_cast<double>(dotsPerInch);
}

void EncodeBookletPdf(const BookletPdf& booklet, ByteSink& out) {
    if (booklet.dotsPerInch == 0) {
        throw EngineError("a resolution of 0 dots per inch");
    }
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper document(pdf);
    for (const BookletPdfPage& page : booklet.pages) {
        document.addPage(QPDFPageObjectHelper(PageObject(pdf, page.spreadFile, booklet.dotsPerInch)), false);
    }
    pdf.getRoot().replaceKey("/PageLabels", PageLabels(booklet.pages));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(Object::newDictionary(
                                             {{"/Title", Object::newUnicodeString(booklet.title)}})));

    SinkPipeline sink(out);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&sink);
    // The image data go out exactly as given: nothing decoded, nothing recompressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.setDeterministicID(true);
    writer.write();
}

} // namespace vornalis
