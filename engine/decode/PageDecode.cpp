/*
 * Reads one page file whole and decodes it into a raster with the decoder its extension selects.
 * The three-argument form lends the four-argument one a buffer that lasts for the call alone. Read
 * and decoder failures become EngineError tied to the page's entry, and memory exhaustion passes
 * through unchanged.
 */
#include "decode/PageDecode.h"

#include "Error.h"
#include "codecs/Formats.h"
#include "files/FileRead.h"
#include "lists/Paths.h"

#include <exception>
#include <new>
#include <string_view>

namespace vornalis {

DecodeWarning AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
                       const std::string& sourceFolderText) {
    std::vector<std::uint8_t> pageFile;
    return AFAssign(Image_O, pageList, ListNo, sourceFolderText, pageFile);
}

DecodeWarning AFAssign(Raster& Image_O, const std::vector<std::string>& pageList, std::size_t ListNo,
                       const std::string& sourceFolderText, std::vector<std::uint8_t>& pageFile) {
    // An index past the list is an error here, where ProbePage returns an empty estimate.
    if (ListNo >= pageList.size()) {
        throw EngineError("page " + std::to_string(ListNo) + " is beyond the page list of " +
                          std::to_string(pageList.size()) + " pages");
    }
    const std::string& entry = pageList[ListNo];
    const FileFormat* format = FormatByExtension(ExtensionOf(entry));
    if (format == nullptr) {
        // Nothing is read for an unknown extension, and Image_O keeps what it held.
        return std::nullopt;
    }
    try {
        ReadWholeFileInto(JoinFolderAndName(sourceFolderText, entry), pageFile);
    } catch (const EngineError& error) {
        // A page changed while it was read may be whole when read again: it is
        // not said to be one that cannot be decoded.
        if (std::string_view(error.what()) == kFileChangedText) {
            // The changed-file message keeps its own text, without the cannot-be-decoded wording.
            throw EngineError({ErrorSubject::Kind::page, entry}, error.what());
        }
        throw EngineError({ErrorSubject::Kind::page, entry},
                          std::string(format->name) + " page cannot be decoded: " + error.what());
    }
    try {
        return format->decode(pageFile, Image_O);
    } catch (const std::bad_alloc&) {
        throw; // the run says what memory the spread needs
    } catch (const std::exception& error) {
        throw EngineError({ErrorSubject::Kind::page, entry},
                          std::string(format->name) + " page cannot be decoded: " + error.what());
    }
}

} // namespace vornalis
