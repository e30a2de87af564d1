/*
 * Makes a 24-bit raster of the given size with every byte 255, which is white.
 */
#include "compose/BlankPage.h"

#include <algorithm>

namespace vornalis {

void MakeBlankPage(Raster& page, int width, int height) {
    page.Reset(width, height, 24);
    std::fill(page.pixels.begin(), page.pixels.end(), std::uint8_t{255});
}

} // namespace vornalis
