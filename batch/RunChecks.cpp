/*
 * Refuses a run before it writes anything, raising RunRefusal with the offending folder or name
 * passed through Shown. CheckDestination requires an existing folder this process may write into.
 * CheckSpreadNames tests each name from the name list, with the format's extension appended,
 * against plain-name rules and the name length limit of DEST's file system.
 */
#include "RunChecks.h"

#include "ShownNames.h"

#include "lists/Paths.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vornalis::batch {

namespace {

// The longest file name the folder's file system takes.
std::size_t NameMaxIn(const std::string& folderText) {
    const long nameMax = ::pathconf(folderText.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when the limit is unknown or the query fails, and NAME_MAX stands in then.
    return nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX;
}

} // namespace

void CheckDestination(const std::string& destFolderText) {
    if (destFolderText.empty()) {
        throw RunRefusal{"DEST is empty"};
    }
    struct stat status {};
    if (::stat(destFolderText.c_str(), &status) != 0) {
        throw RunRefusal{"DEST cannot be found: " + Shown(destFolderText) + ": " + std::strerror(errno)};
    }
    if (!S_ISDIR(status.st_mode)) {
        throw RunRefusal{"DEST is not a folder: " + Shown(destFolderText)};
    }
    // Creating files in a folder takes both write and search permission on it.
    if (::access(destFolderText.c_str(), W_OK | X_OK) != 0) {
        throw RunRefusal{"DEST cannot be written: " + Shown(destFolderText) + ": " + std::strerror(errno)};
    }
}

void CheckSpreadNames(const JoinSettings& settings) {
    const std::string extension(FormatOf(settings.format).extension);
    const std::size_t nameMax = NameMaxIn(settings.destFolderText);
    for (const std::string& name : settings.nameList) {
        if (!IsPlainFileName(name + extension)) {
            throw RunRefusal{"--prefix makes spread names that are not plain file names: " +
                             Shown(name + extension)};
        }
        if ((name + extension).size() > nameMax) {
            throw RunRefusal{"spread names are longer than DEST's file system allows (" +
                             std::to_string(nameMax) + " bytes): " + Shown(name + extension)};
        }
    }
}

} // namespace vornalis::batch
