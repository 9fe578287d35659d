/*
 * Starts one development leaderboard on the first Quillboard test and gives tests HTTP and SQL
 * access to it. DevLeaderboard keeps the server's URL and connection string in static fields, and
 * the helpers use those by default. Quillboard::SetUp starts the leaderboard if needed and then
 * empties every table, so tests share one server but each begins from an empty board. ExtraServer
 * forks another server on the same database, and request, registerPlayer and upload accept its URL
 * to aim calls there.
 */
#pragma once
// A throwaway leaderboard for the server's tests: one cluster and server from
// scripts/leaderboard-dev for the whole test program (no rate limits), more servers with other
// settings on the same database when a test needs them, and a small HTTP client.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillboard_test {

using nlohmann::json;

// body is a discarded value when the reply was not JSON; retryAfter is empty when the server sent
// no Retry-After header.
struct Reply {
    int status = 0; // 0: no answer at all
    json body;
    std::string retryAfter;
};

// The pair scripts/leaderboard-dev starts, on the first test that needs it; stopped (and its
// cluster removed) at the end of the program.
class DevLeaderboard : public ::testing::Environment {
public:
    static inline std::string url, conninfo;

    // started is set before launch, so a failed launch is not retried and later tests each fail on
    // the empty url instead. googletest owns the environment and calls TearDown at the end of the
    // program.
    static void start()
    {
        static DevLeaderboard* started = nullptr;
        if (started)
            return;
        started = new DevLeaderboard;
        ::testing::AddGlobalTestEnvironment(started);
        started->launch();
    }

    // An ASSERT failing here returns from launch only, not from the test that called start.
    void launch()
    {
        char pattern[] = "/tmp/quillboard-tests.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        state_ = std::string(pattern) + "/dev";
        const std::string command = "QUILLBOARD_DEV_DIR='" + state_ + "' QUILLBOARD_BIN='" + QB_QUILLBOARD +
                                    "' QUILLBOARD_ARGS='--limit-address 0 --limit-token 0 --limit-register 0' '" +
                                    QB_SOURCE_DIR + "/scripts/leaderboard-dev' start";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        char line[512];
        // Each line read replaces url, so the script's last line of output is taken as the
        // server's address.
        while (std::fgets(line, sizeof line, out))
            url = line;
        ASSERT_EQ(pclose(out), 0) << "scripts/leaderboard-dev start failed";
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r'))
            url.pop_back();
        std::FILE* info = std::fopen((state_ + "/conninfo").c_str(), "r");
        ASSERT_NE(info, nullptr);
        ASSERT_NE(std::fgets(line, sizeof line, info), nullptr);
        std::fclose(info);
        conninfo = line;
        // Drops the line's final character, its newline.
        conninfo.pop_back();
    }

    void TearDown() override
    {
        if (state_.empty())
            return;
        const std::string command = "QUILLBOARD_DEV_DIR='" + state_ + "' '" + std::string(QB_SOURCE_DIR) +
                                    "/scripts/leaderboard-dev' stop";
        EXPECT_EQ(std::system(command.c_str()), 0);
        // Removes the mkdtemp folder, which is the parent of the state folder.
        std::filesystem::remove_all(std::filesystem::path(state_).parent_path());
    }

private:
    std::string state_;
};

// Another quillboard on the same database, with its own options; stopped when it goes.
class ExtraServer {
public:
    explicit ExtraServer(std::vector<std::string> options)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        // If execv fails, the child exits with 127. The parent then reads end of output and url
        // stays empty, as it also does when pipe fails.
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            std::vector<std::string> args = {QB_QUILLBOARD, "--database", DevLeaderboard::conninfo, "--port", "0"};
            args.insert(args.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Closing the parent's write end lets fgets see end of file once the child's output
        // closes.
        close(pipeEnds[1]);
        FILE* out = fdopen(pipeEnds[0], "r");
        char line[512];
        const std::string marker = "quillboard: listening on ";
        while (out && std::fgets(line, sizeof line, out)) {
            const std::string text = line;
            // Matches only a line that starts with the marker; the rest of that line, less its
            // final newline, is the URL.
            if (text.rfind(marker, 0) == 0) {
                url = text.substr(marker.size(), text.size() - marker.size() - 1);
                break;
            }
        }
        // The read end stays open while the server runs, so the server's later writes to stdout
        // still have a reader.
        output_ = out;
    }
    ~ExtraServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_)
            std::fclose(output_);
    }
    ExtraServer(const ExtraServer&) = delete;
    ExtraServer& operator=(const ExtraServer&) = delete;

    std::string url;
    // Stops (SIGSTOP), resumes or kills the server, as a machine or network failing would.
    void signal(int number) const
    {
        if (pid_ > 0)
            kill(pid_, number);
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

inline Reply request(const std::string& method, const std::string& path, const std::string& body = "",
                     const std::string& token = "", httplib::Headers headers = {},
                     const std::string& url = DevLeaderboard::url)
{
    httplib::Client client(url);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    // Any method other than GET, POST or PUT is sent as DELETE. headers is a copy, so the bearer
    // header never reaches the caller's set.
    httplib::Result result = method == "GET"    ? client.Get(path.c_str(), headers)
                             : method == "POST" ? client.Post(path.c_str(), headers, body, "application/json")
                             : method == "PUT"  ? client.Put(path.c_str(), headers, body, "application/json")
                                                : client.Delete(path.c_str(), headers);
    Reply reply;
    // No answer at all, such as a refused connection or a timeout, leaves status 0.
    if (!result)
        return reply;
    reply.status = result->status;
    // Parsed without exceptions, so an empty or non-JSON body becomes a discarded value.
    reply.body = json::parse(result->body, nullptr, false);
    reply.retryAfter = result->get_header_value("Retry-After");
    return reply;
}

struct Registered {
    int64_t id = 0;
    std::string token, code, name;
};

// An empty name sends an empty body, and the server picks the name. On any status but 201 the
// default Registered comes back, with an empty token.
inline Registered registerPlayer(const std::string& name = "", const std::string& url = DevLeaderboard::url)
{
    const Reply reply = request("POST", "/v1/players", name.empty() ? "" : json{{"name", name}}.dump(), "", {}, url);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    if (reply.status != 201)
        return {};
    return {reply.body["id"].get<int64_t>(), reply.body["token"], reply.body["friend_code"], reply.body["name"]};
}

inline Reply upload(const std::string& token, int32_t score, std::vector<int32_t> details = {5, 1, 0, 300, 40, 60})
{
    return request("POST", "/v1/boards/Endless/scores", json{{"score", score}, {"details", details}}.dump(), token);
}

// Empties every table (not the schema): each test starts from an empty board.
inline void emptyBoard()
{
    pqxx::connection connection(DevLeaderboard::conninfo);
    pqxx::work tx(connection);
    // RESTART IDENTITY resets the tables' id sequences, so ids start at 1 again in each test.
    tx.exec("TRUNCATE players, scores, score_counts, score_bands, friends, achievements RESTART IDENTITY CASCADE");
    tx.commit();
}

class Quillboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevLeaderboard::start();
        ASSERT_FALSE(DevLeaderboard::url.empty()) << "the development leaderboard did not start";
        emptyBoard();
    }
};

} // namespace quillboard_test
