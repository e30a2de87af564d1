#include "codecs/png/Level7Deflate.h"
#include "codecs/jpeg/JpegDecode.h"
#include "codecs/png/ChunkedParse.h"
#include "codecs/png/PngWrite.h"
#include "raster/Raster.h"

#include "fixtures/Corpus.h"
#include "fixtures/Files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vornalis {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What zlib makes of the bytes at level 7, given them all at once.
Bytes ZlibLevel7(const Bytes& input) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes output(deflateBound(&stream, input.size()) + 16);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

// What the deflater makes of the bytes on that many threads, given them in
// pieces of pieceSize.
Bytes OurLevel7(const Bytes& input, unsigned threads, std::size_t pieceSize = 100'000) {
    Bytes output;
    Level7Deflater deflater(threads, [&](const std::uint8_t* data, std::size_t size) {
        output.insert(output.end(), data, data + size);
    });
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        deflater.Add(input.data() + at, std::min(pieceSize, input.size() - at));
    }
    deflater.Finish();
    return output;
}

// The position of the first byte where the two differ, for the failure message.
std::string FirstDifference(const Bytes& expected, const Bytes& actual) {
    const auto [a, b] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           ", first difference at " + std::to_string(a - expected.begin());
}

// Rows as PNG's Sub filter leaves them (a filter byte, then each byte less the
// one three to its left) of an RGB image whose pixels `pixel` gives.
Bytes SubFilteredRows(int width, int height, const std::function<std::uint8_t(int x, int y, int c)>& pixel) {
    Bytes rows;
    rows.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        rows.push_back(1);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int left = x > 0 ? pixel(x - 1, y, c) : 0;
                rows.push_back(static_cast<std::uint8_t>(pixel(x, y, c) - left));
            }
        }
    }
    return rows;
}

