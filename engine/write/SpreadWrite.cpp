#include "write/SpreadWrite.h"

#include "Error.h"
#include "codecs/bmp/BmpWrite.h"
#include "codecs/jpeg/JpegWrite.h"
#include "codecs/png/PngWrite.h"
#include "lists/NameList.h"
#include "lists/Paths.h"
#include "write/FileSink.h"
#include "write/TemporaryFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {

namespace {

struct SpreadFormat {
    const char* text;
    const char* extension;
    const char* name; // as failures show it
    void (*encode)(const Raster&, ByteSink&, DotsPerInch);
};

constexpr SpreadFormat kSpreadFormats[] = {
    {"PNG", ".png", "PNG", &EncodePng},
    {"JPG", ".jpg", "JPEG", &EncodeJpeg},
    {"BMP", ".bmp", "BMP", &EncodeBmp},
};

const SpreadFormat* FindSpreadFormat(const std::string& formatText) {
    for (const SpreadFormat& format : kSpreadFormats) {
        if (formatText == format.text) {
            return &format;
        }
    }
    return nullptr;
}

// Renaming a spread over one of the run's pages would destroy that page.
void RefusePageFile(const std::string& path, const std::vector<std::string>& pageFiles) {
    if (IsOneOfFiles(path, pageFiles)) {
        throw EngineError("it is one of the pages being joined");
    }
}

// Renaming over a device, a FIFO, a socket or a folder would put a plain file
// where the system or the user needs that one.
void RefuseNonRegularFile(const std::string& path) {
    if (const auto kind = NonRegularKind(path)) {
        throw EngineError("it is " + *kind + ", not a regular file");
    }
}

// Replacing a file by renaming would succeed on a read-only one, which must
// stay as it is.
void RefuseReadOnlyFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return;
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0) {
        throw EngineError("the file there is read-only");
    }
}

// Runs a step of writing a spread's file; whatever it raises comes out in the
// write stage's shape, naming the file.
template <typename Step>
auto InWriteStage(const SpreadFormat& format, const std::string& tmpFileName, Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw; // the run says what memory the spread needs
    } catch (const std::exception& error) {
        throw EngineError(tmpFileName + format.extension + ": " + format.name +
                          " spread cannot be written: " + error.what());
    }
}

// A file encoded into a temporary file beside its final name; Commit
// renames it into place.
class EncodedFile {
public:
    EncodedFile(const FileEncoder& encode, const std::string& folderText, const std::string& fileName,
                const std::vector<std::string>& pageFiles)
        : finalPath_(JoinFolderAndName(folderText, fileName)) {
        RefusePageFile(finalPath_, pageFiles);
        RefuseNonRegularFile(finalPath_);
        RefuseReadOnlyFile(finalPath_);
        temporary_ = std::make_unique<TemporaryFile>(folderText, fileName);
        FileSink sink(temporary_->WritingDescriptor());
        encode(sink);
        sink.Close();
    }

    void Commit() { temporary_->PutInPlace(); }

private:
    std::string finalPath_;
    std::unique_ptr<TemporaryFile> temporary_;
};

class EncodedSpreadFile final : public PendingSpreadFile {
public:
    EncodedSpreadFile(const Raster& spread, const SpreadFormat& format, const std::string& destFolderText,
                      const std::string& tmpFileName, const std::vector<std::string>& pageFiles,
                      DotsPerInch dotsPerInch)
        : format_(format), tmpFileName_(tmpFileName),
          file_([&](ByteSink& sink) { format.encode(spread, sink, dotsPerInch); }, destFolderText,
                tmpFileName + format.extension, pageFiles) {}

    void Commit() override {
        InWriteStage(format_, tmpFileName_, [&] { file_.Commit(); });
    }

private:
    const SpreadFormat& format_;
    std::string tmpFileName_;
    EncodedFile file_;
};

} // namespace

std::string SpreadFileExtension(const std::string& formatText) {
    const SpreadFormat* format = FindSpreadFormat(formatText);
    return format == nullptr ? std::string() : format->extension;
}

void RemoveAbandonedSpreadFiles(const std::string& destFolderText) {
    RemoveAbandonedTemporaryFiles(destFolderText, [](const std::string& finalName) {
        return std::any_of(
            std::begin(kSpreadFormats), std::end(kSpreadFormats), [&](const SpreadFormat& format) {
                const std::string_view name = finalName;
                return name.ends_with(format.extension) &&
                       SheetSideLength(name.substr(0, name.size() - std::strlen(format.extension))) > 0;
            });
    });
}

std::unique_ptr<PendingSpreadFile> PrepareSpreadFile(const Raster& spread, const std::string& destFolderText,
                                                     const std::string& tmpFileName,
                                                     const std::string& formatText,
                                                     const std::vector<std::string>& pageFiles,
                                                     DotsPerInch dotsPerInch) {
    const SpreadFormat* format = FindSpreadFormat(formatText);
    if (format == nullptr) {
        return nullptr;
    }
    return InWriteStage(*format, tmpFileName, [&] {
        if (destFolderText.empty()) {
            throw EngineError("no destination folder given");
        }
        if (!IsPlainFileName(tmpFileName)) {
            throw EngineError("it is not a plain file name");
        }
        return std::make_unique<EncodedSpreadFile>(spread, *format, destFolderText, tmpFileName, pageFiles,
                                                   dotsPerInch);
    });
}

void WriteSpread(const Raster& spread, const std::string& destFolderText, const std::string& tmpFileName,
                 const std::string& formatText) {
    if (auto file = PrepareSpreadFile(spread, destFolderText, tmpFileName, formatText, {})) {
        file->Commit();
    }
}

void WriteFileAt(const std::string& path, const std::string& formatName, const FileEncoder& encode,
                 const std::vector<std::string>& pageFiles) {
    try {
        const std::string target = FollowLinks(path);
        const std::string name = BareFileName(target);
        if (!IsPlainFileName(name)) {
            throw EngineError("it does not name a file");
        }
        const std::string folder = FolderPart(target);
        RemoveAbandonedTemporaryFiles(folder,
                                      [&name](const std::string& finalName) { return finalName == name; });
        EncodedFile(encode, folder, name, pageFiles).Commit();
    } catch (const std::bad_alloc&) {
        throw EngineError(path + ": " + formatName + " file cannot be written: there is not enough memory");
    } catch (const std::exception& error) {
        throw EngineError(path + ": " + formatName + " file cannot be written: " + error.what());
    }
}

void WritePngFile(const Raster& image, const std::string& path, const std::vector<std::string>& pageFiles) {
    WriteFileAt(
        path, "PNG", [&](ByteSink& sink) { EncodePng(image, sink); }, pageFiles);
}

} // namespace vornalis
