#pragma once

#include "codecs/PageHeader.h"
#include "lists/WidePages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornalis {

// What is known of a page before it is decoded.
struct PageEstimate {
    std::optional<PageHeader> header; // nothing when the header cannot be read or is not understood
    std::uint64_t fileBytes = 0;      // what decoding reads into memory
};

// Reads the header of page ListNo of the page list, the file chosen as
// AFAssign chooses it, from the file's first bytes. Never raises: a page that
// cannot be read is left to its decoding to report.
PageEstimate ProbePage(const std::vector<std::string>& pageList, std::size_t ListNo,
                       const std::string& sourceFolderText);

// The resolution page ListNo's file records in its header; nothing when it
// records none or cannot be read.
DotsPerInch PageResolution(const std::vector<std::string>& pageList, std::size_t ListNo,
                           const std::string& sourceFolderText);

// The size of every page file as its header gives it; nothing for a page whose
// header cannot be read or is not understood.
std::vector<std::optional<PageSize>> ProbePageSizes(const std::vector<std::string>& pageList,
                                                    const std::string& sourceFolderText);

} // namespace vornalis
