/*
 * Turns a list of page files and print options into the page order of a booklet. The options
 * become a PageArrangement: blanks named by file, wide pages to split and padding. ArrangePages
 * then lays out the pages. The overload taking a source folder probes page sizes only when
 * splitting is asked for.
 */
#include "run/BookletArrange.h"

#include "Error.h"
#include "decode/PageProbe.h"
#include "lists/WidePages.h"

namespace vornalis {

std::vector<std::size_t> FindWidePageFiles(const std::vector<std::string>& pageList,
                                           const std::string& sourceFolderText) {
    return FindWidePages(ProbePageSizes(pageList, sourceFolderText));
}

std::vector<BookletPage> ArrangeBooklet(const std::vector<std::string>& pageList, Binding binding,
                                        const PrintOptions& print,
                                        const std::vector<std::size_t>& widePages) {
    PageArrangement arrangement;
    // Without splitWide, the wide pages and overlap are left out of the arrangement.
    if (print.splitWide) {
        arrangement.splitPages = widePages;
        arrangement.overlap = print.splitOverlap;
    }
    for (const std::string& name : print.blankBefore) {
        const auto page = FindPageFile(pageList, name);
        // An unknown name raises EngineError before any page is arranged.
        if (!page) {
            throw EngineError("no page file is named " + name);
        }
        arrangement.blanksBefore.push_back(*page);
    }
    arrangement.padding = print.padding;
    return ArrangePages(pageList.size(), arrangement, binding);
}

std::vector<BookletPage> ArrangeBooklet(const std::vector<std::string>& pageList,
                                        const std::string& sourceFolderText, Binding binding,
                                        const PrintOptions& print) {
    const std::vector<std::size_t> widePages =
        print.splitWide ? FindWidePageFiles(pageList, sourceFolderText) : std::vector<std::size_t>();
    return ArrangeBooklet(pageList, binding, print, widePages);
}

} // namespace vornalis
