/*
 * Turns a booklet's spread files into the pages of an image-only PDF, one page per spread, each
 * sized from its pixels and the booklet's resolution. Each file's kind is told from its first
 * bytes. A JPEG goes in as its own DCT data, and a PNG as the zlib stream of its IDAT chunks with
 * PNG predictors. Any other format is decoded and written as 8-bit RGB rows. Only the headers are
 * read up front. Each image carries a writeData callback that opens the file again and streams its
 * data in blocks when called, so the files must still be there then. Every failure is raised again
 * with the spread file as its subject.
 */
#include "write/BookletPdf.h"

#include "Error.h"
#include "codecs/Formats.h"
#include "codecs/jpeg/JpegProbe.h"
#include "codecs/png/PngChunks.h"
#include "files/FileRead.h"
#include "lists/Paths.h"
#include "raster/ByteOrder.h"
#include "raster/Raster.h"
#include "raster/RgbRows.h"
#include "write/PdfDocument.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vornalis {

namespace {

// Enough for the headers of any spread file: the writers put them first.
constexpr std::size_t kHeadBytes = 64 * 1024;

// The cause of a failure names the spread file.
[[noreturn]] void FailWithSpreadFile(const std::string& path, const std::string& why) {
    // The EngineError's subject names the file, so every read failure below is reported against
    // the spread file.
    throw EngineError({ErrorSubject::Kind::file, path}, why);
}

std::vector<std::uint8_t> ReadSpreadFile(const std::string& path) {
    try {
        // The catch rethrows with the file named; FailWithSpreadFile never returns, so no value is
        // needed after it.
        return ReadWholeFile(path);
    } catch (const EngineError& error) {
        FailWithSpreadFile(path, error.what());
    }
}

// A spread file read from its start in blocks, so that the PDF writer never
// holds a whole spread file beside its own copy of the image data.
class SpreadFileStream {
public:
    explicit SpreadFileStream(const std::string& path) : path_(path), file_(OpenBlocks(path)) {}

    // Up to size bytes; fewer only at the end of the file.
    std::size_t Read(std::uint8_t* data, std::size_t size) {
        try {
            // Failures of the block reader are raised again naming the file.
            return file_->Read(data, size);
        } catch (const EngineError& error) {
            FailWithSpreadFile(path_, error.what());
        }
    }

    // Exactly size bytes, to out or (without one) passed over.
    void Pass(std::uint64_t size, ByteSink* out) {
        while (size > 0) {
            // Reads at most one block per turn. Example: 2.5 MiB passes as reads of 1, 1 and 0.5
            // MiB, and any short read fails as an early end.
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, block_.size()));
            if (Read(block_.data(), wanted) != wanted) {
                FailWithSpreadFile(path_, "the file ends early");
            }
            if (out != nullptr) {
                out->Write(block_.data(), wanted);
            }
            size -= wanted;
        }
    }

    // Everything from here to the end, to out.
    void CopyRest(ByteSink& out) {
        // A read of 0 bytes marks the end of the file.
        while (const std::size_t count = Read(block_.data(), block_.size())) {
            out.Write(block_.data(), count);
        }
    }

private:
    static std::unique_ptr<FileBlocks> OpenBlocks(const std::string& path) {
        try {
            return std::make_unique<FileBlocks>(path);
        } catch (const EngineError& error) {
            FailWithSpreadFile(path, error.what());
        }
    }

    std::string path_;
    std::unique_ptr<FileBlocks> file_;
    // The 1 MiB buffer reused for every read, so at most that much of the file is held at once.
    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(std::size_t{1} << 20);
};

// ---- JPEG: the file's bytes as they are.

PdfImage JpegImage(const std::string& path, std::span<const std::uint8_t> head) {
    // Only 8-bit greyscale and 24-bit colour are taken. Any other depth, such as a four-component
    // file, is refused.
    const auto header = ProbeJpeg(head);
    if (!header || (header->bitsPerPixel != 8 && header->bitsPerPixel != 24)) {
        FailWithSpreadFile(path, "not a greyscale or colour JPEG file");
    }
    PdfImage image;
    image.width = header->width;
    image.height = header->height;
    image.colours = header->bitsPerPixel == 8 ? PdfImage::Colours::grey : PdfImage::Colours::rgb;
    image.data = PdfImage::Data::dct;
    // A fresh stream from byte 0: the whole JPEG file is the DCT data.
    image.writeData = [path](ByteSink& out) { SpreadFileStream(path).CopyRest(out); };
    return image;
}

