// Starting a run and the game-over panel: skip, button choice with wrap, the leaderboard button
// without the platform, restart with the same difficulty.
#include "LayoutChecks.h"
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

namespace {
using layout::inside;
using layout::meet;
using layout::seen;
using layout::WINDOWS;

sf::FloatRect onWindow(const Stage& stage, const sf::FloatRect& box)
{
    return stage.rect(box.left, box.top, box.width, box.height);
}
} // namespace

// The panel's lines one under the other inside it, the buttons in a row under it, all on the
// stage and clear of the progress bar at its top.
TEST(GameOverLayout, LinesAndButtonsKeepTheirOwnPlaces)
{
    const sf::FloatRect wholeStage(0.f, 0.f, Stage::WIDTH, Stage::HEIGHT);
    const sf::FloatRect panel = GameOverPanel::panelBox();
    EXPECT_TRUE(inside(panel, wholeStage));
    EXPECT_GE(panel.top, 16.f) << "under the progress bar";
    for (int line = 0; line < GameOverPanel::LINE_COUNT; ++line) {
        const sf::FloatRect box = GameOverPanel::lineBox(static_cast<GameOverPanel::Line>(line));
        EXPECT_TRUE(inside(box, panel)) << line;
        for (int other = 0; other < line; ++other)
            EXPECT_FALSE(meet(box, GameOverPanel::lineBox(static_cast<GameOverPanel::Line>(other))))
                << line << " and " << other;
    }
    for (int32_t choice = 0; choice < 3; ++choice) {
        const sf::FloatRect button = GameOverPanel::buttonBox(choice);
        EXPECT_TRUE(inside(button, wholeStage)) << choice;
        EXPECT_FALSE(meet(button, panel)) << choice;
        if (choice > 0) {
            EXPECT_FALSE(meet(button, GameOverPanel::buttonBox(choice - 1))) << choice;
        }
    }
    // The stats row: an icon and five characters of large text each, side by side.
    const sf::FloatRect stats = GameOverPanel::lineBox(GameOverPanel::Stats);
    for (float x : hud::STAT_XS)
        EXPECT_TRUE(inside({x + hud::STAT_ICON - 6.5f, stats.top, hud::STAT_WIDTH, stats.height}, stats)) << x;
    for (unsigned s = 1; s <= 12; ++s) {
        EXPECT_LE(GameOverPanel::smallTextSize(static_cast<float>(s)), hud::SMALL_LINE * static_cast<float>(s)) << s;
        if (s >= 2) {
            EXPECT_EQ(GameOverPanel::smallTextSize(static_cast<float>(s)) % 16u, 0u) << s;
        }
        EXPECT_EQ(GameOverPanel::largeTextSize(static_cast<float>(s)) % 16u, 0u) << s;
    }
}

