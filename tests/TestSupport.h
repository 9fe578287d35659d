#pragma once
// Small helpers for every kind of test: a scratch folder of the test's own, a working-folder
// switch, waiting on a condition, reading a whole file, capturing a standard stream and running a
// body in a child process.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// A new folder in the temp area (test shards run side by side, so each has its own), removed with
// everything in it at the end of its life.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "can't make the scratch folder " + pattern);
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

// The working folder for its life: the game reads its content and save relative to it.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous;
};

// Checks `done` every few milliseconds until it holds or `seconds` have passed; whether it held.
template <class Done>
bool waitFor(Done done, double seconds = 20.0)
{
    constexpr auto POLL = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(POLL);
    }
    return true;
}

// The whole file as it is on disk; empty when it can't be read.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Captures a standard stream (std::cout, std::cerr) for its life.
class Capture {
public:
    explicit Capture(std::ostream& stream) : stream(stream), saved(stream.rdbuf(buffer.rdbuf())) {}
    ~Capture() { stream.rdbuf(saved); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::string text() const { return buffer.str(); }

private:
    std::ostream& stream;
    std::ostringstream buffer;
    std::streambuf* saved;
};

struct ChildRun {
    int status = -1;  // exit status
    std::string out, err;
};

// Runs `body` in a child process (for limits, users and crashes the test process must not take
// on) and collects its exit status and output through pipes, which no file size limit cuts.
// With `unprivileged` under root, whom file modes do not stop, the child first becomes "nobody";
// nothing comes back when it can't, nor when the child dies of a signal.
inline std::optional<ChildRun> runChild(const std::function<int()>& body, bool unprivileged = false)
{
    constexpr int CANNOT_DROP = 99;
    constexpr uid_t NOBODY = 65534;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return std::nullopt;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            _exit(CANNOT_DROP);
        const int status = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    ChildRun run;
    pollfd reads[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    for (int open = 2; open > 0 && poll(reads, 2, -1) > 0;) {
        for (int i = 0; i < 2; ++i) {
            if (reads[i].fd < 0 || reads[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(reads[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(reads[i].fd);
                reads[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return std::nullopt;
    run.status = WEXITSTATUS(status);
    if (unprivileged && run.status == CANNOT_DROP)
        return std::nullopt;
    return run;
}