// ---- PNG: the zlib stream of the image data chunks as it is.

constexpr std::uint8_t kGreyType = 0;
// PNG colour types 0, 2 and 3. Types with an alpha channel match none of them and are refused by
// the depth check.
constexpr std::uint8_t kRgbType = 2;
constexpr std::uint8_t kPaletteType = 3;

struct PngLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitDepth = 0;
    int colorType = -1;
    bool interlaced = false;
    // Three bytes per palette entry.
    std::string palette;                  // red, green, blue bytes per entry
    std::vector<std::uint8_t> alphas;     // of palette entries
    std::vector<std::uint16_t> colourKey; // grey or red, green, blue samples
};

PngLayout ReadPngLayout(const std::string& path, std::span<const std::uint8_t> head) {
    PngLayout layout;
    bool reachedImageData = false;
    // Chunks are read only from the head bytes. The visit stops at the first IDAT, which marks the
    // header chunks as seen, or at a chunk cut off by the head's end.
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
            // Byte 12 of IHDR is the interlace method, and anything but 0 is refused below.
            layout.interlaced = chunk.data[12] != 0;
        } else if (chunk.Is("PLTE")) {
            layout.palette.assign(reinterpret_cast<const char*>(chunk.data), chunk.length);
        } else if (chunk.Is("tRNS") && layout.colorType == kPaletteType) {
            layout.alphas.assign(chunk.data, chunk.data + chunk.length);
        } else if (chunk.Is("tRNS")) {
            // Each grey or red, green, blue sample of the transparent colour is a 16-bit value.
            for (std::size_t i = 0; i + 1 < chunk.length; i += 2) {
                layout.colourKey.push_back(LoadBigEndian16(chunk.data + i));
            }
        }
        return true;
    });
    // Palette and grey images may have 1, 2, 4 or 8 bits. RGB must be 8 bits, because its data
    // goes in unconverted.
    const bool depthKnown =
        layout.colorType == kPaletteType || layout.colorType == kGreyType
            ? layout.bitDepth == 1 || layout.bitDepth == 2 || layout.bitDepth == 4 || layout.bitDepth == 8
            : layout.colorType == kRgbType && layout.bitDepth == 8;
    // The IDAT data goes into the PDF as it is, which needs rows in order, so interlaced files are
    // refused. The IDAT must also begin within the head bytes, and a palette must hold at least
    // one entry.
    if (!reachedImageData || layout.width <= 0 || layout.height <= 0 || !depthKnown || layout.interlaced ||
        (layout.colorType == kPaletteType && layout.palette.size() < 3)) {
        FailWithSpreadFile(path, "not a PNG file of a kind the spreads are written in");
    }
    return layout;
}

PdfImage::Colours PngColours(const PngLayout& layout) {
    return layout.colorType == kPaletteType ? PdfImage::Colours::indexedRgb
           : layout.colorType == kRgbType   ? PdfImage::Colours::rgb
                                            : PdfImage::Colours::grey;
}

// A colour-key mask: the first fully transparent palette entry, or the
// transparent colour's samples; nothing when neither is there.
std::vector<std::int64_t> PngColourKeyMask(const PngLayout& layout) {
    std::vector<std::int64_t> ranges;
    if (layout.colorType == kPaletteType) {
        for (std::size_t i = 0; i < layout.alphas.size(); ++i) {
            if (layout.alphas[i] == 0) {
                return {static_cast<std::int64_t>(i), static_cast<std::int64_t>(i)};
            }
        }
    } else if (layout.colourKey.size() == (layout.colorType == kRgbType ? 3u : 1u)) {
        for (const std::uint16_t sample : layout.colourKey) {
            ranges.insert(ranges.end(), {sample, sample});
        }
    }
    return ranges;
}

