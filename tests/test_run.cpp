// Starting a run and the game-over panel: skip, button choice with wrap, the leaderboard button
// without the platform, restart with the same difficulty.
#include "test_player_world.h"

#include "assets/Animation.h"
#include "session/HudLayout.h"

class RunTest : public PlayerWorld {
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        prototype = WaveMode::makePrototype(&game());
        game().waveModePrototype = prototype.get();
    }
    void TearDown() override
    {
        PlayerWorld::TearDown();
        game().waveModePrototype = nullptr;
        prototype.reset();
        game().gameOverChoice = 1;
    }

    // A run that has ended, its panel showing long enough to take input.
    Player& runOver(int32_t choice, float timer = 6.f)
    {
        Player& player = addPlayer();
        player.health = 0;
        game().hud->shownHp = 0;
        game().state = SessionState::RunOver;
        game().gameOverTimer = timer;
        game().gameOverChoice = choice;
        game().runEndProcessed = false;
        return player;
    }
    void press(sf::Keyboard::Key key)
    {
        frameWithKeys({key});
        frameWithKeys({});  // released
    }
    static const sf::Texture* shown(const sf::Sprite& button) { return button.getTexture(); }

    std::unique_ptr<WaveMode> prototype;
};

// The panel's buttons as they are shown.
class RunDrawing : public RunTest {
protected:
    bool drawsTheSession() const override { return true; }
};

// A jump mashed through the death: the first press only brings the panel up, and for 0.6 s
// after it shows no press, move or click counts; then a press chooses.
TEST_F(RunTest, ConfirmSkipsTheWaitThenThePanelIgnoresInputForAMoment)
{
    runOver(1, 1.f);
    frameWithKeys({sf::Keyboard::Return});
    EXPECT_FLOAT_EQ(game().gameOverTimer, 4.75f);
    EXPECT_EQ(game().state, SessionState::RunOver);

    while (game().gameOverTimer < 4.75f + 0.6f - 5.f * DT) {
        frameWithKeys({});
        frameWithKeys({sf::Keyboard::Return});
        frameWithKeys({});
        frameWithKeys({sf::Keyboard::Left});
        ASSERT_EQ(game().state, SessionState::RunOver) << "at " << game().gameOverTimer;
        ASSERT_EQ(game().gameOverChoice, 1) << "at " << game().gameOverTimer;
    }
    const auto clickRestart = [&] {
        const sf::FloatRect inScene = game().panel->restartButton.getGlobalBounds();
        const sf::Vector2f centre(hudSceneSize(game()).x - (inScene.left + inScene.width / 2.f),
                                  inScene.top + inScene.height / 2.f);
        game().input.pointer = Pointer{centre, true, true};
        frameWithKeys({});
        game().input.pointer = Pointer{};
    };
    clickRestart();
    EXPECT_EQ(game().state, SessionState::RunOver) << "a click is input too";

    while (game().gameOverTimer < 4.75f + 0.6f)
        frameWithKeys({});
    game().settings.changed = true;
    game().gameOverChoice = 0;
    frameWithKeys({sf::Keyboard::Return});  // now it chooses: the menu
    EXPECT_EQ(game().state, SessionState::Idle);
    EXPECT_FALSE(game().settings.changed);  // leaving the panel saves
    EXPECT_EQ(game().camera.moveTarget, sf::Vector2f(160.f, 0.f));
}