// Smooth shading with grain, as a scanned photograph has.
Bytes PhotoLike(int width, int height) {
    std::vector<std::uint8_t> grain(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 random(7);
    for (auto& g : grain) {
        g = static_cast<std::uint8_t>(random() % 9);
    }
    return SubFilteredRows(width, height, [&](int x, int y, int c) {
        const double shade = 96 + 60 * std::sin(x / 97.0 + c) * std::cos(y / 131.0);
        return static_cast<std::uint8_t>(shade + grain[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
    });
}

// A white page with lines of dark strokes, as a page of text or manga has.
Bytes FlatPage(int width, int height) {
    return SubFilteredRows(width, height, [](int x, int y, int) {
        const bool inLine = y % 40 > 8 && y % 40 < 30 && x % 300 > 20;
        const bool stroke = inLine && ((x * 7 + y * 3) % 23 < 4 || (x / 5 + y / 3) % 11 == 0);
        return static_cast<std::uint8_t>(stroke ? 12 : 255);
    });
}

Bytes WhitePage(int width, int height) {
    return SubFilteredRows(width, height, [](int, int, int) { return std::uint8_t{255}; });
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    std::mt19937 random(seed);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// Bytes of a small alphabet in words, as text is.
Bytes TextLike(std::size_t size) {
    static const std::string kWords[] = {"spread ", "page ", "sheet ", "fold ", "gutter ", "binding\n"};
    Bytes bytes;
    std::mt19937 random(3);
    while (bytes.size() < size) {
        const std::string& word = kWords[random() % 6];
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    bytes.resize(size);
    return bytes;
}

struct StreamCase {
    std::string name;
    Bytes input;
};

// Streams of a few megabytes: several batches of chunks on one and two threads,
// one batch of many chunks on more.
std::vector<StreamCase> StreamCases() {
    return {
        {"photo", PhotoLike(1100, 700)},
        {"flat page", FlatPage(1200, 650)},
        {"white page", WhitePage(1500, 500)},
        {"one repeated byte", Bytes(2'300'000, 0xA5)},
        {"random data", RandomBytes(2'200'000, 1)},
        {"text", TextLike(2'400'000)},
    };
}

TEST(Level7Deflate, GivesZlibsBytesOnAnyNumberOfThreads) {
    for (const StreamCase& c : StreamCases()) {
        const Bytes expected = ZlibLevel7(c.input);
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
            const Bytes actual = OurLevel7(c.input, threads);
            EXPECT_TRUE(actual == expected)
                << c.name << " on " << threads << " threads: " << FirstDifference(expected, actual);
        }
    }
}

// Batches of many chunks one after another, and bytes that come a few or
// one at a time.
TEST(Level7Deflate, GivesZlibsBytesWhateverPiecesTheStreamComesIn) {
    const Bytes large = PhotoLike(2000, 1500);
    const Bytes small = PhotoLike(300, 300);
    const struct {
        const Bytes& input;
        unsigned threads;
        std::size_t pieceSize;
    } cases[] = {{large, 8, 6001}, {large, 8, large.size()}, {small, 3, 1}};
    for (const auto& c : cases) {
        const Bytes expected = ZlibLevel7(c.input);
        const Bytes actual = OurLevel7(c.input, c.threads, c.pieceSize);
        EXPECT_TRUE(actual == expected) << c.input.size() << " bytes in pieces of " << c.pieceSize << ": "
                                        << FirstDifference(expected, actual);
    }
}

TEST(Level7Deflate, GivesZlibsBytesForTinyStreams) {
    const Bytes pattern = TextLike(300);
    for (std::size_t size = 0; size <= 300; ++size) {
        const Bytes input(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(size));
        const Bytes expected = ZlibLevel7(input);
        for (const unsigned threads : {1u, 8u}) {
            EXPECT_TRUE(OurLevel7(input, threads) == expected)
                << size << " bytes on " << threads << " threads";
        }
    }
}

// Incompressible blocks are stored only while zlib's 64 KiB window still holds
// their bytes: lengths about where it slides, and about a block's end.
TEST(Level7Deflate, StoresIncompressibleBlocksAsZlibDoes) {
    for (const std::size_t size :
         {16'383u, 16'384u, 32'767u, 32'768u, 65'273u, 65'274u, 65'275u, 65'276u, 65'535u, 65'536u, 65'537u,
          98'042u, 98'043u, 98'304u, 131'072u, 200'000u}) {
        const Bytes input = RandomBytes(size, static_cast<unsigned>(size));
        const Bytes expected = ZlibLevel7(input);
        for (const unsigned threads : {1u, 2u}) {
            const Bytes actual = OurLevel7(input, threads);
            EXPECT_TRUE(actual == expected) << size << " random bytes on " << threads
                                            << " threads: " << FirstDifference(expected, actual);
        }
    }
}

// The symbols of the stream's parse in chunks from each cut on, joined.
std::vector<DeflateSymbol> ParseCut(const Bytes& input, const std::vector<std::uint64_t>& cuts) {
    const StreamWindow window{input.data(), 0, input.size(), true};
    std::vector<DeflateSymbol> symbols;
    ParseInChunks(std::make_unique<LazyParser>(window, 0), window, cuts,
                  [&](const DeflateSymbol* from, std::size_t count) {
                      symbols.insert(symbols.end(), from, from + count);
                  });
    return symbols;
}

// A chunk may start anywhere: at a match's end, inside one, where the parses
// meet soon, late or never (one repeated byte), and the joined parse is the
// parse of the whole stream.
TEST(Level7Deflate, ChunksStartingAnywhereJoinIntoTheWholeParse) {
    const std::vector<StreamCase> cases = {
        {"photo", PhotoLike(120, 5)},          {"flat page", FlatPage(600, 1)},
        {"white page", WhitePage(300, 2)},     {"one repeated byte", Bytes(1800, 7)},
        {"random data", RandomBytes(1800, 2)},
    };
    for (const StreamCase& c : cases) {
        const std::uint64_t size = c.input.size();
        const std::vector<DeflateSymbol> whole = ParseCut(c.input, {0, size});
        for (std::uint64_t start = 1; start < size; ++start) {
            ASSERT_TRUE(ParseCut(c.input, {0, start, size}) == whole)
                << c.name << ", two chunks from " << start;
        }
        for (std::uint64_t start = 1; start + 2 < size; start += 7) {
            const std::uint64_t second = start + (size - start) / 3;
            ASSERT_TRUE(ParseCut(c.input, {0, start, second, size}) == whole)
                << c.name << ", three chunks from " << start << " and " << second;
        }
        for (std::uint64_t step = 1; step * 7 < size; step += 13) {
            std::vector<std::uint64_t> cuts;
            for (std::uint64_t k = 0; k < 8; ++k) {
                cuts.push_back(k * step);
            }
            cuts.push_back(size);
            ASSERT_TRUE(ParseCut(c.input, cuts) == whole) << c.name << ", eight chunks " << step << " apart";
        }
    }
}

// The spread's PNG file is the same whatever the threads its compression takes.
TEST(Level7Deflate, PngOfAPhotographIsTheSameOnAnyNumberOfThreads) {
    SKIP_WITHOUT_CORPUS("jpeg-decoder/reftest/images/mjpeg.jpg");
    Raster photo;
    DecodeJpeg(fixtures::FileBytes(fixtures::CorpusPath("jpeg-decoder/reftest/images/mjpeg.jpg")), photo);
    VectorSink expected;
    EncodePng(photo, expected);
    for (const unsigned threads : {2u, 3u, 8u}) {
        VectorSink actual;
        EncodePngInParallel(photo, actual, {}, threads);
        EXPECT_TRUE(actual.bytes == expected.bytes) << threads << " threads";
    }
}

} // namespace
} // namespace vornalis
