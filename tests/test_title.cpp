// The title menu: navigation with wrap and the locked nursery, the mode selector, choices.
#include "test_player_world.h"

#include "assets/Animation.h"
#include "menus/NullRenderTarget.h"
#include "menus/TitleMenu.h"

#include <optional>

class TitleTest : public PlayerWorld {
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        game().state = SessionState::Idle;
    }

    std::unique_ptr<TitleMenu> makeMenu()
    {
        return std::make_unique<TitleMenu>(960u, 540u, &target, &game());
    }
    // One menu frame with a push on a control, then one with the control let go.
    static void push(TitleMenu& menu, Control& control, float value)
    {
        control.read(value);
        menu.update(1.f / 60.f);
        control.read(0.f);
        menu.update(1.f / 60.f);
    }
    static bool plays(const Thing& thing, const char* name) { return thing.anim == game().findAnimation(name); }

    NullRenderTarget target{{960, 540}};
};

// The menu laid out from its pictures' sizes.
class TitleDrawing : public TitleTest {
protected:
    bool drawsTheSession() const override { return true; }
};

TEST_F(TitleTest, NavigationWrapsAndSkipsTheLockedNursery)
{
    struct Case {
        uint8_t unlocks;
        int32_t from;
        float vertical;  // 1 up, -1 down
        int32_t to;
        bool refused;
    };
    const Case cases[] = {
        {0, 0, 1.f, 4, false},   // up from Start wraps to Quit
        {0, 4, -1.f, 0, false},  // down from Quit wraps to Start
        {0, 1, -1.f, 3, true},   // the locked nursery is stepped over
        {0, 3, 1.f, 1, true},
        {1, 1, -1.f, 2, false},
    };
    for (const Case& c : cases) {
        game().settings.unlocks = c.unlocks;
        auto menu = makeMenu();
        menu->selection = c.from;
        push(*menu, game().input.vertical, c.vertical);
        EXPECT_EQ(menu->selection, c.to) << "from " << c.from << " unlocks " << int(c.unlocks);
        EXPECT_EQ(plays(menu->lock, "hud/menuanim/ico_lock_nah"), c.refused) << "from " << c.from;
        EXPECT_EQ(menu->choice, TitleChoice::None);
    }
}

TEST_F(TitleTest, ModeSelectorOnlyOnceUnlockedAndStartFollowsIt)
{
    auto menu = makeMenu();
    push(*menu, game().input.horizontal, 1.f);
    EXPECT_FALSE(menu->hard);

    game().settings.endlessUnlocked = true;
    menu->selection = TitleMenu::OptionsButton;  // the toggle works on any button
    push(*menu, game().input.horizontal, 1.f);
    EXPECT_TRUE(menu->hard);
    EXPECT_TRUE(plays(menu->modeIcon, "hud/menuanim/ico_mode_hard_select"));

    menu->selection = TitleMenu::Start;
    push(*menu, game().input.confirm, 1.f);
    EXPECT_EQ(menu->choice, TitleChoice::StartHard);

    menu->choice = TitleChoice::None;
    push(*menu, game().input.horizontal, -1.f);
    EXPECT_FALSE(menu->hard);
    push(*menu, game().input.confirm, 1.f);
    EXPECT_EQ(menu->choice, TitleChoice::StartNormal);
}

TEST_F(TitleTest, ChoicesAndTheirCameraMoves)
{
    struct Case {
        int32_t selection;
        bool platform;
        TitleChoice choice;
        sf::Vector2f target;
    };
    const Case cases[] = {
        {TitleMenu::LeaderboardButton, false, TitleChoice::None, {0.f, 0.f}},
        {TitleMenu::LeaderboardButton, true, TitleChoice::Leaderboard, {0.f, 130.f}},
        {TitleMenu::NurseryButton, false, TitleChoice::Nursery, {320.f, 180.f}},
        {TitleMenu::OptionsButton, false, TitleChoice::Options, {50.f, 180.f}},
        {TitleMenu::QuitButton, false, TitleChoice::Quit, {0.f, 0.f}},
    };
    game().settings.unlocks = 1;
    for (const Case& c : cases) {
        std::optional<SessionOnline> online;
        if (c.platform)
            online.emplace(game(), folder);
        game().camera.moveTarget = {0.f, 0.f};
        auto menu = makeMenu();
        menu->selection = c.selection;
        push(*menu, game().input.confirm, 1.f);
        EXPECT_EQ(menu->choice, c.choice) << "selection " << c.selection;
        EXPECT_EQ(game().camera.moveTarget, c.target) << "selection " << c.selection;
    }
}

TEST_F(TitleTest, AFreshUnlockBurstsTheLockAndClearsTheAlerts)
{
    game().settings.unlocks = 1;
    game().settings.newAlert = true;
    game().settings.bestiaryAlert = true;
    auto menu = makeMenu();
    EXPECT_TRUE(plays(menu->lock, "hud/menuanim/ico_lock_burst"));
    for (int i = 0; i < 200 && game().settings.newAlert; ++i)
        menu->update(0.05f);
    EXPECT_FALSE(game().settings.newAlert);
    EXPECT_FALSE(game().settings.bestiaryAlert);
}

TEST_F(TitleDrawing, LayoutFollowsTheTargetSize)
{
    auto menu = makeMenu();
    menu->update(0.f);
    const float s = 3.f;  // 960 / 320
    EXPECT_FLOAT_EQ(menu->logo.getPosition().x, 480.f);
    EXPECT_FLOAT_EQ(menu->logo.getPosition().y, 20.f * s);
    const float startHeight = static_cast<float>(menu->start.getTexture()->getSize().y);
    EXPECT_FLOAT_EQ(menu->start.getPosition().y, 270.f - (startHeight + 16.f) * s);
    EXPECT_FLOAT_EQ(menu->leaderboard.getPosition().y, menu->start.getPosition().y + startHeight * s);
    menu->draw();  // draws without a window of its own
}

// The mouse: hovering a button highlights it, a click chooses it, and the locked nursery refuses.
TEST_F(TitleDrawing, HoverHighlightsAndAClickChooses)
{
    auto menu = makeMenu();
    menu->update(0.f);  // laid out
    const auto pointAt = [&](const sf::Sprite& button, bool click) {
        const sf::FloatRect bounds = button.getGlobalBounds();
        game().input.pointer = Pointer{{bounds.left + bounds.width * 0.5f, bounds.top + bounds.height * 0.5f}, true, click};
        menu->update(0.f);
        game().input.pointer = Pointer{};
    };
    pointAt(menu->options, false);
    EXPECT_EQ(menu->selection, TitleMenu::OptionsButton);
    EXPECT_EQ(menu->choice, TitleChoice::None);
    pointAt(menu->nursery, true);
    EXPECT_EQ(menu->selection, TitleMenu::OptionsButton) << "the locked nursery takes no highlight";
    EXPECT_TRUE(plays(menu->lock, "hud/menuanim/ico_lock_nah"));
    pointAt(menu->leaderboard, true);
    EXPECT_EQ(menu->selection, TitleMenu::LeaderboardButton);
    pointAt(menu->start, true);
    EXPECT_EQ(menu->choice, TitleChoice::StartNormal);
}