TEST_F(RunDrawing, ChoiceMovesAndWraps)
{
    struct Case {
        int32_t from;
        sf::Keyboard::Key key;
        int32_t to;
    };
    const Case cases[] = {
        {0, sf::Keyboard::Left, 2},   // left of the menu button wraps to the leaderboard
        {2, sf::Keyboard::Right, 0},
        {1, sf::Keyboard::Left, 0},
        {1, sf::Keyboard::Right, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        runOver(c.from);
        press(c.key);
        EXPECT_EQ(game().gameOverChoice, c.to) << "from " << c.from;
        EXPECT_EQ(game().state, SessionState::RunOver);
        EXPECT_EQ(shown(game().panel->menuButton) == game().panel->menuHoverTexture.texture(), c.to == 0);
        EXPECT_EQ(shown(game().panel->restartButton) == game().panel->restartHoverTexture.texture(), c.to == 1);
        EXPECT_EQ(shown(game().panel->leaderboardButton) == game().panel->leaderboardHoverTexture.texture(), c.to == 2);
        TearDown();
    }
}

TEST_F(RunTest, LeaderboardButtonNeedsThePlatform)
{
    runOver(2);
    press(sf::Keyboard::Return);
    EXPECT_EQ(game().state, SessionState::RunOver);
    EXPECT_EQ(game().leaderboardRequest, 0);
    EXPECT_FALSE(game().camera.onArrive);

    SessionOnline online(game(), folder);
    frameWithKeys({sf::Keyboard::Return});
    EXPECT_EQ(game().state, SessionState::Starting);
    EXPECT_EQ(game().leaderboardRequest, 1) << "the screen flow opens the leaderboard";
    game().settings.changed = true;
    game().camera.update(1.f);  // the move arrives: a save point
    EXPECT_FALSE(game().settings.changed);
}

TEST_F(RunTest, StartRunPreparesTheModeAndLandsTheCameraByTheNewPlanet)
{
    addCreature(kind::Acorn, 40.f);
    game().state = SessionState::Idle;
    game().startRun(true);
    EXPECT_EQ(game().state, SessionState::Starting);
    EXPECT_TRUE(game().objects.front()->removed);  // the title's plants go, silently
    EXPECT_EQ(game().stats->kills, 0u);

    game().camera.update(1.f);  // arrival: the new-run setup
    EXPECT_FALSE(game().rulesThread.joinable());
    EXPECT_EQ(game().state, SessionState::Playing);
    EXPECT_TRUE(game().hardMode);
    EXPECT_FLOAT_EQ(game().mode->level(), 2.f);
    EXPECT_EQ(game().mode->awardsXp, 1u);
    // The camera settles by the small planet of the run that starts, not the last run's.
    EXPECT_EQ(game().camera.moveTarget, sf::Vector2f(75.5f, 180.f));
    Player* player = game().findPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->radius, 800.f);
    EXPECT_EQ(player->moveState, Player::Arriving);
}

TEST_F(RunTest, RestartKeepsTheDifficultyAndShowsFullHealthWithoutAHealAnimation)
{
    game().hardMode = true;
    runOver(1);
    game().xpAtStart = 7;
    frameWithKeys({sf::Keyboard::Return});
    EXPECT_EQ(game().state, SessionState::Starting);
    game().camera.update(1.f);  // the restart action
    EXPECT_EQ(game().state, SessionState::Playing);
    EXPECT_TRUE(game().hardMode);
    EXPECT_FLOAT_EQ(game().mode->level(), 2.f);
    EXPECT_FLOAT_EQ(game().gameOverTimer, 0.f);
    Player* player = game().findPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->health, 3u);

    frameWithKeys({});
    EXPECT_EQ(game().hud->hpCounter.anim, game().findAnimation("hud/hpcount"));
    EXPECT_EQ(game().hud->shieldFx.anim, game().findAnimation("fx/shield/no"));
}

TEST_F(RunTest, ALeftoverRulesThreadIsJoinedBeforeItsModeIsReplaced)
{
    // A start that never reached its new-run setup (its camera move was replaced) leaves the
    // thread behind; the next start must not destroy the mode that thread works on.
    game().startRulesThread();
    testing::internal::CaptureStderr();
    game().copyPrototypeMode();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(game().rulesThread.joinable());
    EXPECT_NE(errors.find("THREAD PROBLEM"), std::string::npos);
    EXPECT_EQ(game().mode->awardsXp, 1u);  // the fresh copy of the prototype
}
