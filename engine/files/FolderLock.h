#pragma once

#include <string>

namespace vornalis {

// A lock (flock) on a folder itself, taken without waiting and held until the
// object goes: it tells every other run, of either front end, that the folder
// is being written. A folder that cannot be opened, or whose file system
// keeps no locks, gives no lock and is not busy either: writing into it then
// fails, or goes on, as it would have without the lock.
class FolderLock {
public:
    explicit FolderLock(const std::string& folderText);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // True when another holds the folder's lock.
    bool Busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

} // namespace vornalis
