#pragma once

#include "lists/Binding.h"
#include "lists/BookletPages.h"
#include "run/PrintOptions.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vornalis {

// The page files that are double-page spreads, judged from their headers.
std::vector<std::size_t> FindWidePageFiles(const std::vector<std::string>& pageList,
                                           const std::string& sourceFolderText);

// The booklet's pages as the print options arrange the page list: the wide
// pages split into their halves when splitting is asked for, a blank page
// before each page file named to have one, then the padding. Raises
// EngineError when a name given for a blank page is no page file.
std::vector<BookletPage> ArrangeBooklet(const std::vector<std::string>& pageList, Binding binding,
                                        const PrintOptions& print, const std::vector<std::size_t>& widePages);

// The same, reading the page files' headers for the wide pages only when they are to be split.
std::vector<BookletPage> ArrangeBooklet(const std::vector<std::string>& pageList,
                                        const std::string& sourceFolderText, Binding binding,
                                        const PrintOptions& print);

} // namespace vornalis
