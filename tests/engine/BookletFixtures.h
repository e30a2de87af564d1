#pragma once

#include "Raster.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Booklet folders of small solid-colour pages, and a PNG reader to check spreads,
// shared by the join run and command-line tests.
namespace vornalis::fixtures {

// A fresh folder under the system's temporary directory, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string text() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Page k of a booklet: its own colour and a width of 4 + k % 3 pixels, 5 high.
Rgb PageColor(std::size_t page);
int PageWidth(std::size_t page);
inline constexpr int kPageHeight = 5;

// Writes page k as a 24-bit BMP file, whatever the file's name says.
void WritePage(const std::filesystem::path& file, std::size_t page);

// Writes pages p00.bmp, p01.bmp, ... in that order.
void WriteBooklet(const std::filesystem::path& folder, std::size_t pageCount);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * width + x)); }
};

// Decodes a PNG spread to 8-bit RGB through libpng; fails the test on error.
RgbImage ReadPng(const std::filesystem::path& file);

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// The names of the files in a folder, sorted.
std::vector<std::string> FolderContent(const std::filesystem::path& folder);

} // namespace vornalis::fixtures
