/*
 * Writes a raster as a PNG stream: the signature, IHDR, then PLTE and tRNS for a palette raster or
 * tRNS for a colour one, an optional pHYs, the image data, and IEND. Each row is Sub-filtered by
 * RowFilter and fed either to one zlib stream or to a multi-threaded deflater. Either way the
 * compressed bytes go to IdatChunks, which cuts them into IDAT chunks of at most 65535 bytes.
 * Rasters under 16 bits per pixel are written as palette images at their own depth; the rest are
 * converted to 8-bit RGB rows. Finish must run after the last row so that the final short chunk
 * goes out before IEND.
 */
#include "codecs/png/PngWrite.h"

#include "Error.h"
#include "codecs/png/Level7Deflate.h"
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

// Data capacity of each IDAT chunk; every chunk but the last is emitted at exactly this size.
constexpr std::size_t kMaxIdatBytes = 65535;
// PNG filter type 1 (Sub), used for every row; RowFilter's constructor sets it once.
constexpr std::uint8_t kSubFilter = 1;

// A chunk laid out in one buffer: length, type, data, CRC, so that it goes to
// the sink in one write.
class Chunk {
public:
    // The buffer holds 4 length bytes, 4 type bytes, capacity data bytes and 4 CRC bytes. Length
    // and CRC are only filled in by Emit, so one Chunk can be refilled and emitted many times.
    Chunk(const char* type, std::size_t capacity) : bytes_(8 + capacity + 4) {
        std::memcpy(&bytes_[4], type, 4);
    }

    std::uint8_t* Data() { return &bytes_[8]; }
    std::size_t Capacity() const { return bytes_.size() - 12; }

    // dataSize must not exceed Capacity(). The CRC covers type and data but not length, and is
    // stored right after the data. For example, 10 data bytes send 22 bytes in all.
    void Emit(std::size_t dataSize, ByteSink& out) {
        StoreBigEndian32(&bytes_[0], static_cast<std::uint32_t>(dataSize));
        // crc32(0, nullptr, 0) yields zlib's initial CRC value.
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

// Anything below 16 bits per pixel goes out as a palette image; deeper rasters go out as RGB.
bool IsPaletteImage(const Raster& spread) {
    return spread.bitsPerPixel < 16;
}

std::vector<std::uint8_t> HeaderData(const Raster& spread) {
    std::vector<std::uint8_t> data(13);
    StoreBigEndian32(&data[0], static_cast<std::uint32_t>(spread.width));
    StoreBigEndian32(&data[4], static_cast<std::uint32_t>(spread.height));
    // A palette image keeps the raster's bits per pixel as its PNG bit depth with colour type 3.
    // Other images use 8 bits per sample with colour type 2 (RGB).
    data[8] = IsPaletteImage(spread) ? static_cast<std::uint8_t>(spread.bitsPerPixel) : 8;
    data[9] = IsPaletteImage(spread) ? 3 : 2;
    // compression 0, filter method 0, no interlace
    return data;
}

std::vector<std::uint8_t> PaletteData(const Raster& spread, const std::array<Rgb, 256>& palette) {
    std::vector<std::uint8_t> data;
    // One entry for each index the depth can hold, 2^bitsPerPixel: at 4 bits that is 16 entries,
    // 48 bytes. The count stays within the 256-entry array only while bitsPerPixel is at most 8.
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
    // tRNS gives alphas in palette order, and entries past its end are opaque, so it stops at the
    // match: 255 for each earlier entry and 0 for the match. A match at index 2 gives {255, 255,
    // 0}.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(found - palette.begin()) + 1, 255);
    data.back() = 0;
    return data;
}

// The same resolution across and down, in pixels per metre (unit 1).
std::vector<std::uint8_t> PhysicalDimensionsData(std::uint32_t dotsPerInch) {
    std::vector<std::uint8_t> data(9);
    StoreBigEndian32(&data[0], PixelsPerMetre(dotsPerInch));
    StoreBigEndian32(&data[4], PixelsPerMetre(dotsPerInch));
    // Unit 1 means the two values are pixels per metre.
    data[8] = 1;
    return data;
}

std::vector<std::uint8_t> RgbTransparencyData(Rgb colour) {
    // RGB tRNS holds three 16-bit big-endian samples; at 8-bit depth the high byte of each is 0.
    return {0, colour.red, 0, colour.green, 0, colour.blue};
}

std::size_t ImageRowBytes(const Raster& spread) {
    return IsPaletteImage(spread) ? PixelBytesPerRow(spread) : static_cast<std::size_t>(spread.width) * 3;
}

// The Sub filter: each byte minus the byte one pixel to its left (one byte to
// the left for depths under 8 bits), worked from the end so it runs in place.
void ApplySubFilter(std::uint8_t* row, std::size_t size, std::size_t bytesPerPixel) {
    // Working from the end means row[i - bytesPerPixel] is still unfiltered when it is read. The
    // first bytesPerPixel bytes have no left neighbour and stay as they are. RGB 10,20,30,15,25,35
    // becomes 10,20,30,5,5,5.
    for (std::size_t i = size; i-- > bytesPerPixel;) {
        row[i] = static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]);
    }
}

// Makes the filter byte and the filtered samples of row y in `row`.
class RowFilter {
public:
    // row_ is the filter byte followed by the samples. It is reused for every row, so the
    // reference Filter returns holds only until the next call.
    explicit RowFilter(const Raster& spread)
        : spread_(spread), rgb_(spread), rowBytes_(ImageRowBytes(spread)), row_(1 + rowBytes_) {
        row_[0] = kSubFilter;
    }

