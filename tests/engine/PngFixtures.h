#pragma once

// Small PNG files built in code for tests: whole images written with libpng,
// chunk-level helpers to add, find and damage chunks, and a plain reader of
// reference images.

#include "Raster.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornalis::fixtures {

struct PngRecipe {
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    // Palette transparency entries (palette images only).
    std::vector<std::uint8_t> paletteAlpha;
    // The single transparent grey or colour (grey and RGB images only).
    std::optional<png_color_16> transparent;
    std::optional<std::uint32_t> gamma;
    // Rows as PNG stores them before filtering: packed samples, 16-bit big-endian.
    std::vector<std::vector<std::uint8_t>> rows;
};

namespace detail {

struct PngSink {
    std::vector<std::uint8_t> bytes;
};

inline void WriteToSink(png_structp png, png_bytep data, std::size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}

inline void FlushSink(png_structp) {}

inline void OnWriteError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

inline void OnWriteWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng may leave it by longjmp.
inline bool WriteGuarded(png_structp png, png_infop info, const PngRecipe& recipe, PngSink& sink,
                         png_bytepp rowPointers) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, &sink, WriteToSink, FlushSink);
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, static_cast<png_uint_32>(recipe.width), static_cast<png_uint_32>(recipe.height),
                 recipe.bitDepth, recipe.colorType,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!recipe.palette.empty()) {
        png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
    }
    if (!recipe.paletteAlpha.empty()) {
        png_set_tRNS(png, info, recipe.paletteAlpha.data(), static_cast<int>(recipe.paletteAlpha.size()),
                     nullptr);
    }
    if (recipe.transparent) {
        png_color_16 colour = *recipe.transparent;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (recipe.gamma) {
        png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(*recipe.gamma));
    }
    png_write_info(png, info);
    png_write_image(png, rowPointers);
    png_write_end(png, info);
    return true;
}

} // namespace detail

// A complete PNG file for the recipe.
inline std::vector<std::uint8_t> EncodePng(const PngRecipe& recipe) {
    if (static_cast<int>(recipe.rows.size()) != recipe.height) {
        throw std::invalid_argument("one row per image line is needed");
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, detail::OnWriteError, detail::OnWriteWarning);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rowPointers;
    for (const auto& row : recipe.rows) {
        rowPointers.push_back(const_cast<png_bytep>(row.data()));
    }
    detail::PngSink sink;
    const bool written = detail::WriteGuarded(png, info, recipe, sink, rowPointers.data());
    png_destroy_write_struct(&png, &info);
    if (!written) {
        throw std::runtime_error("test PNG could not be written");
    }
    return std::move(sink.bytes);
}

inline void PutUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// One chunk with its length and correct CRC.
inline std::vector<std::uint8_t> PngChunk(const std::string& type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> chunk;
    PutUint32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    for (const std::uint8_t byte : data) {
        chunk.push_back(byte);
    }
    const auto crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    PutUint32(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

// Offset of the first chunk of that type (its length field), or npos.
inline std::size_t FindChunk(const std::vector<std::uint8_t>& png, const std::string& type) {
    std::size_t offset = 8;
    while (offset + 8 <= png.size()) {
        const std::uint32_t length = (std::uint32_t{png[offset]} << 24) |
                                     (std::uint32_t{png[offset + 1]} << 16) |
                                     (std::uint32_t{png[offset + 2]} << 8) | png[offset + 3];
        if (std::memcmp(png.data() + offset + 4, type.data(), 4) == 0) {
            return offset;
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
    return std::string::npos;
}

// The file with `chunk` placed just before the first chunk of type `before`.
inline std::vector<std::uint8_t> InsertChunkBefore(std::vector<std::uint8_t> png, const std::string& before,
                                                   const std::vector<std::uint8_t>& chunk) {
    const std::size_t at = FindChunk(png, before);
    if (at == std::string::npos) {
        throw std::invalid_argument("no " + before + " chunk to insert before");
    }
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return png;
}

// The file with one bit flipped in the first data byte of the first chunk of
// that type (or in its CRC when it has no data), so that its CRC no longer fits.
inline std::vector<std::uint8_t> DamageChunk(std::vector<std::uint8_t> png, const std::string& type) {
    const std::size_t at = FindChunk(png, type);
    if (at == std::string::npos) {
        throw std::invalid_argument("no " + type + " chunk to damage");
    }
    png[at + 8] ^= 0x01;
    return png;
}

// The signature and an IHDR for any size, then the given chunks and IEND.
inline std::vector<std::uint8_t> PngFromChunks(std::uint32_t width, std::uint32_t height, int bitDepth,
                                               int colorType,
                                               const std::vector<std::vector<std::uint8_t>>& chunks) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutUint32(header, width);
    PutUint32(header, height);
    header.push_back(static_cast<std::uint8_t>(bitDepth));
    header.push_back(static_cast<std::uint8_t>(colorType));
    header.insert(header.end(), {0, 0, 0});
    const auto ihdr = PngChunk("IHDR", header);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    for (const auto& chunk : chunks) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    const auto iend = PngChunk("IEND", {});
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

// An IDAT holding the given raw bytes (filter bytes included), deflated.
inline std::vector<std::uint8_t> IdatChunk(const std::vector<std::uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> deflated(size);
    compress(deflated.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    deflated.resize(size);
    return PngChunk("IDAT", deflated);
}

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

namespace detail {

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

inline void ReadFromSource(png_structp png, png_bytep out, std::size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "short file");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Kept free of objects with destructors: libpng may leave it by longjmp.
inline bool ReadRgbaGuarded(png_structp png, png_infop info, PngSource& source, RgbaImage& image) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &source, ReadFromSource);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height; ++y) {
            png_read_row(
                png, reinterpret_cast<png_bytep>(&image.pixels[static_cast<std::size_t>(y) * image.width]),
                nullptr);
        }
    }
    png_read_end(png, info);
    return true;
}

} // namespace detail

// The raw samples of a PNG as 8-bit RGBA: palettes and transparency expanded,
// 16-bit samples by their high byte, no gamma or colour correction.
inline RgbaImage ReadReferenceRgba(const std::vector<std::uint8_t>& file) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, detail::OnWriteError, detail::OnWriteWarning);
    png_infop info = png_create_info_struct(png);
    detail::PngSource source{file.data(), file.size(), 0};
    RgbaImage image;
    const bool read = detail::ReadRgbaGuarded(png, info, source, image);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        throw std::runtime_error("reference PNG could not be read");
    }
    return image;
}

// One pixel of a raster of 1, 4, 8, 24 or 32 bits: indexed formats through the
// colour table, alpha 255 unless the raster holds one.
inline Rgba RasterPixel(const Raster& raster, int x, int y) {
    const std::uint8_t* row = raster.Row(y);
    auto fromTable = [&](unsigned index) {
        const ColorEntry& entry = raster.colorTable.at(index);
        return Rgba{entry.red, entry.green, entry.blue, 255};
    };
    switch (raster.bitsPerPixel) {
    case 1:
        return fromTable((row[x / 8] >> (7 - x % 8)) & 1u);
    case 4:
        return fromTable((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0Fu);
    case 8:
        return fromTable(row[x]);
    case 24:
        return Rgba{row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
    case 32:
        return Rgba{row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]};
    default:
        throw std::invalid_argument("unexpected raster format");
    }
}

} // namespace vornalis::fixtures
