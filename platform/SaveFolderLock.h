#pragma once
// One running game per save folder: two copies would overwrite each other's progress. The lock
// is the kernel's (flock on "<folder>/lock"), so it dies with its process and is never stale.
#include <string>

class SaveFolderLock {
public:
    SaveFolderLock() = default;
    ~SaveFolderLock();
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;

    // Makes the folder when missing and takes its lock. False only when another process holds it;
    // `holder` then says which when it can. A folder that can't be locked at all (read-only,
    // unmakeable) lets the game run: saving there fails and says so by itself.
    bool take(const std::string& folder, std::string& holder);

private:
    int fd = -1;
};
