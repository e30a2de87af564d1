/*
 * Opens the folder and tries an exclusive flock without waiting, retrying only after an
 * interruption. Busy is set only when another holds the lock; any other failure leaves it clear.
 */
#include "files/FolderLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vornalis {

FolderLock::FolderLock(const std::string& folderText) {
    if (folderText.empty()) {
        return;
    }
    fd_ = ::open(folderText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    int result = 0;
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    busy_ = result != 0 && errno == EWOULDBLOCK;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace vornalis
