#include "decode/PageDecode.h"

#include "Error.h"
#include "codecs/bmp/BmpDecode.h"
#include "codecs/jpeg/JpegDecode.h"
#include "codecs/png/PngDecode.h"
#include "lists/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {

namespace {

constexpr const char* kCannotRead = "the file cannot be read";

[[noreturn]] void RaiseFileError(const char* what, int error) {
    throw EngineError(std::string(what) + ": " + std::strerror(error));
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) {
        // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) {
            RaiseFileError("the file cannot be opened", errno);
        }
    }
    ~ReadOnlyFile() { ::close(descriptor); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int descriptor = -1;
};

struct PageFormat {
    const char* extension;
    const char* name; // as failures show it
    void (*decode)(const std::vector<std::uint8_t>&, Raster&);
};

constexpr PageFormat kPageFormats[] = {
    {".png", "PNG", &DecodePng},
    {".jpg", "JPEG", &DecodeJpeg},
    {".bmp", "BMP", &DecodeBmp},
};

// The format of a page by its exact extension; nothing for a file that is no page.
const PageFormat* FindPageFormat(const std::string& extension) {
    for (const PageFormat& format : kPageFormats) {
        if (extension == format.extension) {
            return &format;
        }
    }
    return nullptr;
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    const ReadOnlyFile file(path);
    struct stat status {};
    if (::fstat(file.descriptor, &status) != 0) {
        RaiseFileError(kCannotRead, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw EngineError("it is not a regular file");
    }
    // One byte beyond the measured size, so the end shows without growing the buffer.
    std::vector<std::uint8_t> content(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            // The file has grown since it was measured; read on to its end.
            content.resize(content.size() * 2);
        }
        const ssize_t count = ::read(file.descriptor, content.data() + filled, content.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            RaiseFileError(kCannotRead, errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    content.resize(filled);
    return content;
}

FileHead ReadFileHead(const std::string& path, std::size_t maxBytes) {
    const ReadOnlyFile file(path);
    struct stat status {};
    if (::fstat(file.descriptor, &status) != 0) {
        RaiseFileError(kCannotRead, errno);
    }
    FileHead head;
    head.fileSize = static_cast<std::uint64_t>(status.st_size);
    head.bytes.resize(std::min<std::uint64_t>(maxBytes, head.fileSize));
    std::size_t filled = 0;
    while (filled < head.bytes.size()) {
        const ssize_t count = ::pread(file.descriptor, head.bytes.data() + filled, head.bytes.size() - filled,
                                      static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            RaiseFileError(kCannotRead, errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    head.bytes.resize(filled);
    return head;
}

void AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
              const std::string& sourceFolderText) {
    if (ListNo >= pageList.size()) {
        throw EngineError("page " + std::to_string(ListNo) + " is beyond the page list of " +
                          std::to_string(pageList.size()) + " pages");
    }
    const std::string& entry = pageList[ListNo];
    const PageFormat* format = FindPageFormat(ExtensionOf(entry));
    if (format == nullptr) {
        return;
    }
    try {
        format->decode(ReadWholeFile(JoinFolderAndName(sourceFolderText, entry)), Image_O);
    } catch (const std::bad_alloc&) {
        throw; // the run says what memory the spread needs
    } catch (const std::exception& error) {
        throw EngineError(entry + ": " + format->name + " page cannot be decoded: " + error.what());
    }
}

} // namespace vornalis