    const std::vector<std::uint8_t>& Filter(int y) {
        std::uint8_t* samples = &row_[1];
        if (IsPaletteImage(spread_)) {
            // Filtering a copy leaves the raster's own pixels unchanged.
            std::memcpy(samples, spread_.Row(y), rowBytes_);
            ClearBitsPastLastPixel(spread_, samples);
            // Depths under 8 bits use a distance of one byte.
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

// The image data's zlib stream cut into IDAT chunks of kMaxIdatBytes each,
// the last one shorter.
class IdatChunks {
public:
    // The chunk buffer is allocated once, at full capacity, and refilled for each chunk.
    explicit IdatChunks(ByteSink& out) : out_(out), chunk_("IDAT", kMaxIdatBytes) {}

    // Free and FreeSize give the unused room in the current chunk, which zlib writes into
    // directly.
    std::uint8_t* Free() { return chunk_.Data() + filled_; }
    std::size_t FreeSize() const { return kMaxIdatBytes - filled_; }

    // Counts in bytes just put at Free(), and emits the chunk when full.
    void Filled(std::size_t size) {
        filled_ += size;
        // A full chunk is emitted at once, so Close only ever sees a partial chunk or none.
        if (filled_ == kMaxIdatBytes) {
            chunk_.Emit(kMaxIdatBytes, out_);
            filled_ = 0;
        }
    }

    void Write(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            // Copies as much as fits, emitting each full chunk on the way. 70000 bytes into an
            // empty chunk emit 65535 bytes and leave 4465 pending.
            const std::size_t take = std::min(size, FreeSize());
            std::memcpy(Free(), data, take);
            Filled(take);
            data += take;
            size -= take;
        }
    }

    void Close() {
        if (filled_ > 0) {
            chunk_.Emit(filled_, out_);
        }
    }

private:
    ByteSink& out_;
    Chunk chunk_;
    std::size_t filled_ = 0;
};

// The image data through zlib itself.
class ZlibImageData {
public:
    explicit ZlibImageData(IdatChunks& chunks) : chunks_(chunks) {
        // Level 7 with zlib's default window (15 bits), memLevel 8 and default strategy.
        if (deflateInit2(&stream_, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw EngineError("the compressor could not be started");
        }
    }
    // Frees zlib's state, including when an exception from Add or Finish unwinds.
    ~ZlibImageData() { deflateEnd(&stream_); }
    ZlibImageData(const ZlibImageData&) = delete;
    ZlibImageData& operator=(const ZlibImageData&) = delete;

    void Add(const std::vector<std::uint8_t>& bytes) {
        // zlib only reads through next_in; the cast just fits its non-const field.
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        // Each call offers the room left in the current chunk; when that fills, Filled emits it
        // and the next call gets a fresh chunk.
        while (stream_.avail_in > 0) {
            Deflate(Z_NO_FLUSH);
        }
    }

    void Finish() {
        // Z_FINISH is repeated until zlib reports the end of the stream, since its trailing output
        // may need more room than one chunk has left.
        while (Deflate(Z_FINISH) != Z_STREAM_END) {
        }
        chunks_.Close();
    }

private:
    int Deflate(int flush) {
        const std::size_t room = chunks_.FreeSize();
        stream_.next_out = chunks_.Free();
        stream_.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream_, flush);
        // Z_BUF_ERROR only means no progress was possible with the room given, so it is not
        // treated as a failure.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            throw EngineError("the compression failed");
        }
        // Counting the written bytes emits the chunk when they filled it.
        chunks_.Filled(room - stream_.avail_out);
        return result;
    }

    IdatChunks& chunks_;
    z_stream stream_{};
};

// The image data through the deflater that gives zlib's bytes with its parse
// spread over several threads.
class ParallelImageData {
public:
    ParallelImageData(IdatChunks& chunks, unsigned threads)
        : chunks_(chunks), deflater_(threads, [this](const std::uint8_t* data, std::size_t size) {
              chunks_.Write(data, size);
          }) {}

    void Add(const std::vector<std::uint8_t>& bytes) { deflater_.Add(bytes.data(), bytes.size()); }

    void Finish() {
        // The deflater must finish before Close so that its last bytes land in the final chunk.
        deflater_.Finish();
        chunks_.Close();
    }

private:
    IdatChunks& chunks_;
    Level7Deflater deflater_;
};

// Rows go in from top to bottom, each led by its filter byte; Finish ends the stream and emits the
// last IDAT.
template <class ImageData> void WriteImageData(const Raster& spread, ImageData& imageData) {
    RowFilter filter(spread);
    for (int y = 0; y < spread.height; ++y) {
        imageData.Add(filter.Filter(y));
    }
    imageData.Finish();
}

} // namespace

void EncodePngInParallel(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch,
                         unsigned deflateThreads) {
    // The raster is checked before any byte reaches the sink.
    CheckEncodable(spread);
    out.Write(kPngSignature, kPngSignatureSize);
    EmitChunk("IHDR", HeaderData(spread), out);
    if (IsPaletteImage(spread)) {
        const auto palette = PaletteOf(spread);
        EmitChunk("PLTE", PaletteData(spread, palette), out);
        if (spread.traits.transparentColor) {
            const auto transparency =
                PaletteTransparencyData(spread, palette, *spread.traits.transparentColor);
            // When the palette lacks the transparent colour, no tRNS chunk is written.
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

    IdatChunks chunks(out);
    // With 0 or 1 threads, plain zlib is used.
    if (deflateThreads > 1) {
        ParallelImageData imageData(chunks, deflateThreads);
        WriteImageData(spread, imageData);
    } else {
        ZlibImageData imageData(chunks);
        WriteImageData(spread, imageData);
    }
    // IEND carries no data, so it is 12 bytes.
    EmitChunk("IEND", {}, out);
}

void EncodePng(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch) {
    EncodePngInParallel(spread, out, dotsPerInch, 1);
}

} // namespace vornalis
