// The player's assists and comfort options: invincible, a slower game, no screen shake, soft
// flashes, and what an assisted run may not do (post a score, unlock achievements).
#include "test_player_world.h"

#include "platform/GameStats.h"
#include "world/Randomness.h"

namespace {
class AssistTest : public PlayerWorld {
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        game().stats->resetRun();
    }
};
}

TEST_F(AssistTest, InvincibleKeepsTheHealthButTheHitStillShows)
{
    game().options.invincible = true;
    addCreature(kind::Missile);
    Player& player = addPlayer();
    player.health = 1;
    player.combo = 3;
    player.update(DT);
    EXPECT_EQ(player.health, 1u);
    EXPECT_GT(player.blinkTime, 1.f) << "the hurt blink still shows";
    EXPECT_EQ(player.combo, 0u) << "the hit still ends the combo";
    EXPECT_EQ(countRequests(kind::HurtBurst), 1u);
    EXPECT_EQ(game().settings.deaths[6], 0u);
}

TEST_F(AssistTest, AnAssistedRunPostsNoScoreAndUnlocksNothing)
{
    SessionOnline online(game(), folder);
    game().stats = std::make_unique<GameStats>(&online.service);
    game().state = SessionState::Playing;
    addPlayer();
    frame();
    EXPECT_FALSE(game().stats->assisted) << "no assist on: a plain run";

    game().options.gameSpeed = 80;  // turned on during the run: the run counts as assisted
    frame();
    ASSERT_TRUE(game().stats->assisted);
    game().options.gameSpeed = 100;  // and stays so when turned off again
    frame();
    EXPECT_TRUE(game().stats->assisted);

    game().unlockAchievement("BEAT_QUORLE");
    game().stats->submitRun(999999, 60.f, 0.5f);
    EXPECT_FALSE(game().stats->uploaded);
    EXPECT_FALSE(online.service.isAchievementUnlocked("BEAT_QUORLE"));

    game().stats->resetRun();  // the next run starts plain again
    EXPECT_FALSE(game().stats->assisted);
    game().stats = std::make_unique<GameStats>(nullptr);
}

TEST_F(AssistTest, GameSpeedSlowsTheRunButNotTheMenus)
{
    game().state = SessionState::Playing;
    addPlayer();
    game().options.gameSpeed = 60;
    game().runTime = 0.f;
    game().update(1.f / 60.f, GameStuff::Shown::Run);
    EXPECT_NEAR(game().runTime, 0.6f / 60.f, 1e-6f);
    game().update(1.f / 60.f, GameStuff::Shown::Pause);
    EXPECT_NEAR(game().runTime, 0.6f / 60.f, 1e-6f) << "the paused run stands still";
}

// Without shake the jolt moves nothing, but takes its draws all the same: the world's randomness,
// and so the game, is the one the player would have had with shake on.
TEST_F(AssistTest, NoScreenShakeMovesNothingAndKeepsTheDraws)
{
    Randomness withShake, without;
    for (bool shake : {true, false}) {
        game().randomness() = Randomness{};
        game().options.screenShake = shake;
        frame();
        game().camera.moving = false;  // jolts are ignored during a move
        game().camera.shake();
        EXPECT_EQ(game().camera.shakeOffset == sf::Vector2f(), !shake);
        (shake ? withShake : without) = game().randomness();
    }
    EXPECT_TRUE(withShake.world == without.world);
}

TEST_F(AssistTest, SoftFlashesNeverHideTheHero)
{
    for (bool flashes : {true, false}) {
        game().options.flashes = flashes;
        Player& player = addPlayer();
        player.hurt(1, kind::Scrub);
        int hiddenFrames = 0, changes = 0;
        sf::Uint8 last = player.sprite.getColor().a;
        for (int frame = 0; frame < 90; ++frame) {
            player.update(DT);
            const sf::Uint8 alpha = player.sprite.getColor().a;
            hiddenFrames += alpha == 0;
            changes += (alpha < 128) != (last < 128);
            last = alpha;
        }
        if (flashes) {
            EXPECT_GT(hiddenFrames, 30) << "the strobe as it always was";
        } else {
            EXPECT_EQ(hiddenFrames, 0);
            EXPECT_LE(changes, 4) << "1.5 s of blink swells at most twice";
        }
        clearWorld();
    }
}
