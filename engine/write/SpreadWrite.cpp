/*
 * Writes spreads and other files by encoding into a temporary file beside the destination, then
 * renaming it into place. EncodedFile first refuses unsafe destinations, then encodes through a
 * FileSink into a TemporaryFile; only Commit renames. PrepareSpreadFile wraps this for spreads so
 * that a caller can encode now and commit later, and WriteSpread does both at once. WriteFileAt
 * does the same for arbitrary paths after resolving links and clearing that name's leftovers.
 * Errors are reshaped to name the file: InWriteStage does this for spreads, and WriteFileAt's own
 * catch does it for other files.
 */
#include "write/SpreadWrite.h"

#include "Error.h"
#include "codecs/Formats.h"
#include "files/FileSink.h"
#include "files/TemporaryFile.h"
#include "lists/NameList.h"
#include "lists/Paths.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {

namespace {

// Renaming a spread over one of the run's pages would destroy that page.
void RefusePageFile(const std::string& path, const std::vector<std::string>& pageFiles) {
    if (IsOneOfFiles(path, pageFiles)) {
        throw EngineError("it is one of the pages being joined");
    }
}

// Renaming over a device, a FIFO, a socket or a folder would put a plain file
// where the system or the user needs that one.
void RefuseNonRegularFile(const std::string& path) {
    // An empty result lets the path through; otherwise the kind it names goes into the message.
    if (const auto kind = NonRegularKind(path)) {
        throw EngineError("it is " + *kind + ", not a regular file");
    }
}

// Replacing a file by renaming would succeed on a read-only one, which must
// stay as it is.
void RefuseReadOnlyFile(const std::string& path) {
    struct stat status {};
    // When stat fails, as when nothing is at the path yet, there is no file to keep and the check
    // passes.
    if (::stat(path.c_str(), &status) != 0) {
        return;
    }
    // The file is refused either when no write bit is set for anyone, or when this process may not
    // write it even though some bit is set.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0) {
        throw EngineError("the file there is read-only");
    }
}

// Runs a step of writing a spread's file; whatever it raises comes out in the
// write stage's shape, naming the file.
template <typename Step>
auto InWriteStage(const FileFormat& format, const std::string& tmpFileName, Step step) {
    // bad_alloc passes unchanged, and so does anything that is not a std::exception. Every
    // std::exception becomes an EngineError whose subject is the spread file, tmpFileName plus the
    // extension, and whose message starts with the format's name.
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw; // the run says what memory the spread needs
    } catch (const std::exception& error) {
        throw EngineError({ErrorSubject::Kind::spread, tmpFileName + std::string(format.extension)},
                          std::string(format.name) + " spread cannot be written: " + error.what());
    }
}

// A file encoded into a temporary file beside its final name; Commit
// renames it into place.
class EncodedFile {
public:
    // The checks run before the temporary exists, so a refused destination leaves no temporary
    // behind. All encoding happens here. If encoding throws, temporary_, already built, is
    // destroyed along with the partly built object.
    EncodedFile(const FileEncoder& encode, const std::string& folderText, const std::string& fileName,
                const std::vector<std::string>& pageFiles)
        : finalPath_(JoinFolderAndName(folderText, fileName)) {
        RefusePageFile(finalPath_, pageFiles);
        RefuseNonRegularFile(finalPath_);
        RefuseReadOnlyFile(finalPath_);
        temporary_ = std::make_unique<TemporaryFile>(folderText, fileName);
        FileSink sink(temporary_->WritingDescriptor());
        encode(sink);
        // Close flushes and closes the file, so write errors surface now rather than at Commit.
        sink.Close();
    }

    void Commit() { temporary_->PutInPlace(); }

private:
    std::string finalPath_;
    std::unique_ptr<TemporaryFile> temporary_;
};

void Encode(const Raster& spread, const FileFormat& format, DotsPerInch dotsPerInch, unsigned threads,
            ByteSink& sink) {
    // The threaded encoder is used only for two or more threads and only when the format has one;
    // 0 and 1 both take the plain encoder.
    if (threads > 1 && format.encodeOnThreads != nullptr) {
        format.encodeOnThreads(spread, sink, dotsPerInch, threads);
    } else {
        format.encode(spread, sink, dotsPerInch);
    }
}

