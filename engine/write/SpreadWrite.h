#pragma once

#include "codecs/ByteSink.h"
#include "codecs/Formats.h"
#include "codecs/Resolution.h"
#include "raster/Raster.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vornalis {

// Removes the temporary files of spreads (hidden files named after a spread
// file, such as ".1a.png.Xy12Qz") that a killed run left in the folder and
// that no run holds any longer; every other file stays.
void RemoveAbandonedSpreadFiles(const std::string& destFolderText);

// Writes the spread as <destination folder text><separator><tmpFileName><extension>
// in the given format. The file goes to a
// temporary file in the destination folder first and is renamed over the final
// name, so an older file of that name stays whole when writing fails. Raises
// EngineError when the name is not a plain file name or the file cannot be
// written, as "<tmpFileName><extension>: <format> spread cannot be written:
// <cause>", the format by its name in the format table.
void WriteSpread(const Raster& spread, const std::string& destFolderText, const std::string& tmpFileName,
                 SpreadFormat format);

// A spread already encoded into its temporary file. Commit renames it over the
// final name; a spread never committed leaves no file behind.
class PendingSpreadFile {
public:
    virtual ~PendingSpreadFile() = default;
    // Raises EngineError, as WriteSpread does, when the file cannot be put in place.
    virtual void Commit() = 0;
};

// The first half of WriteSpread: every check and the whole encoding, up to the
// rename. A spread whose file is one of pageFiles (by identity, whatever the
// spelling) is refused: renaming over it would destroy that page. With a
// resolution given, the file records it. The encoder may take up to
// encoderThreads threads (PNG's compression does), which never changes the
// file's bytes.
std::unique_ptr<PendingSpreadFile> PrepareSpreadFile(const Raster& spread, const std::string& destFolderText,
                                                     const std::string& tmpFileName, SpreadFormat format,
                                                     const std::vector<std::string>& pageFiles,
                                                     DotsPerInch dotsPerInch = {},
                                                     unsigned encoderThreads = 1);

// Puts the bytes of a whole file into the sink.
using FileEncoder = std::function<void(ByteSink&)>;

// Writes the file that encode makes at path (a folder text, a separator and a
// file name, or a bare file name for the working folder) through a temporary
// file and a rename, as a spread is written, and never over one of pageFiles.
// Raises EngineError, "<path>: <formatName> file cannot be written: <cause>",
// when the path names no file or the file cannot be written, memory for it
// included.
void WriteFileAt(const std::string& path, const std::string& formatName, const FileEncoder& encode,
                 const std::vector<std::string>& pageFiles);

// WriteFileAt for the image as a PNG file.
void WritePngFile(const Raster& image, const std::string& path, const std::vector<std::string>& pageFiles);

} // namespace vornalis
