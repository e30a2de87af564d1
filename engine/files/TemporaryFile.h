#pragma once

#include <functional>
#include <string>

namespace vornalis {

// A hidden file beside a final one, named ".vornalis-" + final name + "." + six
// letters or digits, removed again unless it is renamed into place. It stays
// in the folder it was made in, and goes in place there, even when that
// folder is renamed meanwhile; a folder removed meanwhile keeps none of it. From its creation
// until then it holds a lock (flock) that tells a cleaner it is in use, so
// RemoveAbandonedTemporaryFiles never takes a file that a run still writes or
// still means to put in place. It is created with mode 0666 so that the umask
// and the folder's default permissions apply as they would to the final file.
class TemporaryFile {
public:
    // Raises EngineError when no file can be created.
    TemporaryFile(const std::string& folderText, const std::string& finalName);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A descriptor of its own to write the file through, for the caller to
    // close; the lock stays with this object.
    int WritingDescriptor() const;

    // Renames it over the final name. Raises EngineError when it cannot be renamed.
    void PutInPlace();

private:
    void Create();

    std::string finalName_;
    std::string name_;
    int folder_ = -1;
    int fd_ = -1;
    bool renamed_ = false;
};

// Removes the temporary files in the folder that no process holds locked: those
// a killed run left behind. Only names this class makes (with its mark) are looked at, and
// only those whose final name isFinalName accepts; a file that cannot be opened
// and locked stays. Failures are passed over: cleaning up is a courtesy.
void RemoveAbandonedTemporaryFiles(const std::string& folderText,
                                   const std::function<bool(const std::string&)>& isFinalName);

// Removes every temporary file of this process, and refuses to make new ones
// from then on: for a program about to end by a signal. Call it from an
// ordinary thread (one that waits for the signal), never from a signal handler.
void RemoveTemporaryFilesForExit();

} // namespace vornalis
