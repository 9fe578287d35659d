// The shared table of Endless cases (LeaderboardCases.h), run on the local service: it is the
// reference the leaderboard server's views are held to (test_server_client.cpp runs the same
// table through the same interface against a real server).
#include "LeaderboardCases.h"
#include "OnlineViews.h"
#include "TestSupport.h"
#include "platform/LocalOnlineService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

TEST(LeaderboardCases, TheLocalServiceGivesEveryViewOfTheTable)
{
    unsetenv(OnlineService::OFFLINE_ENV);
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

        const LeaderboardHandle board = online_views::findEndless(service);
        ASSERT_NE(board, 0u);
        for (const leaderboard_cases::Upload& upload : c.uploads) {
            if (upload.player != c.me)
                ASSERT_TRUE(service.insertScore(ids[upload.player], names[upload.player], upload.score,
                                                upload.details.data(), 6));
            else
                online_views::upload(service, board, upload.score, upload.details);
        }
        const online_views::Views views = online_views::gameViews(service, board);
        EXPECT_EQ(views.global, c.global);
        EXPECT_EQ(views.around, c.around);
        EXPECT_EQ(views.friends, c.friends);
    }
}

} // namespace
