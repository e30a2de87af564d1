// Our level-7 deflate against zlib's, which stays the reference. The input's
// first byte gives the number of chunks (1 to 8), its second how far into the
// stream the first cut lies; the rest is the stream. The parse of those
// chunks, joined and written as blocks, and the deflater on that many threads
// must both give zlib's bytes.
#include "FuzzChecks.h"
#include "codecs/png/ChunkedParse.h"
#include "codecs/png/DeflateBlocks.h"
#include "codecs/png/Level7Deflate.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ZlibLevel7(const Bytes& input) {
    z_stream stream{};
    if (deflateInit2(&stream, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        vornalis::fuzz::Fail("zlib could not be started");
    }
    Bytes output(deflateBound(&stream, input.size()) + 16);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        vornalis::fuzz::Fail("zlib did not finish");
    }
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

// The cuts: the first at the given share of the stream, the rest evenly after it.
std::vector<std::uint64_t> Cuts(std::size_t size, std::size_t chunks, std::uint8_t firstShare) {
    std::vector<std::uint64_t> cuts{0};
    const std::uint64_t first = size * firstShare / 256;
    for (std::size_t k = 1; k < chunks; ++k) {
        cuts.push_back(first + (size - first) * (k - 1) / (chunks - 1));
    }
    cuts.push_back(size);
    return cuts;
}

Bytes JoinedChunks(const Bytes& input, const std::vector<std::uint64_t>& cuts) {
    const vornalis::StreamWindow window{input.data(), 0, input.size(), true};
    vornalis::DeflateBlockWriter writer;
    vornalis::ParseInChunks(std::make_unique<vornalis::LazyParser>(window, 0), window, cuts,
                            [&](const vornalis::DeflateSymbol* symbols, std::size_t count) {
                                writer.Add(symbols, count, input.data() + writer.Position(), input.size());
                            });
    writer.Finish(input.size());
    Bytes stream{0x78, 0xDA};
    stream.insert(stream.end(), writer.output.begin(), writer.output.end());
    const auto adler = adler32_z(adler32_z(0, nullptr, 0), input.data(), input.size());
    for (const int shift : {24, 16, 8, 0}) {
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return stream;
}

Bytes Deflated(const Bytes& input, unsigned threads) {
    Bytes output;
    vornalis::Level7Deflater deflater(threads, [&](const std::uint8_t* data, std::size_t size) {
        output.insert(output.end(), data, data + size);
    });
    deflater.Add(input.data(), input.size());
    deflater.Finish();
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t chunks = 1 + data[0] % 8;
    const Bytes input(data + 2, data + size);
    const Bytes expected = ZlibLevel7(input);
    if (JoinedChunks(input, Cuts(input.size(), chunks, data[1])) != expected) {
        vornalis::fuzz::Fail("the joined parse of " + std::to_string(chunks) +
                             " chunks differs from zlib's stream");
    }
    if (Deflated(input, static_cast<unsigned>(chunks)) != expected) {
        vornalis::fuzz::Fail("the deflater on " + std::to_string(chunks) +
                             " threads differs from zlib's stream");
    }
    return 0;
}
