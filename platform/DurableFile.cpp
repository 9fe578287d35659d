/*
 * Replaces a file's contents so that the path holds either the old complete file or the new one:
 * write a temporary beside it, flush it, rename it over the target, then flush the folder. On
 * failure, `error` gets the failing step and the system's reason, and the temporary is removed. It
 * also moves a damaged file aside to a free ".bad" name and sweeps away temporaries left by
 * earlier crashes.
 */
#include "platform/DurableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A crash can leave "NAME.tmp-XXXXXX" beside NAME; each write makes a new one, so a leftover (or
// anything else lying there) never blocks the next write.
const char* const TEMP_MARK = ".tmp-";

// For "save.dat" the pattern is "save.dat.tmp-XXXXXX" in the same folder, which keeps the later
// rename on one filesystem.
std::string tempPattern(const fs::path& target)
{
    return (target.parent_path() / (target.filename().string() + TEMP_MARK + "XXXXXX")).string();
}

bool failed(std::string& error, const char* step)
{
    // Must run straight after the failing call, before errno changes. Returning false lets it sit
    // at the end of an || chain.
    error = std::string(step) + ": " + std::strerror(errno);
    return false;
}

// Loops over partial writes and retries calls interrupted by a signal: if 4 of 10 bytes are
// written, the next call sends the other 6.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

// The rename is only durable once the folder's entry is on the disk too.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileDurably(const std::string& path, std::string_view bytes, std::string& error)
{
    const fs::path target(path);
    std::string temp = tempPattern(target);
    // mkstemp replaces the X's in `temp` in place, so `temp` then names the created file.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return failed(error, "can't create a temporary file");
    // A new file is private to the player (mkstemp's 0600); a replaced one keeps its mode.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);

    // Each step runs only if every earlier one succeeded, so the first failure's message is the
    // one kept.
    bool ok = writeAll(fd, bytes) || failed(error, "can't write");
    ok = ok && (::fsync(fd) == 0 || failed(error, "can't flush to the disk"));
    // The close runs even after a failure, so the descriptor is always released.
    const bool closed = ::close(fd) == 0;
    ok = ok && (closed || failed(error, "can't write"));
    ok = ok && (::rename(temp.c_str(), path.c_str()) == 0 || failed(error, "can't replace the file"));
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Whether the folder flush succeeds is not checked; the write still counts as done.
    syncFolder(target.parent_path());
    return true;
}

std::string setDamagedFileAside(const std::string& path)
{
    constexpr int MAX_SET_ASIDE = 99;
    std::string aside = path + ".bad";
    std::error_code error;
    // Tries ".bad", then ".bad.2" up to ".bad.99": with ".bad" and ".bad.2" taken, it picks
    // ".bad.3". symlink_status counts even a dangling link as taken.
    for (int n = 2; fs::exists(fs::symlink_status(aside, error)) && n <= MAX_SET_ASIDE; ++n)
        aside = path + ".bad." + std::to_string(n);
    // If all 99 names are taken or the rename fails, the result is empty and the file stays where
    // it was.
    if (fs::exists(fs::symlink_status(aside, error)) || std::rename(path.c_str(), aside.c_str()) != 0)
        return "";
    return aside;
}

void removeStaleTemporaries(const std::string& path)
{
    const fs::path target(path);
    const std::string prefix = target.filename().string() + TEMP_MARK;
    std::error_code error;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // The sweep stops at the first error reading the folder.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        // Only regular files named exactly the prefix plus six characters are removed, matching
        // what mkstemp creates; removal errors are ignored.
        if (name.rfind(prefix, 0) == 0 && name.size() == prefix.size() + 6 && it->is_regular_file(typeError))
            fs::remove(it->path(), typeError);
    }
}
