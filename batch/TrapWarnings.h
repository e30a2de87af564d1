#pragma once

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

} // namespace vornalis::batch
