// gallery-save FOLDER [--board]: a save folder for the gallery's screenshots. The player has met
// every creature (the whole nursery is open, with counts on each page) and unlocked the hard mode;
// with --board the local leaderboard also holds a dozen other players (four of them friends) and
// the player's own score.
#include "platform/LocalOnlineService.h"
#include "platform/SaveData.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {
struct Rival {
    const char* name;
    int32_t score;
};
// Names and scores of a lively board; the player's own score lands in the middle of it.
const Rival RIVALS[] = {
    {"Thistle", 48210}, {"moonhopper", 41775}, {"Bramble Jo", 36020}, {"quillqueen", 30540},
    {"Pip", 27115},     {"acornsmasher", 22890}, {"Juniper", 18400}, {"Sprocket", 15035},
    {"nettle_7", 11960}, {"Wren", 8720},        {"Fennel", 5310},    {"tumbleweed", 2480},
};
constexpr int32_t OWN_SCORE = 24600;
constexpr int DETAILS = 6;

// The details a run uploads: best combo, kits caught, kits missed, seconds, progress x 100, kills.
void detailsFor(int32_t score, int32_t* details)
{
    const int32_t waves = std::min(score / 2400 + 1, 21);
    const int32_t filled[DETAILS] = {25 + score / 1500, waves / 2, waves / 4, 40 + waves * 30, waves * 5, 40 + score / 60};
    std::copy(filled, filled + DETAILS, details);
}

bool writeSave(const std::string& folder)
{
    SaveData save(folder);
    save.load();
    save.unlocks = 0xFF;  // all eight pages
    save.newAlert = false;
    save.bestiaryAlert = false;
    save.endlessUnlocked = true;
    const uint32_t kills[SaveData::CREATURES] = {412, 168, 97, 75, 60, 41, 33, 3};
    const uint32_t deaths[SaveData::CREATURES] = {9, 6, 4, 7, 5, 11, 8, 2};
    std::memcpy(save.kills, kills, sizeof kills);
    std::memcpy(save.deaths, deaths, sizeof deaths);
    save.xp = 15000;
    save.changed = true;
    return save.save();
}

bool fillBoard(const std::string& folder)
{
    LocalOnlineService online(folder);
    if (!online.init())
        return false;
    UserId id = 1000;
    int friends = 0;
    for (const Rival& rival : RIVALS) {
        int32_t details[DETAILS];
        detailsFor(rival.score, details);
        if (!online.insertScore(++id, rival.name, rival.score, details, DETAILS))
            return false;
        if (++friends % 3 == 0 && !online.addFriend(id, rival.name))  // every third is a friend
            return false;
    }
    int32_t own[DETAILS];
    detailsFor(OWN_SCORE, own);
    const bool stored = online.insertScore(online.localUserId(), online.getPersonaName(), OWN_SCORE, own, DETAILS);
    online.shutdown();
    return stored;
}
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--board") != 0)) {
        std::cerr << "usage: gallery-save FOLDER [--board]\n";
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    if (!writeSave(folder)) {
        std::cerr << "gallery-save: couldn't write the save in " << folder << "\n";
        return 1;
    }
    if (argc == 3 && !fillBoard(folder)) {
        std::cerr << "gallery-save: couldn't fill the leaderboard in " << folder << "\n";
        return 1;
    }
    return 0;
}
