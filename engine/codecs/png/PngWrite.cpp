#include "codecs/png/PngWrite.h"

#include "Error.h"
#include "codecs/png/PngChunks.h"
#include "raster/ByteOrder.h"
#include "raster/RgbRows.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vornalis {

namespace {

constexpr std::size_t kMaxIdatBytes = 65535;
constexpr std::uint8_t kSubFilter = 1;

// A chunk laid out in one buffer: length, type, data, CRC, so that it goes to
// the sink in one write.
class Chunk {
public:
    Chunk(const char* type, std::size_t capacity) : bytes_(8 + capacity + 4) {
        std::memcpy(&bytes_[4], type, 4);
    }

    std::uint8_t* Data() { return &bytes_[8]; }
    std::size_t Capacity() const { return bytes_.size() - 12; }

    void Emit(std::size_t dataSize, ByteSink& out) {
        StoreBigEndian32(&bytes_[0], static_cast<std::uint32_t>(dataSize));
        const auto crc = crc32(crc32(0, nullptr, 0), &bytes_[4], static_cast<uInt>(4 + dataSize));
        StoreBigEndian32(&bytes_[8 + dataSize], static_cast<std::uint32_t>(crc));
        out.Write(bytes_.data(), 12 + dataSize);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

void EmitChunk(const char* type, const std::vector<std::uint8_t>& data, ByteSink& out) {
    Chunk chunk(type, data.size());
    std::copy(data.begin(), data.end(), chunk.Data());
    chunk.Emit(data.size(), out);
}

bool IsPaletteImage(const Raster& spread) {
    return spread.bitsPerPixel < 16;
}

std::vector<std::uint8_t> HeaderData(const Raster& spread) {
    std::vector<std::uint8_t> data(13);
    StoreBigEndian32(&data[0], static_cast<std::uint32_t>(spread.width));
    StoreBigEndian32(&data[4], static_cast<std::uint32_t>(spread.height));
    data[8] = IsPaletteImage(spread) ? static_cast<std::uint8_t>(spread.bitsPerPixel) : 8;
    data[9] = IsPaletteImage(spread) ? 3 : 2;
    // compression 0, filter method 0, no interlace
    return data;
}

std::vector<std::uint8_t> PaletteData(const Raster& spread, const std::array<Rgb, 256>& palette) {
    std::vector<std::uint8_t> data;
    const std::size_t count = std::size_t{1} << spread.bitsPerPixel;
    for (std::size_t i = 0; i < count; ++i) {
        data.push_back(palette[i].red);
        data.push_back(palette[i].green);
        data.push_back(palette[i].blue);
    }
    return data;
}

// Palette images mark the first palette entry of the colour; an image whose
// palette lacks the colour gets no transparency at all (empty result).
std::vector<std::uint8_t> PaletteTransparencyData(const Raster& spread, const std::array<Rgb, 256>& palette,
                                                  Rgb colour) {
    const auto end = palette.begin() + (std::size_t{1} << spread.bitsPerPixel);
    const auto found = std::find(palette.begin(), end, colour);
    if (found == end) {
        return {};
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(found - palette.begin()) + 1, 255);
    data.back() = 0;
    return data;
}

// The same resolution across and down, in pixels per metre (unit 1).
std::vector<std::uint8_t> PhysicalDimensionsData(std::uint32_t dotsPerInch) {
    std::vector<std::uint8_t> data(9);
    StoreBigEndian32(&data[0], PixelsPerMetre(dotsPerInch));
    StoreBigEndian32(&data[4], PixelsPerMetre(dotsPerInch));
    data[8] = 1;
    return data;
}

std::vector<std::uint8_t> RgbTransparencyData(Rgb colour) {
    return {0, colour.red, 0, colour.green, 0, colour.blue};
}

std::size_t ImageRowBytes(const Raster& spread) {
    return IsPaletteImage(spread) ? PixelBytesPerRow(spread) : static_cast<std::size_t>(spread.width) * 3;
}

// The Sub filter: each byte minus the byte one pixel to its left (one byte to
// the left for depths under 8 bits), worked from the end so it runs in place.
void ApplySubFilter(std::uint8_t* row, std::size_t size, std::size_t bytesPerPixel) {
    for (std::size_t i = size; i-- > bytesPerPixel;) {
        row[i] = static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]);
    }
}

// Makes the filter byte and the filtered samples of row y in `row`.
class RowFilter {
public:
    explicit RowFilter(const Raster& spread)
        : spread_(spread), rgb_(spread), rowBytes_(ImageRowBytes(spread)), row_(1 + rowBytes_) {
        row_[0] = kSubFilter;
    }

