#include "write/SpreadWrite.h"

#include "Error.h"
#include "codecs/bmp/BmpWrite.h"
#include "codecs/jpeg/JpegWrite.h"
#include "codecs/png/PngWrite.h"
#include "lists/Paths.h"
#include "write/FileSink.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {

namespace {

struct SpreadFormat {
    const char* text;
    const char* extension;
    const char* name; // as failures show it
    void (*encode)(const Raster&, ByteSink&);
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
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return;
    }
    for (const std::string& page : pageFiles) {
        if (std::filesystem::equivalent(path, page, error)) {
            throw EngineError("it is one of the pages being joined");
        }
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

// A hidden file beside the final one, removed again unless it was renamed into
// place. It is created with mode 0666 so that the umask and the folder's
// default permissions apply as they would to the final file.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folderText, const std::string& finalName) {
        constexpr int kAttempts = 100;
        constexpr std::size_t kSuffixLength = 6;
        const std::string stem = "." + finalName.substr(0, NAME_MAX - 2 - kSuffixLength) + ".";
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
        int error = 0;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string name = stem;
            for (std::size_t i = 0; i < kSuffixLength; ++i) {
                name += kLetters[letter(random)];
            }
            path_ = JoinFolderAndName(folderText, name);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                return;
            }
            error = errno;
            if (error != EEXIST) {
                break;
            }
        }
        throw EngineError(std::string("its temporary file cannot be created: ") + std::strerror(error));
    }
    ~TemporaryFile() {
        if (!renamed_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return fd_; }

    void RenameTo(const std::string& finalPath) {
        if (std::rename(path_.c_str(), finalPath.c_str()) != 0) {
            throw EngineError(std::string("it cannot be put in place: ") + std::strerror(errno));
        }
        renamed_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool renamed_ = false;
};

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

// An image encoded into a temporary file beside its final name; Commit
// renames it into place.
class EncodedFile {
public:
    EncodedFile(const Raster& image, void (*encode)(const Raster&, ByteSink&), const std::string& folderText,
                const std::string& fileName, const std::vector<std::string>& pageFiles)
        : finalPath_(JoinFolderAndName(folderText, fileName)) {
        RefusePageFile(finalPath_, pageFiles);
        RefuseReadOnlyFile(finalPath_);
        temporary_ = std::make_unique<TemporaryFile>(folderText, fileName);
        FileSink sink(temporary_->Descriptor());
        encode(image, sink);
        sink.Close();
    }

    void Commit() { temporary_->RenameTo(finalPath_); }

private:
    std::string finalPath_;
    std::unique_ptr<TemporaryFile> temporary_;
};

class EncodedSpreadFile final : public PendingSpreadFile {
public:
    EncodedSpreadFile(const Raster& spread, const SpreadFormat& format, const std::string& destFolderText,
                      const std::string& tmpFileName, const std::vector<std::string>& pageFiles)
        : format_(format), tmpFileName_(tmpFileName),
          file_(spread, format.encode, destFolderText, tmpFileName + format.extension, pageFiles) {}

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

std::unique_ptr<PendingSpreadFile> PrepareSpreadFile(const Raster& spread, const std::string& destFolderText,
                                                     const std::string& tmpFileName,
                                                     const std::string& formatText,
                                                     const std::vector<std::string>& pageFiles) {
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
        return std::make_unique<EncodedSpreadFile>(spread, *format, destFolderText, tmpFileName, pageFiles);
    });
}

void WriteSpread(const Raster& spread, const std::string& destFolderText, const std::string& tmpFileName,
                 const std::string& formatText) {
    if (auto file = PrepareSpreadFile(spread, destFolderText, tmpFileName, formatText, {})) {
        file->Commit();
    }
}

void WritePngFile(const Raster& image, const std::string& path, const std::vector<std::string>& pageFiles) {
    try {
        const std::string name = BareFileName(path);
        if (!IsPlainFileName(name)) {
            throw EngineError("it does not name a file");
        }
        const std::string folder =
            name.size() == path.size() ? "." : path.substr(0, path.size() - name.size());
        EncodedFile(image, &EncodePng, folder, name, pageFiles).Commit();
    } catch (const std::exception& error) {
        throw EngineError(path + ": PNG file cannot be written: " + error.what());
    }
}

} // namespace vornalis