// The data of every IDAT chunk, in order, up to IEND.
void WritePngImageData(const std::string& path, ByteSink& out) {
    // Walks the chunk headers from the file's start, so no chunk is held whole. The IDAT data
    // joined in order forms one zlib stream.
    SpreadFileStream file(path);
    file.Pass(kPngSignatureSize, nullptr);
    for (;;) {
        std::uint8_t lengthAndType[8];
        if (file.Read(lengthAndType, sizeof lengthAndType) != sizeof lengthAndType) {
            FailWithSpreadFile(path, "the PNG file ends early");
        }
        const bool imageData = std::memcmp(lengthAndType + 4, "IDAT", 4) == 0;
        // Non-IDAT chunks are skipped by length. A file that ends before IEND fails.
        file.Pass(LoadBigEndian32(lengthAndType), imageData ? &out : nullptr);
        file.Pass(4, nullptr); // the CRC
        if (std::memcmp(lengthAndType + 4, "IEND", 4) == 0) {
            return;
        }
    }
}

PdfImage PngImage(const std::string& path, std::span<const std::uint8_t> head) {
    const PngLayout layout = ReadPngLayout(path, head);
    PdfImage image;
    image.width = layout.width;
    image.height = layout.height;
    image.colours = PngColours(layout);
    image.palette = layout.palette;
    // For a palette image this is the bits per index.
    image.bitsPerComponent = layout.bitDepth;
    image.data = PdfImage::Data::flatePngPredictors;
    image.colourKeyMask = PngColourKeyMask(layout);
    image.writeData = [path](ByteSink& out) { WritePngImageData(path, out); };
    return image;
}

// ---- BMP, and any format the PDF takes no data of as it is: the pixels as
// 8-bit RGB rows, which the PDF compresses.

void WriteDecodedPixels(const std::string& path, const FileFormat& format, ByteSink& out) {
    Raster spread;
    // This path holds the whole file and the decoded raster in memory at once.
    format.decode(ReadSpreadFile(path), spread);
    const RgbRowConverter converter(spread);
    // One row of 8-bit RGB, reused for every row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(spread.width) * 3);
    for (int y = 0; y < spread.height; ++y) {
        converter.Convert(y, row.data());
        out.Write(row.data(), row.size());
    }
}

PdfImage DecodedImage(const std::string& path, std::span<const std::uint8_t> head, const FileFormat& format) {
    const auto header = format.probe(head);
    if (!header) {
        FailWithSpreadFile(path, "not a " + std::string(format.name) +
                                     " file of a kind the spreads are written in");
    }
    PdfImage image;
    image.width = header->width;
    image.height = header->height;
    // The format is captured by reference, so its FileFormat entry must outlive the call of
    // writeData.
    image.writeData = [path, &format](ByteSink& out) { WriteDecodedPixels(path, format, out); };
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
    // The format is chosen by magic bytes, not by the file's extension.
    const FileFormat* format = FormatByMagic(bytes);
    if (format == nullptr) {
        FailWithSpreadFile(path, "not a " + FormatChoices(&FileFormat::name) + " file");
    }
    if (format->format == SpreadFormat::png) {
        return PngImage(path, bytes);
    }
    if (format->format == SpreadFormat::jpg) {
        return JpegImage(path, bytes);
    }
    return DecodedImage(path, bytes, *format);
}

} // namespace

std::string BacksPdfFile(const std::string& pdfFile) {
    const std::string extension = ExtensionOf(pdfFile);
    // Inserts "-backs" before the extension: "book.pdf" gives "book-backs.pdf".
    return pdfFile.substr(0, pdfFile.size() - extension.size()) + "-backs" + extension;
}

double PdfPoints(std::int64_t pixels, std::uint32_t dotsPerInch) {
    // 72 points to the inch. Example: 3000 pixels at 300 dots per inch gives 720 points, 10
    // inches.
    return static_cast<double>(pixels) * 72.0 / static_cast<double>(dotsPerInch);
}

void EncodeBookletPdf(const BookletPdf& booklet, ByteSink& out) {
    if (booklet.dotsPerInch == 0) {
        // Refused before any spread file is read, as PdfPoints would divide by zero.
        throw EngineError("a resolution of 0 dots per inch");
    }
    std::vector<PdfPage> pages;
    for (const BookletPdfPage& spread : booklet.pages) {
        PdfPage page;
        // Only the file's head is read here. Its image data is streamed later through writeData.
        page.image = SpreadImage(spread.spreadFile);
        page.width = PdfPoints(page.image.width, booklet.dotsPerInch);
        page.height = PdfPoints(page.image.height, booklet.dotsPerInch);
        page.label = spread.label;
        page.turned = spread.turned;
        pages.push_back(std::move(page));
    }
    EncodeImagePdf(pages, booklet.title, out);
}

} // namespace vornalis
