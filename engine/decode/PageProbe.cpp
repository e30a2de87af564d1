/*
 * Learns what can be known of page files before decoding them, from at most their first mebibyte,
 * read with the probe of the format their extension selects. ProbePage does the work and absorbs
 * every std::exception, so a bad page simply has no header. PageResolution and ProbePageSizes each
 * build on it, one page or the whole list.
 */
#include "decode/PageProbe.h"

#include "codecs/Formats.h"
#include "files/FileRead.h"
#include "lists/Paths.h"

#include <exception>
#include <span>

namespace vornalis {

namespace {

// Enough for the headers of any ordinary page file, even one with large
// metadata before its image.
constexpr std::size_t kHeadBytes = std::size_t{1} << 20;

} // namespace

PageEstimate ProbePage(const std::vector<std::string>& pageList, std::size_t ListNo,
                       const std::string& sourceFolderText) {
    PageEstimate estimate;
    // Out of range gives an empty estimate, with no header and zero file bytes.
    if (ListNo >= pageList.size()) {
        return estimate;
    }
    const FileFormat* format = FormatByExtension(ExtensionOf(pageList[ListNo]));
    if (format == nullptr) {
        return estimate;
    }
    try {
        const FileHead head = ReadFileHead(JoinFolderAndName(sourceFolderText, pageList[ListNo]), kHeadBytes);
        // Set before the probe runs, so a file whose probe throws still reports its size.
        estimate.fileBytes = head.fileSize;
        estimate.header = format->probe(head.bytes);
    } catch (const std::exception&) {
        // Decoding the page will say what is wrong with it.
    }
    return estimate;
}

DotsPerInch PageResolution(const std::vector<std::string>& pageList, std::size_t ListNo,
                           const std::string& sourceFolderText) {
    const PageEstimate estimate = ProbePage(pageList, ListNo, sourceFolderText);
    // Nothing both when the header is missing and when it records no resolution.
    return estimate.header ? estimate.header->dotsPerInch : std::nullopt;
}

std::vector<std::optional<PageSize>> ProbePageSizes(const std::vector<std::string>& pageList,
                                                    const std::string& sourceFolderText) {
    std::vector<std::optional<PageSize>> sizes;
    sizes.reserve(pageList.size());
    // One entry per list entry, in order, so entry k is page k's size, or nothing for an unknown
    // extension or an unread header.
    for (std::size_t k = 0; k < pageList.size(); ++k) {
        const PageEstimate estimate = ProbePage(pageList, k, sourceFolderText);
        if (estimate.header) {
            sizes.push_back(PageSize{estimate.header->width, estimate.header->height});
        } else {
            sizes.emplace_back();
        }
    }
    return sizes;
}

} // namespace vornalis
