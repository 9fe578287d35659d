#pragma once
// The few command-line flags that exist for tests and tools. A plain launch takes none.
#include "playtest/PlaytestBot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct CommandLine {
    std::optional<long> frames;          // run this many frames, then leave as if the window closed
    std::optional<float> fixedDt;        // use this as every frame time
    std::string inputScript;             // scripted key and button presses by frame
    std::string screenshot;              // PNG of the window after the last frame
    bool offline = false;                // start without the online service
    std::optional<std::pair<unsigned, unsigned>> window;  // open a window of this size
    bool fullscreen = false;             // open fullscreen at the desktop's size
    std::optional<uint32_t> seed;        // fixes every seed the game takes from the clock
    bool checkWaves = false;
    std::string wavesPath = "waves";     // the game's own wave file unless a FILE was named
    bool wavesPathGiven = false;
    bool listAchievements = false;
    bool listLeaderboard = false;
    // The leaderboard server's player tools: each acts and exits.
    bool printFriendCode = false;
    std::string addFriend;               // a friend code
    std::optional<std::string> name;     // the display name on the server
    std::string exportIdentity;          // a file
    std::string importIdentity;          // a file
    std::optional<int> simulate;         // play N runs headless with the playtest bot
    bool hard = false;                   // simulated runs are hard runs
    BotSkill bot = BotSkill::Default;    // who plays the simulated runs
    bool help = false;
    bool version = false;
};

// Parses the flags; on an unknown flag or a bad value it returns nullopt and fills `error`.
std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error);
const char* usageText();
