/*
 * Keeps one run's counters, posts the run to the endless leaderboard and fills three ten-row views
 * from the service's answers. Each request goes out through a CallResult member whose callback
 * comes back later. findBoard stores the board and asks for the views; submitRun uploads at most
 * once per run; onUploaded records the rank and asks for the views again. Each of these first asks
 * service(), so a null or stopped service makes them do nothing, and resetRun clears the per-run
 * fields between runs.
 */
#include "platform/GameStats.h"

#include "platform/OnlineRules.h"
#include "platform/OnlineService.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Offsets -4 to 5 around the player give ten rows, the size of each view (MAX_ROWS).
constexpr int AROUND_START = -4;
constexpr int AROUND_END = 5;
constexpr int GLOBAL_START = 0;
constexpr int GLOBAL_END = 10;
constexpr float PROGRESS_SCALE = 100.0f;

// Indexed by view number, so the order must stay VIEW_FRIENDS, VIEW_AROUND, VIEW_GLOBAL.
const char* const DOWNLOAD_ERRORS[GameStats::VIEW_COUNT] = {
    "ERROR: IOFailure when requesting the friends leaderboards.\n",
    "ERROR: IOFailure when requesting the globalaroundfriends leaderboards.\n",
    "ERROR: IOFailure when requesting the global(top 10) leaderboards.\n",
};

// Float to detail without the undefined behaviour of converting NaN or out-of-range values.
int32_t truncatedDetail(float value)
{
    if (std::isnan(value))
        return 0;
    // The float nearest INT32_MAX rounds up to 2^31, so >= catches it before the cast. E.g. 1e10
    // gives INT32_MAX, -3.7 gives -3 and NaN gives 0.
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<float>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t clampedDetail(uint32_t value)
{
    // The counters are unsigned, so e.g. 3000000000 becomes INT32_MAX instead of turning negative.
    return value > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                              : static_cast<int32_t>(value);
}

} // namespace

GameStats::GameStats(OnlineService* online) : online_(online) {}

OnlineService* GameStats::service() const
{
    return (online_ && online_->isRunning()) ? online_ : nullptr;
}

const LeaderboardRow* GameStats::rows(int view) const
{
    // Shares the lookup with mutableRows; a view number outside 0..2 gives null.
    return const_cast<GameStats*>(this)->mutableRows(view);
}

LeaderboardRow* GameStats::mutableRows(int view)
{
    switch (view) {
    case VIEW_FRIENDS:
        return friendRows;
    case VIEW_AROUND:
        return aroundRows;
    case VIEW_GLOBAL:
        return globalRows;
    default:
        return nullptr;
    }
}

void GameStats::resetRun()
{
    uploaded = false;
    assisted = false;
    bestCombo = 0;
    kitsCaught = 0;
    kitsMissed = 0;
    kills = 0;
    rank = 0;
    rankPending = false;
}

void GameStats::unlockAchievement(const char* id)
{
    OnlineService* online = service();
    // An assisted run unlocks nothing, in step with submitRun refusing to post it.
    if (!online || !id || assisted)
        return;
    online->setAchievement(id);
    online->storeStats();
}

void GameStats::findBoard()
{
    OnlineService* online = service();
    if (!online)
        return;
    findResult_.set(online, online->findLeaderboard(OnlineService::ENDLESS_BOARD),
                    [this](const LeaderboardFindResult& result, bool ioFailure) {
                        if (ioFailure) {
                            std::fputs("ERROR: IOFailure when looking for the leaderboard.\n", stderr);
                            return;
                        }
                        // A board that isn't found leaves `board` at 0, and requestViews and the
                        // upload then do nothing.
                        if (!result.found)
                            return;
                        board = result.board;
                        requestViews();
                    });
}

void GameStats::requestViews()
{
    OnlineService* online = service();
    // Without a found board there is nothing to download.
    if (!online || board == 0)
        return;
    struct Request {
        int view;
        LeaderboardRequest kind;
        int start, end;
    };
    const Request requests[] = {
        {VIEW_AROUND, LeaderboardRequest::AroundUser, AROUND_START, AROUND_END},
        {VIEW_FRIENDS, LeaderboardRequest::Friends, AROUND_START, AROUND_END},
        {VIEW_GLOBAL, LeaderboardRequest::Global, GLOBAL_START, GLOBAL_END},
    };
    for (const Request& request : requests) {
        const int view = request.view;
        downloadResults_[view].set(
            online, online->downloadLeaderboardEntries(board, request.kind, request.start, request.end),
            [this, view](const LeaderboardScoresDownloaded& result, bool ioFailure) {
                onDownloaded(view, result, ioFailure);
            });
    }
}

std::string GameStats::cleanName(const std::string& name)
{
    return cleanPlayerName(name);
}