// At every window shape the panel stands on the stage, its pictures at whole scales; the
// longest texts it can say stay inside their lines.
TEST_F(RunDrawing, PanelFitsTheStageAtEveryWindowShape)
{
    GameOverPanel& panel = *game().panel;
    RunResults longest;
    longest.score = 4294967295u;
    longest.best = 4294967294u;
    longest.bestCombo = 99999;
    longest.kills = 99999;
    longest.runTime = 59 * 60 + 59;
    longest.waves = "All 20 waves cleared";
    for (const sf::Vector2u size : WINDOWS) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        const Stage stage = stageFor(size);
        const float width = stage.window.x;
        panel.startRun();
        panel.layOut(stage);
        panel.showResults(longest);
        panel.showRank("Leaderboard rank not available");
        panel.showXp(1.f, 99999, 99999);

        const auto line = [&](GameOverPanel::Line l) { return onWindow(stage, GameOverPanel::lineBox(l)); };
        const struct {
            const sf::Text* text;
            GameOverPanel::Line line;
        } texts[] = {
            {&panel.headingText, GameOverPanel::Heading}, {&panel.scoreText, GameOverPanel::Score},
            {&panel.bestText, GameOverPanel::Best},       {&panel.killsText, GameOverPanel::Stats},
            {&panel.bestComboText, GameOverPanel::Stats}, {&panel.timeText, GameOverPanel::Stats},
            {&panel.wavesText, GameOverPanel::Waves},     {&panel.xpText, GameOverPanel::Xp},
            {&panel.rankText, GameOverPanel::Rank},
        };
        for (const auto& t : texts) {
            SCOPED_TRACE(t.text->getString().toAnsiString());
            EXPECT_TRUE(inside(seen(t.text->getGlobalBounds(), width), line(t.line)));
        }
        for (const Thing* pop : {&panel.killPop, &panel.comboPop, &panel.timePop})
            EXPECT_TRUE(inside(seen(pop->sprite.getGlobalBounds(), width), line(GameOverPanel::Stats)));
        EXPECT_TRUE(inside(seen(panel.xpEmpty.getGlobalBounds(), width), line(GameOverPanel::XpBar)));
        EXPECT_TRUE(inside(seen(panel.xpTip.sprite.getGlobalBounds(), width), line(GameOverPanel::XpBar)));
        const sf::Sprite* buttons[] = {&panel.menuButton, &panel.restartButton, &panel.leaderboardButton};
        for (int32_t choice = 0; choice < 3; ++choice) {
            EXPECT_EQ(seen(buttons[choice]->getGlobalBounds(), width), onWindow(stage, GameOverPanel::buttonBox(choice)))
                << choice;
            EXPECT_FLOAT_EQ(std::fabs(buttons[choice]->getScale().x), stage.scale);
        }
        const sf::Vector2f at = panel.backdrop.getPosition(), extent = panel.backdrop.getSize();
        EXPECT_EQ(seen({at.x, at.y, extent.x, extent.y}, width), onWindow(stage, GameOverPanel::panelBox()));
    }
    game().layOutHud();
}

// What the panel says of the run: its score against the kept best (kept in settings.json for the
// next start), the wave it reached, and the rank only when the leaderboard gave one.
TEST_F(RunTest, PanelTellsTheScoreTheBestTheWaveAndTheRank)
{
    const GameOverPanel& panel = *game().panel;
    const auto text = [](const sf::Text& t) { return t.getString().toAnsiString(); };
    const auto endWith = [&](uint32_t score, double progress) {
        runOver(1, 1.f).score = score;
        game().mode->progress = progress;
        game().stats->resetRun();
        frameWithKeys({});
    };

    endWith(500, 0.3);
    EXPECT_EQ(text(panel.headingText), "Game over");
    EXPECT_EQ(text(panel.scoreText), "Score 500");
    EXPECT_EQ(text(panel.bestText), "New best!");
    EXPECT_EQ(text(panel.wavesText), "Reached wave 7");
    EXPECT_EQ(text(panel.rankText), "Leaderboard offline: no rank");
    Options kept(folder);
    kept.load(true);
    EXPECT_EQ(kept.bestScore, 500u) << "written at the run's end";

    clearWorld();
    endWith(300, 1.0);
    EXPECT_EQ(text(panel.bestText), "Best 500");
    EXPECT_EQ(text(panel.wavesText), "All 20 waves cleared");
    EXPECT_EQ(game().options.bestScore, 500u);

    clearWorld();
    game().options.invincible = true;  // an assisted run sets no best
    endWith(900, 0.0);
    EXPECT_EQ(text(panel.bestText), "Best 500");
    EXPECT_EQ(game().options.bestScore, 500u);
    EXPECT_EQ(text(panel.wavesText), "Reached wave 1");
    game().options.invincible = false;

    SessionOnline online(game(), folder);
    game().stats = std::make_unique<GameStats>(&online.service);
    game().stats->findBoard();
    online.service.runCallbacks();
    clearWorld();
    endWith(200, 0.0);
    EXPECT_EQ(text(panel.rankText), "") << "the upload is on its way";
    testing::internal::CaptureStdout();
    online.service.runCallbacks();
    testing::internal::GetCapturedStdout();
    frameWithKeys({});
    EXPECT_EQ(text(panel.rankText), "Leaderboard rank 1");
    game().stats = std::make_unique<GameStats>(nullptr);
}
