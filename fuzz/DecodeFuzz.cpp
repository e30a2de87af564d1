// The decoder of one format of the format table, named by VORNALIS_FUZZ_FORMAT
// at build time, takes each input as a whole page file, after the format's
// header probe has read it as the run does before any decoding. The decoder may refuse the
// file; anything else it returns must be a sound page.
#include "Error.h"
#include "FuzzChecks.h"
#include "codecs/Formats.h"
#include "raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vornalis::FileFormat& format = vornalis::FormatOf(vornalis::SpreadFormat::VORNALIS_FUZZ_FORMAT);
    const std::vector<std::uint8_t> file(data, data + size);
    static_cast<void>(format.probe(file));
    vornalis::Raster page;
    try {
        format.decode(file, page);
    } catch (const vornalis::EngineError&) {
        return 0;
    }
    vornalis::fuzz::CheckDecodedPage(page);
    return 0;
}
