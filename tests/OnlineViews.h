/*
 * Drives OnlineService calls the way a frame loop would and turns their answers into
 * leaderboard_cases rows, so the shared cases can be checked against any service. Each call
 * registers a CallResult whose callback fills locals captured by reference, then pumpUntil runs
 * the service's callbacks until that local flag is set. Because the callbacks write into the
 * caller's stack frame, every helper waits for its answer before it returns.
 */
#pragma once
// Calls through the online service interface as the game makes them, pumped frame by frame until
// the answer is there: the local service answers in the next pump, the server's client a few
// frames later.
#include "LeaderboardCases.h"
#include "platform/OnlineRules.h"
#include "platform/OnlineService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace online_views {

// Pumps until `done` (at most `seconds`), as frames would; false when it never came.
inline bool pumpUntil(OnlineService& service, const std::function<bool()>& done, double seconds = 20.0)
{
    // The deadline is measured in wall-clock time on the steady clock, so adjustments to the
    // system clock do not shorten or stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is checked before the deadline, so an answer that has already come counts even
    // once the time is up.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        service.runCallbacks();
        // Only sleeps while still waiting, so a call that is answered in the first pump returns
        // without delay.
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline LeaderboardHandle findEndless(OnlineService& service)
{
    // Stays 0 when no answer comes; the failed EXPECT is recorded and the caller still gets this 0
    // handle.
    LeaderboardHandle board = 0;
    bool answered = false;
    CallResult<LeaderboardFindResult> find;
    find.set(&service, service.findLeaderboard(OnlineService::ENDLESS_BOARD), [&](const LeaderboardFindResult& result, bool) {
        board = result.board;
        answered = true;
    });
    EXPECT_TRUE(pumpUntil(service, [&] { return answered; }));
    return board;
}

inline LeaderboardScoreUploaded upload(OnlineService& service, LeaderboardHandle board, int32_t score,
                                       const leaderboard_cases::Details& details)
{
    LeaderboardScoreUploaded answer;
    bool answered = false;
    CallResult<LeaderboardScoreUploaded> slot;
    // Keep-best with all 6 details, the size of leaderboard_cases::Details.
    slot.set(&service, service.uploadLeaderboardScore(board, UploadMethod::KeepBest, score, details.data(), 6),
             [&](const LeaderboardScoreUploaded& result, bool) {
                 answer = result;
                 answered = true;
             });
    EXPECT_TRUE(pumpUntil(service, [&] { return answered; }));
    return answer;
}

struct View {
    bool answered = false, ioFailure = false;
    std::vector<leaderboard_cases::Row> rows;
};

inline View view(OnlineService& service, LeaderboardHandle board, LeaderboardRequest kind, int start, int end)
{
    View seen;
    CallResult<LeaderboardScoresDownloaded> slot;
    slot.set(&service, service.downloadLeaderboardEntries(board, kind, start, end),
             [&](const LeaderboardScoresDownloaded& result, bool ioFailure) {
                 seen.answered = true;
                 seen.ioFailure = ioFailure;
                 for (int i = 0; i < result.entryCount; ++i) {
                     LeaderboardEntry entry;
                     int32_t details[6] = {};
                     // A fatal assertion here only leaves the callback, so the rows gathered so
                     // far are still returned.
                     ASSERT_TRUE(service.getDownloadedLeaderboardEntry(result.entries, i, entry, details, 6));
                     // Names go through cleanPlayerName because the expected rows give names as
                     // the leaderboard screen shows them, and isMe is set by comparing each
                     // entry's user with the local user.
                     seen.rows.push_back({entry.globalRank, cleanPlayerName(service.getFriendPersonaName(entry.user)),
                                          entry.score, details[0], entry.user == service.localUserId()});
                 }
             });
    EXPECT_TRUE(pumpUntil(service, [&] { return seen.answered; }));
    return seen;
}

// The three views the game asks for.
struct Views {
    std::vector<leaderboard_cases::Row> global, around, friends;
};

inline Views gameViews(OnlineService& service, LeaderboardHandle board)
{
    Views views;
    // Ranks 0..10 of the global view, then -4..+5 around the local player; the friends view is
    // requested with the same -4..+5 range. Only the rows are kept, not answered or ioFailure.
    views.global = view(service, board, LeaderboardRequest::Global, 0, 10).rows;
    views.around = view(service, board, LeaderboardRequest::AroundUser, -4, 5).rows;
    views.friends = view(service, board, LeaderboardRequest::Friends, -4, 5).rows;
    return views;
}

} // namespace online_views