    const std::vector<std::uint8_t>& Filter(int y) {
        std::uint8_t* samples = &row_[1];
        if (IsPaletteImage(spread_)) {
            std::memcpy(samples, spread_.Row(y), rowBytes_);
            ClearBitsPastLastPixel(spread_, samples);
            ApplySubFilter(samples, rowBytes_, 1);
        } else {
            rgb_.Convert(y, samples);
            ApplySubFilter(samples, rowBytes_, 3);
        }
        return row_;
    }

private:
    const Raster& spread_;
    RgbRowConverter rgb_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> row_;
};

// One zlib stream spread over IDAT chunks of kMaxIdatBytes each, the last one
// shorter.
class ImageDataWriter {
public:
    explicit ImageDataWriter(ByteSink& out) : out_(out), chunk_("IDAT", kMaxIdatBytes) {
        if (deflateInit2(&stream_, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw EngineError("the compressor could not be started");
        }
        SetOutput();
    }
    ~ImageDataWriter() { deflateEnd(&stream_); }
    ImageDataWriter(const ImageDataWriter&) = delete;
    ImageDataWriter& operator=(const ImageDataWriter&) = delete;

    void Add(const std::vector<std::uint8_t>& bytes) {
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        while (stream_.avail_in > 0) {
            Deflate(Z_NO_FLUSH);
        }
    }

    void Finish() {
        while (Deflate(Z_FINISH) != Z_STREAM_END) {
        }
        const std::size_t pending = kMaxIdatBytes - stream_.avail_out;
        if (pending > 0) {
            chunk_.Emit(pending, out_);
        }
    }

private:
    void SetOutput() {
        stream_.next_out = chunk_.Data();
        stream_.avail_out = static_cast<uInt>(kMaxIdatBytes);
    }

    int Deflate(int flush) {
        const int result = deflate(&stream_, flush);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            throw EngineError("the compression failed");
        }
        if (stream_.avail_out == 0) {
            chunk_.Emit(kMaxIdatBytes, out_);
            SetOutput();
        }
        return result;
    }

    ByteSink& out_;
    Chunk chunk_;
    z_stream stream_{};
};

} // namespace

void EncodePng(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch) {
    CheckEncodable(spread);
    out.Write(kPngSignature, kPngSignatureSize);
    EmitChunk("IHDR", HeaderData(spread), out);
    if (IsPaletteImage(spread)) {
        const auto palette = PaletteOf(spread);
        EmitChunk("PLTE", PaletteData(spread, palette), out);
        if (spread.traits.transparentColor) {
            const auto transparency =
                PaletteTransparencyData(spread, palette, *spread.traits.transparentColor);
            if (!transparency.empty()) {
                EmitChunk("tRNS", transparency, out);
            }
        }
    } else if (spread.traits.transparentColor) {
        EmitChunk("tRNS", RgbTransparencyData(*spread.traits.transparentColor), out);
    }
    if (dotsPerInch) {
        EmitChunk("pHYs", PhysicalDimensionsData(*dotsPerInch), out);
    }

    RowFilter filter(spread);
    ImageDataWriter imageData(out);
    for (int y = 0; y < spread.height; ++y) {
        imageData.Add(filter.Filter(y));
    }
    imageData.Finish();
    EmitChunk("IEND", {}, out);
}

} // namespace vornalis
