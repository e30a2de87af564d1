#pragma once

#include "lists/BookletPages.h"
#include "lists/PageList.h"
#include "run/RunWarning.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vornalis::batch {

// Lines that warn of traps a run falls into without any error, one line per
// trap; they never change what is joined.

// Files of the source folder that look like pages but are not read as pages
// (IMG_0001.PNG, scan.jpeg), and page names whose numbers are not padded with
// zeros, so that the page order is not numeric (page10.png before page2.png).
std::vector<std::string> SourceWarnings(const std::string& sourceFolderText,
                                        const std::vector<std::string>& pageList);

// Spread files in the destination folder, named as this run names spreads
// (the prefix, a sheet number, "a" or "b", the extension), that this run does
// not write: an earlier run of a larger booklet left them, and a viewer would
// show them as part of this one.
std::vector<std::string> DestinationWarnings(const std::string& destFolderText,
                                             const std::vector<std::string>& nameList,
                                             const std::string& prefix, const std::string& extension);

// Double-page spreads joined as single pages: each makes its spread three
// pages wide and moves every later page one place in the pairing.
std::vector<std::string> WidePageWarnings(const std::vector<std::string>& pageList,
                                          const std::vector<std::size_t>& widePages);

// Double-page spreads cut into halves that do not face each other in the open
// booklet, each with the one blank page that makes them face (and the padding
// it then needs when the booklet has none).
std::vector<std::string> FacingWarnings(const std::vector<std::string>& pageList,
                                        const std::vector<BookletPage>& booklet, PagePadding padding);

// Entries of the source folder named like pages that are no regular files
// (a FIFO, a device, a folder, a link to nothing), each by name: the run
// leaves them out, which may leave it a page short.
std::vector<std::string> SkippedEntryWarnings(const std::vector<SkippedEntry>& skipped);

// A warning the run gave, in the command line's words, its spread named from
// the name list.
std::string RunWarningText(const RunWarning& warning, const std::vector<std::string>& nameList);

} // namespace vornalis::batch
