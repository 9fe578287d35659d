// The shared table of Endless cases (LeaderboardCases.h), run on the local service: it is the
// reference the leaderboard server's views are held to.
#include "LeaderboardCases.h"
#include "TestSupport.h"
#include "platform/OnlineRules.h"
#include "platform/LocalOnlineService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using leaderboard_cases::Row;

std::vector<Row> view(LocalOnlineService& service, LeaderboardHandle board, LeaderboardRequest kind, int start, int end)
{
    std::vector<Row> rows;
    CallResult<LeaderboardScoresDownloaded> slot;
    slot.set(&service, service.downloadLeaderboardEntries(board, kind, start, end),
             [&](const LeaderboardScoresDownloaded& result, bool ioFailure) {
                 EXPECT_FALSE(ioFailure);
                 for (int i = 0; i < result.entryCount; ++i) {
                     LeaderboardEntry entry;
                     int32_t details[6] = {};
                     ASSERT_TRUE(service.getDownloadedLeaderboardEntry(result.entries, i, entry, details, 6));
                     rows.push_back({entry.globalRank, cleanPlayerName(service.getFriendPersonaName(entry.user)),
                                     entry.score, details[0], entry.user == service.localUserId()});
                 }
             });
    service.runCallbacks();
    return rows;
}

TEST(LeaderboardCases, TheLocalServiceGivesEveryViewOfTheTable)
{
    unsetenv(LocalOnlineService::OFFLINE_ENV);
    for (const leaderboard_cases::Case& c : leaderboard_cases::cases()) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("qb-cases-");
        LocalOnlineService service(folder.path.string());
        std::map<std::string, std::string> names(c.players.begin(), c.players.end());
        service.setLocalUserName(names[c.me]);
        ASSERT_TRUE(service.init());
        std::map<std::string, UserId> ids;
        UserId nextOther = 1000;
        for (const auto& [key, name] : c.players)
            ids[key] = key == c.me ? service.localUserId() : nextOther++;
        for (const std::string& key : c.friendsOfMe)
            ASSERT_TRUE(service.addFriend(ids[key], names[key]));

        CallResult<LeaderboardFindResult> find;
        LeaderboardHandle board = 0;
        find.set(&service, service.findLeaderboard(LocalOnlineService::ENDLESS_BOARD),
                 [&](const LeaderboardFindResult& result, bool) { board = result.board; });
        service.runCallbacks();
        ASSERT_NE(board, 0u);
        for (const leaderboard_cases::Upload& upload : c.uploads) {
            if (upload.player != c.me) {
                ASSERT_TRUE(service.insertScore(ids[upload.player], names[upload.player], upload.score,
                                                upload.details.data(), 6));
                continue;
            }
            service.uploadLeaderboardScore(board, UploadMethod::KeepBest, upload.score, upload.details.data(), 6);
            service.runCallbacks();
        }
        EXPECT_EQ(view(service, board, LeaderboardRequest::Global, 0, 10), c.global);
        EXPECT_EQ(view(service, board, LeaderboardRequest::AroundUser, -4, 5), c.around);
        EXPECT_EQ(view(service, board, LeaderboardRequest::Friends, -4, 5), c.friends);
    }
}

} // namespace