bool GameStats::plausible(int64_t score, int64_t combo, int64_t killCount)
{
    // Only all three together are refused. E.g. score 10000 with combo 10 and 100 kills is
    // implausible, while a combo of 25 or 500 kills alone makes it plausible.
    return !(score > PLAUSIBLE_SCORE_MAX && combo < PLAUSIBLE_COMBO_MIN && killCount < PLAUSIBLE_KILLS_MIN);
}

std::string GameStats::scoreText(int32_t score, int32_t combo, int32_t killCount)
{
    if (!plausible(score, combo, killCount))
        return "CHEATER";
    std::string text = std::to_string(score);
    // Padded on the right: 123 becomes "123" followed by three spaces, and a score of six or more
    // digits is left as is.
    if (text.size() < SCORE_WIDTH)
        text.append(SCORE_WIDTH - text.size(), ' ');
    return text;
}

void GameStats::onDownloaded(int view, const LeaderboardScoresDownloaded& result, bool ioFailure)
{
    if (ioFailure) {
        // ioFailure is checked before service(), so the message is printed even if the service
        // stopped meanwhile.
        std::fputs(DOWNLOAD_ERRORS[view], stderr);
        return;
    }
    OnlineService* online = service();
    if (!online)
        return;
    LeaderboardRow* target = mutableRows(view);
    // entryCount is clamped into 0..MAX_ROWS: e.g. 25 reads 10 rows and a negative count reads
    // none.
    const int32_t count = std::max(0, std::min(result.entryCount, static_cast<int32_t>(MAX_ROWS)));
    const UserId me = online->localUserId();
    int32_t filled = 0;
    for (int32_t i = 0; i < count; ++i) {
        LeaderboardEntry entry;
        int32_t details[DETAIL_COUNT] = {};
        // A failed read ends the list early, and rowCounts then holds only the rows filled before
        // it.
        if (!online->getDownloadedLeaderboardEntry(result.entries, i, entry, details, DETAIL_COUNT))
            break;
        LeaderboardRow& row = target[filled++];
        row.isMe = entry.user == me;
        // The own row never carries the friend mark a previous occupant of the slot left behind.
        row.isFriend = !row.isMe && online->getFriendRelationship(entry.user) == FRIEND_RELATIONSHIP_FRIEND;
        row.name = cleanName(online->getFriendPersonaName(entry.user));
        row.rank = entry.globalRank;
        // The detail slots follow submitRun's order: 0 is the combo, 3 the run time and 5 the
        // kills.
        row.scoreText = scoreText(entry.score, details[0], details[5]);
        row.bestCombo = details[0];
        row.kills = details[5];
        row.runTime = static_cast<float>(details[3]);
    }
    rowCounts[view] = filled;
    if (view == VIEW_FRIENDS && filled > 0) {
        bool meListed = false;
        for (int32_t i = 0; i < filled; ++i)
            meListed = meListed || target[i].isMe;
        // Rows come in rank order, so if the player is listed but not last, at least one listed
        // friend ranks below them.
        if (meListed && !target[filled - 1].isMe)
            unlockAchievement("BEAT_FRIEND");
    }
}

void GameStats::submitRun(uint32_t score, float runTime, float progress)
{
    if (uploaded || !service() || assisted)
        return;
    // Implausible runs are dropped before any achievement, and `uploaded` stays false for them.
    if (!plausible(score, bestCombo, kills))
        return;
    if (score > QUORLE_SCORE)
        unlockAchievement("BEAT_QUORLE");
    // Set before the board check, so later frames of the game-over state stop at the first test
    // whether or not the upload goes out.
    uploaded = true;
    OnlineService* online = service();
    if (board == 0 || !online)
        return;
    rankPending = true;
    // onDownloaded reads these slots by position: combo, kits caught, kits missed, run time,
    // progress times 100 (0.42 gives 42), kills.
    const int32_t details[DETAIL_COUNT] = {
        clampedDetail(bestCombo), clampedDetail(kitsCaught),               clampedDetail(kitsMissed),
        truncatedDetail(runTime), truncatedDetail(progress * PROGRESS_SCALE), clampedDetail(kills),
    };
    // Scores above the board's signed range are kept at its top rather than wrapping negative.
    uploadResult_.set(online,
                      online->uploadLeaderboardScore(board, UploadMethod::KeepBest, clampedDetail(score), details,
                                                     DETAIL_COUNT),
                      [this](const LeaderboardScoreUploaded& result, bool ioFailure) { onUploaded(result, ioFailure); });
}

void GameStats::onUploaded(const LeaderboardScoreUploaded& result, bool ioFailure)
{
    // Cleared first, so the wait for the rank ends on failure as well.
    rankPending = false;
    if (!result.success || ioFailure) {
        std::fputs("Leaderboard didn't upload for some reason.\n", stderr);
        return;
    }
    if (board == 0)
        return;
    rank = result.globalRankNew;
    // The new rank goes to standard output on its own line and is flushed at once.
    std::printf("%d\n", result.globalRankNew);
    std::fflush(stdout);
    // Asked again so that the views show the score just posted.
    requestViews();
}
