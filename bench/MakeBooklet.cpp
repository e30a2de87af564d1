// Makes a booklet of scan-like pages for the benchmark: paper-white with noise,
// lines of dark text-like strokes and, on every fourth page, a colour picture.
//
//   make-booklet FOLDER KIND PAGES WIDTH HEIGHT SEED
//
// KIND is rgb-png, grey-png or ppm (binary PPM, for cjpeg). Pages are named
// page01.png (or .ppm), page02, ... The same seed gives the same pages.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Page {
    int width;
    int height;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel, rows top-down
};

// Fills the half-open rectangle x0..x1-1, y0..y1-1 with one colour, clipped to the page on all
// sides, so callers may pass coordinates that run past an edge.
void Paint(Page& page, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int y = std::max(y0, 0); y < std::min(y1, page.height); ++y) {
        std::uint8_t* p = page.rgb.data() + (static_cast<std::size_t>(y) * page.width + std::max(x0, 0)) * 3;
        for (int x = std::max(x0, 0); x < std::min(x1, page.width); ++x, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

// The buffer starts all zero, and zero in all three channels later marks a pixel as unpainted
// paper. With height 1600, for example, lineHeight is 20, glyphHeight 13 and words run from 20 to
// 120 pixels wide. The draws from the generator depend on width and height, so one seed gives the
// same pages only with the same size arguments.
Page MakePage(int width, int height, int number, std::mt19937& random) {
    Page page{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const int margin = width / 10;
    const int lineHeight = height / 80;
    const int glyphHeight = lineHeight * 2 / 3;
    std::uniform_int_distribution<int> wordLength(lineHeight, lineHeight * 6);
    std::uniform_int_distribution<int> ink(15, 70);
    for (int y = margin; y + lineHeight < height - margin; y += lineHeight) {
        // About one line in nine is left blank; the draw is taken on every line.
        if (random() % 9 == 0) {
            continue; // a paragraph break
        }
        for (int x = margin; x < width - margin;) {
            const int length = wordLength(random);
            // Words of vertical strokes, like letters at small size.
            for (int stroke = x; stroke < std::min(x + length, width - margin); stroke += 6) {
                const auto level = static_cast<std::uint8_t>(ink(random));
                Paint(page, stroke, y, stroke + 3, y + glyphHeight, level, level, level);
            }
            // Words are separated by half a line height.
            x += length + lineHeight / 2;
        }
    }
    // Pages 4, 8, 12 and so on get the picture.
    if (number % 4 == 0) {
        // The band starts a third of the way down and is a quarter of the page tall.
        const int left = margin, top = height / 3, right = width - margin, bottom = height / 3 + height / 4;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; x += 4) {
                // Red follows x, green follows y and blue is (x + y) mod 256, painted in cells 4
                // pixels wide and 1 tall.
                Paint(page, x, y, x + 4, y + 1, static_cast<std::uint8_t>(x * 255 / width),
                      static_cast<std::uint8_t>(y * 255 / height), static_cast<std::uint8_t>((x + y) % 256));
            }
        }
    }
    // Paper: slightly warm white with sensor noise; ink gets noise too.
    std::uniform_int_distribution<int> noise(-12, 0);
    for (std::size_t k = 0; k < page.rgb.size(); k += 3) {
        // Ink levels are drawn from 15 to 70, so a text stroke is never taken for paper.
        const bool paper = page.rgb[k] == 0 && page.rgb[k + 1] == 0 && page.rgb[k + 2] == 0;
        // One draw per pixel is shared by its three channels, so noise darkens evenly by 0 to 12.
        const int n = noise(random);
        if (paper) {
            page.rgb[k] = static_cast<std::uint8_t>(255 + n);
            page.rgb[k + 1] = static_cast<std::uint8_t>(252 + n);
            page.rgb[k + 2] = static_cast<std::uint8_t>(246 + n);
        } else {
            for (int c = 0; c < 3; ++c) {
                // The clamp keeps dark ink from wrapping past zero: ink 15 with noise -12 becomes
                // 3.
                page.rgb[k + c] = static_cast<std::uint8_t>(std::max(0, page.rgb[k + c] + n));
            }
        }
    }
    return page;
}

bool WritePng(const std::string& file, const Page& page, bool grey) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(page.width);
    image.height = static_cast<png_uint_32>(page.height);
    image.format = PNG_FORMAT_RGB;
    if (grey) {
        // The weights 77, 150 and 29 add up to 256, so the shift by 8 gives a weighted mean; white
        // 255 stays 255.
        std::vector<std::uint8_t> levels(page.rgb.size() / 3);
        for (std::size_t k = 0; k < levels.size(); ++k) {
            levels[k] = static_cast<std::uint8_t>(
                (page.rgb[3 * k] * 77 + page.rgb[3 * k + 1] * 150 + page.rgb[3 * k + 2] * 29) >> 8);
        }
        image.format = PNG_FORMAT_GRAY;
        // A row stride of 0 lets libpng work the stride out from the width and format.
        return png_image_write_to_file(&image, file.c_str(), 0, levels.data(), 0, nullptr) != 0;
    }
    return png_image_write_to_file(&image, file.c_str(), 0, page.rgb.data(), 0, nullptr) != 0;
}

bool WritePpm(const std::string& file, const Page& page) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    // A binary PPM header followed by the raw RGB bytes, top row first.
    std::fprintf(out, "P6\n%d %d\n255\n", page.width, page.height);
    const bool written = std::fwrite(page.rgb.data(), 1, page.rgb.size(), out) == page.rgb.size();
    // The file is closed even when the write fell short, and either failure gives false.
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: make-booklet FOLDER rgb-png|grey-png|ppm PAGES WIDTH HEIGHT SEED\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string kind = argv[2];
    // atoi gives 0 for text that is not a number, which makes no pages.
    const int pages = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    // One generator runs through every page, so each page depends on the draws of the pages before
    // it.
    std::mt19937 random(static_cast<std::uint32_t>(std::strtoul(argv[6], nullptr, 10)));
    for (int number = 1; number <= pages; ++number) {
        const Page page = MakePage(width, height, number, random);
        char name[32];
        // The number is printed with two digits, page 7 as page07. Any kind other than ppm is
        // written as PNG, and any PNG kind other than grey-png is written in colour.
        std::snprintf(name, sizeof name, "/page%02d.%s", number % 100, kind == "ppm" ? "ppm" : "png");
        const std::string file = folder + name;
        const bool written = kind == "ppm" ? WritePpm(file, page) : WritePng(file, page, kind == "grey-png");
        if (!written) {
            std::fprintf(stderr, "make-booklet: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
