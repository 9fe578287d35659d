/*
 * Filters player names down to ASCII letters, digits and spaces, capped in length, and holds the
 * single list of achievement ids that the game and the server both accept.
 */
#include "platform/OnlineRules.h"

namespace {

bool isAsciiAlnumOrSpace(unsigned char c)
{
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string cleanPlayerName(const std::string& name)
{
    std::string clean;
    for (char c : name) {
        // The cap is checked before a character is kept, so dropped bytes never count toward it;
        // the result has at most PLAYER_NAME_MAX characters.
        if (clean.size() >= PLAYER_NAME_MAX)
            break;
        if (isAsciiAlnumOrSpace(static_cast<unsigned char>(c)))
            clean += c;
    }
    return clean;
}

const std::vector<std::string>& gameAchievementIds()
{
    static const std::vector<std::string> ids = {"BEAT_FRIEND",    "BEAT_QUORLE",    "UNLOCKED_ENDLESS",
                                                 "STORY_COMPLETE", "HARD_COMPLETE", "BESTIARY_COMPLETE",
                                                 "ULTRA_COMBO"};
    return ids;
}
