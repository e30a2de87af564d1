#include "codecs/Formats.h"
#include "codecs/ByteSink.h"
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

} // namespace
} // namespace vornalis
