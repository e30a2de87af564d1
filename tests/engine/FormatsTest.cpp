#include "codecs/Formats.h"
#include "Error.h"
#include "codecs/ByteSink.h"
#include "fixtures/FailingSink.h"
#include "raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vornalis {
namespace {

// The texts a user types or a file name carries are matched exactly: another
// case or a blank around them is no format.
TEST(FileFormats, OptionTextsAndExtensionsMatchExactly) {
    const std::pair<const char*, const char*> options[] = {
        {"PNG", ".png"},   {"JPG", ".jpg"},   {"BMP", ".bmp"}, {"png", nullptr}, {"JPEG", nullptr},
        {"BMP ", nullptr}, {" PNG", nullptr}, {"", nullptr},   {"GIF", nullptr},
    };
    for (const auto& [text, extension] : options) {
        const FileFormat* format = FormatByOptionText(text);
        ASSERT_EQ(format != nullptr, extension != nullptr) << '"' << text << '"';
        if (format != nullptr) {
            EXPECT_EQ(format->extension, extension) << '"' << text << '"';
            EXPECT_EQ(FormatByExtension(extension), format) << extension;
        }
    }
    for (const char* extension : {".PNG", ".jpeg", ".Bmp", "png", "", ".gif"}) {
        EXPECT_EQ(FormatByExtension(extension), nullptr) << '"' << extension << '"';
    }
}

// Each encoder's file begins with its own format's magic bytes, and with no
// other format's.
TEST(FileFormats, EveryEncodedFileIsKnownByItsMagicBytes) {
    Raster spread;
    spread.Reset(3, 2, 24);
    std::fill(spread.pixels.begin(), spread.pixels.end(), std::uint8_t{0x5A});
    for (const FileFormat& format : FileFormats()) {
        VectorSink file;
        format.encode(spread, file, {});
        EXPECT_EQ(FormatByMagic(file.bytes), &format) << format.name;
        EXPECT_TRUE(format.probe(file.bytes).has_value()) << format.name;
    }
    const std::vector<std::uint8_t> other = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_EQ(FormatByMagic(other), nullptr);
    EXPECT_EQ(FormatByMagic({}), nullptr);
}

TEST(FileFormats, ChoicesListEveryFormatInTheFormatListsOrder) {
    EXPECT_EQ(FormatChoices(&FileFormat::optionText), "PNG, JPG or BMP");
    EXPECT_EQ(FormatChoices(&FileFormat::extension), ".png, .jpg or .bmp");
    EXPECT_EQ(FormatChoices(&FileFormat::name), "PNG, JPEG or BMP");
}

// A 24-bit raster of noise, which compresses little.
Raster NoiseRaster(int width, int height) {
    Raster raster;
    raster.Reset(width, height, 24);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : raster.pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return raster;
}

TEST(FileFormats, EveryEncoderRefusesRastersItCannotWrite) {
    Raster unsupported = NoiseRaster(4, 4);
    unsupported.bitsPerPixel = 2;
    Raster twelveBits = NoiseRaster(4, 4);
    twelveBits.bitsPerPixel = 12;
    Raster shortBuffer = NoiseRaster(4, 4);
    shortBuffer.pixels.resize(3);
    for (const FileFormat& format : FileFormats()) {
        for (const Raster* raster : {&unsupported, &twelveBits, &shortBuffer}) {
            VectorSink sink;
            EXPECT_THROW(format.encode(*raster, sink, {}), EngineError) << format.name;
        }
        VectorSink sink;
        EXPECT_THROW(format.encode(Raster{}, sink, {}), EngineError) << format.name << ", an empty raster";
    }
}

// A full disk at any point of the file, in its first buffer or later, comes
// out as the sink's own error; a small file reaches the sink only at its end.
TEST(FileFormats, EveryEncoderPassesOnTheSinksError) {
    const Raster large = NoiseRaster(500, 400);
    const Raster small = NoiseRaster(8, 8);
    for (const FileFormat& format : FileFormats()) {
        for (const Raster* raster : {&large, &small}) {
            VectorSink whole;
            format.encode(*raster, whole, {});
            for (const std::size_t room :
                 {std::size_t{0}, std::size_t{40}, whole.bytes.size() / 2, whole.bytes.size() - 1}) {
                fixtures::FailingSink sink(room);
                try {
                    format.encode(*raster, sink, {});
                    ADD_FAILURE() << format.name << ": no error with room for " << room << " bytes";
                } catch (const EngineError& error) {
                    EXPECT_STREQ(error.what(), "sink is full") << format.name << ", room " << room;
                }
            }
        }
    }
}

} // namespace
} // namespace vornalis
