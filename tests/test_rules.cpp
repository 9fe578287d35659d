// The session's combo, score, XP and health rules: kill rewards, the shield and hit-point
// counter, the HUD texts, and the end-of-run XP step.
#include "test_player_world.h"

#include "assets/Animation.h"
#include "platform/GameStats.h"
#include "session/RunRules.h"

#include <cstring>

class RulesTest : public PlayerWorld {
protected:
    // Compares the thing's current animation with the one looked up by name.
    static bool plays(const Thing& thing, const char* name) { return thing.anim == game().findAnimation(name); }
    // Maps null to `"(none)"`, so an expected "no animation" compares as a string and prints
    // readably.
    static std::string str(const char* s) { return s ? s : "(none)"; }
};

TEST_F(RulesTest, KillRewardGrowsWithTheCombo)
{
    struct Case {
        uint32_t combo, points;
    };
    Player& player = addPlayer();
    // The reward is 10 plus one point for each combo step above 1. For example, combo 6 gives 10 +
    // 5 = 15.
    for (const Case c : {Case{0, 10}, Case{1, 10}, Case{2, 11}, Case{6, 15}, Case{11, 20}}) {
        player.score = 0;
        player.combo = c.combo;
        const uint32_t kills = game().stats->kills;
        game().onKill();
        EXPECT_EQ(player.score, c.points) << "combo " << c.combo;
        EXPECT_EQ(game().stats->kills, kills + 1);
    }
}

// No player is added and the run's counters are reset in `SetUp`, so the kill count stays 0.
TEST_F(RulesTest, AKillWithoutAPlayerChangesNothing)
{
    game().onKill();
    EXPECT_EQ(game().stats->kills, 0u);
}

TEST_F(RulesTest, ShieldFollowsTheCombo)
{
    struct Case {
        uint32_t combo, shown;
        const char* play;
        const char* then;
    };
    // The rows read as the combo reached from the shown value. Reaching 6 gains the shield and
    // reaching 10 gains the spiked one. Dropping to 0 from 7 or from 12 breaks them. Dropping from
    // 3 only shows "no", with nothing after it.
    const Case cases[] = {
        {6, 5, "fx/shield/gain", "fx/shield/idle"},
        {7, 6, nullptr, nullptr},
        {9, 8, nullptr, nullptr},
        {10, 9, "fx/shield/spike_gain", "fx/shield/spike_idle"},
        {0, 7, "fx/shield/break", "fx/shield/no"},
        {0, 12, "fx/shield/spike_break", "fx/shield/no"},
        {0, 3, "fx/shield/no", nullptr},
    };
    for (const Case& c : cases) {
        const rules::ShieldChange change = rules::shieldChangeFor(c.combo, c.shown);
        EXPECT_EQ(str(change.play), str(c.play)) << c.shown << " -> " << c.combo;
        EXPECT_EQ(str(change.thenShow), str(c.then)) << c.shown << " -> " << c.combo;
    }
}

TEST_F(RulesTest, ShieldBreaksWhenAShieldingComboEndsInPlay)
{
    Player& player = addPlayer();
    player.combo = 7;
    // The first frame lets the HUD catch up to combo 7. Only the next frame sees the drop, and it
    // places the break effect on the player's sprite.
    frame();
    EXPECT_EQ(game().hud->shownCombo, 7);
    player.combo = 0;
    frame();
    EXPECT_TRUE(plays(game().hud->shieldFx, "fx/shield/break"));
    EXPECT_EQ(game().hud->shieldFx.sprite.getPosition(), player.sprite.getPosition());
}