class EncodedSpreadFile final : public PendingSpreadFile {
public:
    // The lambda holds references to spread and the other arguments, but it runs only inside
    // file_'s constructor, so none of them needs to outlive construction. format_ refers to the
    // format table's row.
    EncodedSpreadFile(const Raster& spread, const FileFormat& format, const std::string& destFolderText,
                      const std::string& tmpFileName, const std::vector<std::string>& pageFiles,
                      DotsPerInch dotsPerInch, unsigned encoderThreads)
        : format_(format), tmpFileName_(tmpFileName),
          file_([&](ByteSink& sink) { Encode(spread, format, dotsPerInch, encoderThreads, sink); },
                destFolderText, tmpFileName + std::string(format.extension), pageFiles) {}

    void Commit() override {
        // Wrapped so that a failed rename reads as a failed encoding does.
        InWriteStage(format_, tmpFileName_, [&] { file_.Commit(); });
    }

private:
    const FileFormat& format_;
    std::string tmpFileName_;
    EncodedFile file_;
};

} // namespace

void RemoveAbandonedSpreadFiles(const std::string& destFolderText) {
    // A leftover counts as a spread's when its final name ends in some format's extension and
    // SheetSideLength gives a value above zero for the rest of the name.
    RemoveAbandonedTemporaryFiles(destFolderText, [](const std::string& finalName) {
        const std::span<const FileFormat> formats = FileFormats();
        return std::any_of(formats.begin(), formats.end(), [&](const FileFormat& format) {
            const std::string_view name = finalName;
            return name.ends_with(format.extension) &&
                   SheetSideLength(name.substr(0, name.size() - format.extension.size())) > 0;
        });
    });
}

std::unique_ptr<PendingSpreadFile> PrepareSpreadFile(const Raster& spread, const std::string& destFolderText,
                                                     const std::string& tmpFileName, SpreadFormat format,
                                                     const std::vector<std::string>& pageFiles,
                                                     DotsPerInch dotsPerInch, unsigned encoderThreads) {
    // Looked up before the try, so that InWriteStage can name the format even when the checks
    // below fail.
    const FileFormat& row = FormatOf(format);
    return InWriteStage(row, tmpFileName, [&] {
        // These checks sit inside InWriteStage, so their refusals get the spread wording too.
        if (destFolderText.empty()) {
            throw EngineError("no destination folder given");
        }
        if (!IsPlainFileName(tmpFileName)) {
            throw EngineError("it is not a plain file name");
        }
        return std::make_unique<EncodedSpreadFile>(spread, row, destFolderText, tmpFileName, pageFiles,
                                                   dotsPerInch, encoderThreads);
    });
}

void WriteSpread(const Raster& spread, const std::string& destFolderText, const std::string& tmpFileName,
                 SpreadFormat format) {
    // No page files, a default resolution and one thread; the temporary exists only between the
    // two calls.
    PrepareSpreadFile(spread, destFolderText, tmpFileName, format, {})->Commit();
}

void WriteFileAt(const std::string& path, const std::string& formatName, const FileEncoder& encode,
                 const std::vector<std::string>& pageFiles) {
    try {
        // The temporary and the rename both use the resolved folder and name.
        const std::string target = FollowLinks(path);
        const std::string name = BareFileName(target);
        if (!IsPlainFileName(name)) {
            throw EngineError("it does not name a file");
        }
        const std::string folder = FolderPart(target);
        // Only leftovers of this exact final name are removed.
        RemoveAbandonedTemporaryFiles(folder,
                                      [&name](const std::string& finalName) { return finalName == name; });
        EncodedFile(encode, folder, name, pageFiles).Commit();
    } catch (const std::bad_alloc&) {
        throw EngineError({ErrorSubject::Kind::file, path},
                          formatName + " file cannot be written: there is not enough memory");
    } catch (const std::exception& error) {
        throw EngineError({ErrorSubject::Kind::file, path},
                          formatName + " file cannot be written: " + error.what());
    }
}

void WritePngFile(const Raster& image, const std::string& path, const std::vector<std::string>& pageFiles) {
    const FileFormat& png = FormatOf(SpreadFormat::png);
    // The default DotsPerInch is passed, as WriteSpread passes it.
    WriteFileAt(
        path, std::string(png.name), [&](ByteSink& sink) { png.encode(image, sink, {}); }, pageFiles);
}

} // namespace vornalis
