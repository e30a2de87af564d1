#pragma once

#include "codecs/DecodeWarning.h"
#include "codecs/PageHeader.h"
#include "codecs/Resolution.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornalis {

class ByteSink;
struct Raster;

// The formats pages are read in and spreads are written in. Each front end
// turns the user's choice into one of these at its edge, so that no unknown
// format reaches the run.
enum class SpreadFormat { png, jpg, bmp };

// Everything the program knows of one file format. Adding a format means a
// row here and its codec folder beside this file.
struct FileFormat {
    SpreadFormat format;
    std::string_view optionText;                 // as the window's format list and --format offer it
    std::string_view extension;                  // of page and spread files, compared exactly
    std::string_view name;                       // as failures show it
    std::span<const std::uint8_t> magic;         // the first bytes of every file of the format
    std::span<const std::string_view> lookalike; // other extensions its files are often given
    std::optional<PageHeader> (*probe)(std::span<const std::uint8_t> head);
    DecodeWarning (*decode)(const std::vector<std::uint8_t>& file, Raster& page);
    void (*encode)(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch);
    // encode on up to that many threads, into the same bytes; nullptr for a
    // format whose encoder takes one.
    void (*encodeOnThreads)(const Raster& spread, ByteSink& out, DotsPerInch dotsPerInch, unsigned threads);
    // The decoder writes a page only through the raster's rows and within
    // their pixels, so it can decode a page straight into its place in a
    // spread (Raster::place).
    bool decodesIntoPlace = false;
};

// Every format, in the order the window's format list offers them.
std::span<const FileFormat> FileFormats();

const FileFormat& FormatOf(SpreadFormat format);

// The format whose field equals the text exactly; nothing when none does.
const FileFormat* FormatByExtension(std::string_view extension);
const FileFormat* FormatByOptionText(std::string_view optionText);

// The format whose magic bytes the file begins with; nothing when none.
const FileFormat* FormatByMagic(std::span<const std::uint8_t> head);

// One field of every format as a reader's list: "PNG, JPG or BMP".
std::string FormatChoices(std::string_view FileFormat::*field);

} // namespace vornalis