TEST_F(RulesTest, HitPointCounterAnimations)
{
    struct Case {
        int32_t health, shown;
        const char* play;
    };
    // Losing from 3, 2 and 1 plays hurt `a`, `b` and `c`. Gaining to 3, 2 and 1 plays heal `a`,
    // `b` and `c`. Changes above 3 play nothing.
    const Case cases[] = {
        {2, 3, "hud/hpcount_hurt_a"}, {1, 2, "hud/hpcount_hurt_b"}, {0, 1, "hud/hpcount_hurt_c"},
        {3, 2, "hud/hpcount_heal_a"}, {2, 1, "hud/hpcount_heal_b"}, {1, 0, "hud/hpcount_heal_c"},
        {4, 3, nullptr},              {3, 4, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(rules::hpAnimationFor(c.health, c.shown)), str(c.play)) << c.shown << " -> " << c.health;
}

TEST_F(RulesTest, LosingTheLastHitPointEndsTheRunInThatFrame)
{
    Player& player = addPlayer();
    game().hud->shownHp = 1;
    player.health = 1;
    // At 1 hit point the run goes on. The drop to 0 ends it in that same frame and plays the last
    // hurt animation.
    frame();
    EXPECT_EQ(game().state, SessionState::Playing);
    player.health = 0;
    frame();
    EXPECT_EQ(game().state, SessionState::RunOver);
    EXPECT_TRUE(plays(game().hud->hpCounter, "hud/hpcount_hurt_c"));
    EXPECT_EQ(game().hud->shownHp, 0);
}

TEST_F(RulesTest, ScoreAndComboTexts)
{
    struct Case {
        uint32_t combo;
        const char* text;
        float outline;
    };
    Player& player = addPlayer();
    player.score = 42;
    // The multiplier is 1 plus a tenth of the combo, shown to one decimal. For example, combo 24
    // shows "x3.4". The outline is 0 through combo 24, 2 through 48, and 4 from 49 on.
    for (const Case c : {Case{0, "x1.0", 0.f}, Case{5, "x1.5", 0.f}, Case{24, "x3.4", 0.f}, Case{25, "x3.5", 2.f},
                         Case{48, "x5.8", 2.f}, Case{49, "x5.9", 4.f}, Case{110, "x12.0", 4.f}}) {
        player.combo = c.combo;
        frame();
        EXPECT_EQ(game().hud->comboText.getString().toAnsiString(), c.text);
        EXPECT_FLOAT_EQ(game().hud->comboText.getOutlineThickness(), c.outline) << "combo " << c.combo;
    }
    // The HUD pads the score to five digits, but `scoreLabel` keeps all digits of a longer score.
    // A run time of 125 s reads as "2:05".
    EXPECT_EQ(game().hud->scoreText.getString().toAnsiString(), "00042");
    EXPECT_EQ(rules::scoreLabel(123456), "123456");
    EXPECT_EQ(rules::runTimeLabel(125.f), "2:05");
}

TEST_F(RulesTest, XpNeededPerLevel)
{
    // Each level needs more XP than the last, and the step grows by 550 each time: 825, 1375, 1925
    // and so on.
    const uint32_t needs[] = {1019, 1844, 3219, 5144, 7619, 10644, 14219, 18344};
    for (uint32_t level = 1; level <= 8; ++level)
        EXPECT_EQ(rules::xpNeeded(level), needs[level - 1]) << "level " << level;
    EXPECT_EQ(rules::levelOf(0), 1u);
    // The level is one more than the number of unlock bits set. For example, 0b101 has two bits,
    // which gives level 3.
    EXPECT_EQ(rules::levelOf(0b101), 3u);
    EXPECT_EQ(rules::levelOf(0xFF), 9u);
}

class XpStepTest : public RulesTest {
protected:
    // Ends a run with `score`, starting from `xp` and `unlocks`, and plays the panel to its end.
    Player& endRun(uint32_t score, uint32_t xp, uint8_t unlocks)
    {
        GameStuff& g = game();
        g.settings.xp = xp;
        g.settings.unlocks = unlocks;
        g.xpAtStart = xp;
        g.unlocksAtStart = unlocks;
        // `runEndProcessed` is cleared so that this call's run end is applied, and XP awarding is
        // switched on for the mode.
        g.mode->awardsXp = 1;
        g.runEndProcessed = false;
        g.gameOverTimer = 4.75f;
        g.panel->xpText.setString("");
        g.panel->xpTip.setAnimationNamed("hud/bar_xp_tip");  // as the run start leaves it
        Player& player = addPlayer();
        player.score = score;
        g.state = SessionState::RunOver;
        // Forty frames of 0.1 s give the panel four seconds to play the XP step to its end.
        for (int i = 0; i < 40; ++i)
            frame(0.1f);
        return player;
    }
};

TEST_F(XpStepTest, OneRunUnlocksAtMostOneEntryAndFillsTheBar)
{
    // At level 1 the need is 1019, so 6000 XP unlocks one entry and the bar shows full.
    endRun(5000, 1000, 0);  // 6000 would cover two levels
    EXPECT_EQ(game().settings.unlocks, 1u);
    EXPECT_EQ(game().settings.xp, 0u);  // what is beyond the need is not carried over
    EXPECT_TRUE(game().settings.bestiaryAlert);
    EXPECT_EQ(game().panel->xpText.getString().toAnsiString(), "1019/1019 XP");
    EXPECT_TRUE(plays(game().panel->xpTip, "hud/bar_xp_tip_unlock"));
    EXPECT_EQ(game().audio->xpSound, nullptr);  // stopped once the bar is full
}

TEST_F(XpStepTest, APartialFillShowsTheNewTotal)
{
    // One unlock bit means level 2, whose need is 1844. The 300 points are added to 1000.
    endRun(300, 1000, 0b1);
    EXPECT_EQ(game().settings.unlocks, 0b1u);
    EXPECT_EQ(game().settings.xp, 1300u);
    EXPECT_EQ(game().panel->xpText.getString().toAnsiString(), "1300/1844 XP");
    EXPECT_FALSE(plays(game().panel->xpTip, "hud/bar_xp_tip_unlock"));
    EXPECT_EQ(game().panel->bestComboText.getString().toAnsiString(), "0");
}

TEST_F(XpStepTest, AScorelessRunRightAfterAnUnlockShowsAnEmptyBar)
{
    // With 0 XP at level 2, the bar's filled part has zero width.
    endRun(0, 0, 0b1);
    EXPECT_EQ(game().settings.unlocks, 0b1u);
    EXPECT_EQ(game().panel->xpText.getString().toAnsiString(), "0/1844 XP");
    EXPECT_FALSE(plays(game().panel->xpTip, "hud/bar_xp_tip_unlock"));
    EXPECT_EQ(game().panel->xpFull.getTextureRect().width, 0);
}

TEST_F(XpStepTest, AtTheTopLevelXpGrowsButNoBarAnimates)
{
    // Eight unlock bits put the player at level 9, beyond the needs table. XP still adds up, but
    // the XP text stays at the empty string `endRun` set.
    endRun(50, 100, 0xFF);
    EXPECT_EQ(game().settings.xp, 150u);
    EXPECT_EQ(game().panel->xpText.getString().toAnsiString(), "");
}
