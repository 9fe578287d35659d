// The bounds a run's upload must keep, and the per-process request counters.
#include "server/RateLimits.h"
#include "server/UploadChecks.h"

#include <gtest/gtest.h>

namespace {

// One upload to judge: the score and the six details go to impossibleRun together, and refusal
// holds the text its answer must contain.
struct RunCase {
    const char* what;
    int64_t score;
    std::vector<int64_t> details; // combo, kits caught, kits missed, seconds, progress, kills
    const char* refusal;          // a piece of the message; "" when the run is possible
};

TEST(UploadChecks, RefusesRunsNoGameCanPlayAndKeepsTheRest)
{
    // Refused cases sit one step past kept ones: PROGRESS_DETAIL_MAX passes and one more fails, 39
    // s passes for progress 100 and 38 s fails, and five details fail where six are needed.
    const RunCase cases[] = {
        {"an empty run", 0, {0, 0, 0, 0, 0, 0}, ""},
        {"a whole normal run", 48210, {61, 4, 2, 612, 100, 1480}, ""},
        {"what the game would show as CHEATER", 12000, {10, 0, 0, 300, 40, 100}, ""},
        {"progress at the most the rules allow", 9000, {20, 1, 1, 400, PROGRESS_DETAIL_MAX, 300}, ""},
        {"just enough time for 20 waves (39 s and a bit)", 500, {3, 0, 0, 39, 100, 40}, ""},
        {"a negative score", -1, {0, 0, 0, 10, 0, 0}, "score is below zero"},
        {"negative kills", 10, {1, 0, 0, 10, 0, -3}, "kills (detail 5) is below zero"},
        {"negative run time", 10, {1, 0, 0, -1, 0, 1}, "run time (detail 3) is below zero"},
        {"progress past the end", 10, {1, 0, 0, 900, PROGRESS_DETAIL_MAX + 1, 1}, "above the 105"},
        {"20 waves in 38 s", 500, {3, 0, 0, 38, 100, 40}, "too short for a progress of 100"},
        {"five details", 10, {1, 0, 0, 10, 0}, "6 details"},
    };
    for (const RunCase& c : cases) {
        const std::string refusal = impossibleRun(c.score, c.details);
        // An empty refusal means the run must come back as an empty string; otherwise only that
        // piece of the message must appear, so the wording around it can change.
        if (*c.refusal == '\0')
            EXPECT_EQ(refusal, "") << c.what;
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
    }
}

TEST(RateLimits, CountsEachKeyInItsOwnWindowAndSaysWhenToComeBack)
{
    // At most two takes per key in each 60 s window.
    RateLimit limit(2, std::chrono::seconds(60));
    const auto start = RateLimit::Clock::now();
    EXPECT_EQ(limit.take("a", start), 0);
    EXPECT_EQ(limit.take("a", start), 0);
    // The third take for "a" is refused, and the answer is the seconds until the window opened at
    // start ends: 60 - 15 = 45.
    EXPECT_EQ(limit.take("a", start + std::chrono::seconds(15)), 45);
    EXPECT_EQ(limit.take("b", start + std::chrono::seconds(15)), 0) << "another key has its own count";
    // At start + 60 s that window is over, so "a" starts a fresh count.
    EXPECT_EQ(limit.take("a", start + std::chrono::seconds(60)), 0) << "a new window";

    // A limit of zero counts nothing: a thousand takes at the same instant all come back 0.
    RateLimit off(0, std::chrono::seconds(60));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(off.take("a", start), 0);
}

} // namespace
