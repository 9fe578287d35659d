// The rooms' rules: each folder of game code includes only the rooms that docs/architecture.md
// lets it include, and the page's table names every room there is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The repository root comes from the `QB_SOURCE_DIR` macro given at build time, so the test reads
// the real source tree.
const fs::path SOURCE(QB_SOURCE_DIR);
// Folders of the repository that hold code but are not rooms of the game library.
const std::set<std::string> NOT_ROOMS = {"tests", "bench", "tools"};

// room -> the rooms it may include, from the table between the page's markers.
std::map<std::string, std::set<std::string>> roomRules(std::string& error)
{
    // A missing page reads as empty text, which then fails the marker check below instead of
    // crashing.
    std::ifstream page(SOURCE / "docs" / "architecture.md");
    std::stringstream text;
    text << page.rdbuf();
    const std::string all = text.str();
    // Both markers must be present, with the closing one after the opening one. Only the text
    // between them is parsed.
    const size_t begin = all.find("<!-- rooms -->"), end = all.find("<!-- /rooms -->");
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        error = "docs/architecture.md has no table between <!-- rooms --> and <!-- /rooms -->";
        return {};
    }
    std::map<std::string, std::set<std::string>> rules;
    std::istringstream rows(all.substr(begin, end - begin));
    // A folder is written as lowercase letters in backticks followed by a slash, such as ``
    // `world/` ``.
    const std::regex folder("`([a-z]+)/`");
    std::string row;
    while (std::getline(rows, row)) {
        if (row.rfind("| `", 0) != 0)
            continue;  // the header, the separator, the markers
        // Searching from `size() - 2` skips a closing bar at the end of the row, so the match is
        // the bar that opens the last column. Only folders in that column count as allowed. For
        // example, in `` | `world/` | ... | `assets/`, `platform/` | `` the room is `world` and it
        // may include `assets` and `platform`.
        const size_t lastBar = row.rfind('|', row.size() - 2);
        std::smatch room;
        // The first backticked folder in the row is the room itself.
        std::regex_search(row, room, folder);
        // `operator[]` creates the row's entry even when its last column names no folder, so such
        // a room is still known but may include nothing outside itself.
        std::set<std::string>& allowed = rules[room[1]];
        const std::string mayInclude = row.substr(lastBar);
        for (std::sregex_iterator it(mayInclude.begin(), mayInclude.end(), folder), done; it != done; ++it)
            allowed.insert((*it)[1]);
    }
    return rules;
}

// Lists the top-level folders that hold code. It skips `NOT_ROOMS`, names starting with `build`,
// and hidden folders.
std::vector<std::string> codeFolders()
{
    std::vector<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || NOT_ROOMS.count(name) || name.rfind("build", 0) == 0 || name[0] == '.')
            continue;
        // Only files directly inside a folder are looked at. A single `.cpp` or `.h` file is
        // enough to count the folder.
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
            const std::string extension = file.path().extension().string();
            if (extension == ".cpp" || extension == ".h") {
                folders.push_back(name);
                break;
            }
        }
    }
    return folders;
}
} // namespace

TEST(Rooms, EveryIncludeStaysWithinWhatTheArchitecturePageAllows)
{
    std::string error;
    const auto rules = roomRules(error);
    ASSERT_EQ(error, "");
    // The lower bound catches a table whose rows were all skipped, which would otherwise pass with
    // nothing checked.
    ASSERT_GE(rules.size(), 8u) << "the table's rows were not read";

    for (const std::string& folder : codeFolders())
        EXPECT_TRUE(rules.count(folder)) << folder << "/ holds code but has no row in docs/architecture.md";

    // The regex only matches quoted includes whose path starts with a lowercase folder.
    // Angle-bracket includes and paths without a folder are not checked.
    const std::regex include("^\\s*#\\s*include\\s*\"([a-z]+)/[^\"]+\"");
    std::vector<std::string> broken;
    for (const auto& [room, allowed] : rules) {
        ASSERT_TRUE(fs::is_directory(SOURCE / room)) << "docs/architecture.md names " << room << "/, which is not there";
        // `directory_iterator` does not recurse, so only files directly in the room's folder are
        // scanned.
        for (const fs::directory_entry& file : fs::directory_iterator(SOURCE / room)) {
            std::ifstream in(file.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, include))
                    continue;
                const std::string to = match[1];
                // Including files from the same room, or from folders that have no row in the
                // table, is never flagged.
                if (to != room && rules.count(to) && !allowed.count(to))
                    broken.push_back(room + "/" + file.path().filename().string() + ":" + std::to_string(number) +
                                     " includes " + to + "/");
            }
        }
    }
    // Every offending line is collected first, so one failure lists all of them as
    // `room/file:line`.
    EXPECT_EQ(broken, std::vector<std::string>{}) << "the rooms' rules are in docs/architecture.md";
}
