#include "BookletFixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vornalis::fixtures {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vornalis-join-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Rgb PageColor(std::size_t page) {
    const auto k = static_cast<int>(page);
    return Rgb{static_cast<std::uint8_t>(10 + k * 30), static_cast<std::uint8_t>(200 - k * 11),
               static_cast<std::uint8_t>(k * 7)};
}

int PageWidth(std::size_t page) {
    return 4 + static_cast<int>(page % 3);
}

void WritePngPage(const fs::path& file, std::size_t page) {
    const Rgb color = PageColor(page);
    const int width = PageWidth(page);
    std::vector<std::uint8_t> rgb;
    for (int k = 0; k < width * kPageHeight; ++k) {
        rgb.insert(rgb.end(), {color.red, color.green, color.blue});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = kPageHeight;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr)) << image.message;
}

void WriteBooklet(const fs::path& folder, std::size_t pageCount) {
    for (std::size_t k = 0; k < pageCount; ++k) {
        const std::string number = std::to_string(k);
        const std::string name =
            "p" + std::string(number.size() < 2 ? 2 - number.size() : 0, '0') + number + ".png";
        WritePngPage(folder / name, k);
    }
}

RgbImage ReadPng(const fs::path& file) {
    RgbImage result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        ADD_FAILURE() << file << ": " << image.message;
        return result;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << file << ": " << image.message;
        return result;
    }
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3) {
        result.pixels.push_back(Rgb{rgb[k], rgb[k + 1], rgb[k + 2]});
    }
    return result;
}

std::vector<std::uint8_t> FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> FolderContent(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vornalis::fixtures
