#include "decode/PageDecode.h"

#include "Error.h"
#include "codecs/bmp/BmpDecode.h"
#include "codecs/jpeg/JpegDecode.h"
#include "codecs/png/PngDecode.h"
#include "lists/Paths.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornalis {

namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& path, int error) {
    throw EngineError(std::string(what) + " " + path + ": " + std::strerror(error));
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) {
        // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) {
            RaiseFileError("cannot open", path, errno);
        }
    }
    ~ReadOnlyFile() { ::close(descriptor); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int descriptor = -1;
};

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    const ReadOnlyFile file(path);
    struct stat status {};
    if (::fstat(file.descriptor, &status) != 0) {
        RaiseFileError("cannot read", path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw EngineError("cannot read " + path + ": not a regular file");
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
            RaiseFileError("cannot read", path, errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    content.resize(filled);
    return content;
}

void AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
              const std::string& sourceFolderText) {
    if (ListNo >= pageList.size()) {
        throw EngineError("page " + std::to_string(ListNo) + " is beyond the page list of " +
                          std::to_string(pageList.size()) + " pages");
    }
    const std::string& entry = pageList[ListNo];
    const std::string extension = ExtensionOf(entry);
    using Decoder = void (*)(const std::vector<std::uint8_t>&, Raster&);
    Decoder decode = nullptr;
    if (extension == ".png") {
        decode = DecodePng;
    } else if (extension == ".jpg") {
        decode = DecodeJpeg;
    } else if (extension == ".bmp") {
        decode = DecodeBmp;
    } else {
        return;
    }
    decode(ReadWholeFile(JoinFolderAndName(sourceFolderText, entry)), Image_O);
}

} // namespace vornalis
