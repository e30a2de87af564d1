// One decoder, named by VORNALIS_FUZZ_DECODER at build time, takes each input
// as a whole page file, after the format's header probe (VORNALIS_FUZZ_PROBE)
// has read it as the run does before any decoding. The decoder may refuse the
// file; anything else it returns must be a sound page.
#include "Error.h"
#include "FuzzChecks.h"
#include "codecs/bmp/BmpDecode.h"
#include "codecs/bmp/BmpProbe.h"
#include "codecs/jpeg/JpegDecode.h"
#include "codecs/jpeg/JpegProbe.h"
#include "codecs/png/PngDecode.h"
#include "codecs/png/PngProbe.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    static_cast<void>(vornalis::VORNALIS_FUZZ_PROBE(file));
    vornalis::Raster page;
    try {
        vornalis::VORNALIS_FUZZ_DECODER(file, page);
    } catch (const vornalis::EngineError&) {
        return 0;
    }
    vornalis::fuzz::CheckDecodedPage(page);
    return 0;
}
