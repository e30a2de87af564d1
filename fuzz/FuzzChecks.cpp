/*
 * Checks shared by the fuzz targets. Any failed check prints a message and aborts, so the fuzzer
 * records the input as a crash. CheckDecodedPage requires the size to be within kMaxRasterPixels,
 * a known depth, a pixel buffer that matches exactly, channel masks for 16-bit pages and indices
 * inside the colour table. CheckSameSize and CheckSameColours compare two rasters through their
 * RGB rows.
 */
#include "FuzzChecks.h"

#include "raster/RgbRows.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vornalis::fuzz {

namespace {

bool IsKnownDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

unsigned IndexAt(const std::uint8_t* row, int bitsPerPixel, int x) {
    // Pixels are packed most significant bits first. At 4 bits and x = 3, perByte is 2 and shift
    // is 8 - 4 * 2 = 0, which selects the low nibble of byte 1. This holds only for depths of 8 or
    // less.
    const int perByte = 8 / bitsPerPixel;
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1u << bitsPerPixel) - 1);
}

void CheckIndicesWithinTable(const Raster& page) {
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            // An empty colour table fails on the first pixel.
            if (IndexAt(page.Row(y), page.bitsPerPixel, x) >= page.colorTable.size()) {
                Fail("pixel " + std::to_string(x) + "," + std::to_string(y) +
                     " indexes past the colour table of " + std::to_string(page.colorTable.size()) +
                     " entries");
            }
        }
    }
}

} // namespace

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    // Aborts rather than throwing, so no catch in the code under test can hide the failure.
    std::abort();
}

void CheckDecodedPage(const Raster& page) {
    if (page.width <= 0 || page.height <= 0 ||
        static_cast<std::uint64_t>(page.width) * static_cast<std::uint64_t>(page.height) > kMaxRasterPixels) {
        Fail("decoded size " + std::to_string(page.width) + " x " + std::to_string(page.height));
    }
    if (!IsKnownDepth(page.bitsPerPixel)) {
        Fail("decoded depth of " + std::to_string(page.bitsPerPixel) + " bits");
    }
    // Both must match exactly; a larger buffer fails too.
    if (page.stride != RowStride(page.width, page.bitsPerPixel) ||
        page.pixels.size() != page.stride * static_cast<std::size_t>(page.height)) {
        Fail("pixel buffer does not match the size");
    }
    // A zero mask would leave a channel with no bits to read.
    if (page.bitsPerPixel == 16 && (page.redMask == 0 || page.greenMask == 0 || page.blueMask == 0)) {
        Fail("16-bit page without channel masks");
    }
    // Pixels of 8 bits or fewer are palette indices.
    if (page.bitsPerPixel <= 8) {
        CheckIndicesWithinTable(page);
    }
}

void CheckSameSize(const Raster& expected, const Raster& actual, const std::string& what) {
    if (expected.width != actual.width || expected.height != actual.height) {
        Fail(what + ": " + std::to_string(actual.width) + " x " + std::to_string(actual.height) +
             " instead of " + std::to_string(expected.width) + " x " + std::to_string(expected.height));
    }
}

void CheckSameColours(const Raster& expected, const Raster& actual, const std::string& what) {
    // Checked first, so that both row buffers fit either raster.
    CheckSameSize(expected, actual, what);
    const RgbRowConverter expectedRows(expected);
    const RgbRowConverter actualRows(actual);
    std::vector<std::uint8_t> want(3 * static_cast<std::size_t>(expected.width));
    std::vector<std::uint8_t> got(want.size());
    for (int y = 0; y < expected.height; ++y) {
        // Both rasters are compared as RGB, so different depths or palettes with the same colours
        // still match.
        expectedRows.Convert(y, want.data());
        actualRows.Convert(y, got.data());
        if (want != got) {
            Fail(what + ": row " + std::to_string(y) + " differs");
        }
    }
}

} // namespace vornalis::fuzz
