#include "decode/PageDecode.h"

#include "Error.h"
#include "codecs/Formats.h"
#include "files/FileRead.h"
#include "lists/Paths.h"

#include <exception>
#include <new>

namespace vornalis {

void AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
              const std::string& sourceFolderText) {
    if (ListNo >= pageList.size()) {
        throw EngineError("page " + std::to_string(ListNo) + " is beyond the page list of " +
                          std::to_string(pageList.size()) + " pages");
    }
    const std::string& entry = pageList[ListNo];
    const FileFormat* format = FormatByExtension(ExtensionOf(entry));
    if (format == nullptr) {
        return;
    }
    try {
        format->decode(ReadWholeFile(JoinFolderAndName(sourceFolderText, entry)), Image_O);
    } catch (const std::bad_alloc&) {
        throw; // the run says what memory the spread needs
    } catch (const std::exception& error) {
        throw EngineError({ErrorSubject::Kind::page, entry},
                          std::string(format->name) + " page cannot be decoded: " + error.what());
    }
}

} // namespace vornalis
