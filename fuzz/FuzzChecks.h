#pragma once

#include "raster/Raster.h"

#include <string>

// What the fuzz targets hold every result to. A check that fails is a finding:
// it says what broke and aborts, and libFuzzer keeps the input.
namespace vornalis::fuzz {

[[noreturn]] void Fail(const std::string& what);

// A decoded page has a positive size within the bound, a pixel format of 1, 4,
// 8, 16, 24 or 32 bits, a buffer of exactly its rows, channel masks when it has
// 16 bits, and no palette index past its colour table.
void CheckDecodedPage(const Raster& page);

// Both rasters have the same size and show the same colour at every pixel.
void CheckSameColours(const Raster& expected, const Raster& actual, const std::string& what);

void CheckSameSize(const Raster& expected, const Raster& actual, const std::string& what);

} // namespace vornalis::fuzz
