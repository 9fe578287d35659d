/*
 * Takes an exclusive, non-blocking flock on "<folder>/lock" and keeps the descriptor open for the
 * object's life, so closing it in the destructor gives the lock up. The process that wins writes
 * its id into the file, and a refused second process reads it back to name the holder.
 */
#include "platform/SaveFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

SaveFolderLock::~SaveFolderLock()
{
    if (fd >= 0)
        ::close(fd);
}

bool SaveFolderLock::take(const std::string& folder, std::string& holder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (std::filesystem::path(folder) / "lock").string();
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The holder's process id, for the message a second copy gives.
        const std::string pid = std::to_string(::getpid()) + "\n";
        // When the truncate worked but the write failed, the file is emptied again so no partial
        // id is left to read.
        if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0)
            ::ftruncate(fd, 0);
        return true;
    }
    const bool heldElsewhere = errno == EWOULDBLOCK;
    if (heldElsewhere) {
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        const std::string pid = got > 0 ? std::string(text, static_cast<size_t>(got)) : "";
        // A file holding "1234\n" names "process 1234"; an empty file or text without its newline
        // gives "another process".
        holder = pid.empty() || pid.back() != '\n' ? "another process" : "process " + pid.substr(0, pid.size() - 1);
    }
    ::close(fd);
    fd = -1;
    // Any other flock error releases the file and returns true, letting the game run as with an
    // unlockable folder.
    return !heldElsewhere;
}
