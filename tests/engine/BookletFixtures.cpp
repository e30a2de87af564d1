/*
 * Test helpers that build sample inputs on disk and read back results. ScratchFolder makes a
 * unique temporary folder and removes it with everything inside on destruction. WriteBooklet
 * writes numbered 24-bit BMP pages whose color and width come from PageColor and PageWidth, so
 * tests can call the same functions to predict each page's pixels. ReadPng, FileBytes, WriteBytes
 * and FolderContent read and write the files a test inspects.
 */
#include "BookletFixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace vornalis::fixtures {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vornalis-join-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of a string; on
    // failure errno is thrown as a system_error.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Rgb PageColor(std::size_t page) {
    // Page 2 gives red 70, green 178, blue 14. Larger pages wrap through the uint8 cast, so page 9
    // has red 280 - 256 = 24.
    const auto k = static_cast<int>(page);
    return Rgb{static_cast<std::uint8_t>(10 + k * 30), static_cast<std::uint8_t>(200 - k * 11),
               static_cast<std::uint8_t>(k * 7)};
}

int PageWidth(std::size_t page) {
    // Widths cycle through 4, 5 and 6, so the pages' rows need 0, 1 and 2 bytes of padding.
    return 4 + static_cast<int>(page % 3);
}

namespace {

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int k = 0; k < size; ++k) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
}

} // namespace

void WritePage(const fs::path& file, std::size_t page) {
    const Rgb color = PageColor(page);
    const auto width = static_cast<std::uint32_t>(PageWidth(page));
    // Rows are padded to a multiple of 4: width 5 gives 15 bytes, rounded to 16.
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = stride * kPageHeight;
    std::vector<std::uint8_t> bmp{'B', 'M'};
    PutLittleEndian(bmp, 54 + pixelBytes, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 54, 4);
    // A 40-byte info header: width, positive height (bottom-up rows), one plane, 24 bits, no
    // compression, image size, two resolution fields, then zero colors used and zero important.
    for (const auto& [value, size] : {std::pair<std::uint32_t, int>{40, 4},
                                      {width, 4},
                                      {kPageHeight, 4},
                                      {1, 2},
                                      {24, 2},
                                      {0, 4},
                                      {pixelBytes, 4},
                                      {2835, 4},
                                      {2835, 4},
                                      {0, 4},
                                      {0, 4}}) {
        PutLittleEndian(bmp, value, size);
    }
    for (int y = 0; y < kPageHeight; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red.
            bmp.insert(bmp.end(), {color.blue, color.green, color.red});
        }
        bmp.resize(bmp.size() + (stride - width * 3), 0);
    }
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
}

void WriteBooklet(const fs::path& folder, std::size_t pageCount) {
    for (std::size_t k = 0; k < pageCount; ++k) {
        const std::string number = std::to_string(k);
        // Numbers below 10 get a leading zero: p00.bmp, p07.bmp, p12.bmp.
        const std::string name =
            "p" + std::string(number.size() < 2 ? 2 - number.size() : 0, '0') + number + ".bmp";
        WritePage(folder / name, k);
    }
}

RgbImage ReadPng(const fs::path& file) {
    RgbImage result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        // Records a non-fatal failure and returns an empty image, so the caller's checks on size
        // fail too.
        ADD_FAILURE() << file << ": " << image.message;
        return result;
    }
    // libpng converts any stored format to 8-bit RGB on reading.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows, matching the buffer sized by PNG_IMAGE_SIZE.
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
    // directory_iterator gives no fixed order, so names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vornalis::fixtures
