// The title menu: navigation with wrap and the locked nursery, the mode selector, choices.
#include "test_player_world.h"

#include "assets/Animation.h"
#include "menus/NullRenderTarget.h"
#include "menus/TitleMenu.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

// Every test builds its menus over the PlayerWorld session with the state set to Idle first. They
// draw into a 960 by 540 render target that has no window.
class TitleTest : public PlayerWorld {
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        game().state = SessionState::Idle;
    }

    std::unique_ptr<TitleMenu> makeMenu()
    {
        // The menu's size matches the target's 960 by 540, which the layout tests scale from.
        return std::make_unique<TitleMenu>(960u, 540u, &target, &game());
    }
    // One menu frame with a push on a control, then one with the control let go.
    static void push(TitleMenu& menu, Control& control, float value)
    {
        control.read(value);
        menu.update(1.f / 60.f);
        // Letting go on the second frame means consecutive pushes in one test each start from a
        // released control.
        control.read(0.f);
        menu.update(1.f / 60.f);
    }
    // This compares pointers, so it holds only when findAnimation returns the same Animation
    // object the menu plays for that name.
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
    // Indices run from Start at 0 to Quit at 4, with the nursery at 2. Vertical 1 moves up to a
    // lower index and wraps at both ends. With unlocks 0, a step that would land on 2 jumps past
    // it to 3 or 1, and the lock plays its refusal. With unlocks 1 the nursery is reached
    // normally. No move ever sets a choice.
    const Case cases[] = {
        {0, 0, 1.f, 4, false},   // up from Start wraps to Quit
        {0, 4, -1.f, 0, false},  // down from Quit wraps to Start
        {0, 1, -1.f, 3, true},   // the locked nursery is stepped over
        {0, 3, 1.f, 1, true},
        {1, 1, -1.f, 2, false},
    };
    for (const Case& c : cases) {
        // Each case sets unlocks and then builds a fresh menu, so no selection or lock animation
        // carries over between cases.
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
    // While endless is not unlocked, a horizontal push leaves the mode on normal.
    push(*menu, game().input.horizontal, 1.f);
    EXPECT_FALSE(menu->hard);

    game().settings.endlessUnlocked = true;
    menu->selection = TitleMenu::OptionsButton;  // the toggle works on any button
    push(*menu, game().input.horizontal, 1.f);
    EXPECT_TRUE(menu->hard);
    EXPECT_TRUE(plays(menu->modeIcon, "hud/menuanim/ico_mode_hard_select"));

    menu->selection = TitleMenu::Start;
    // Confirming on Start picks the start choice for the current mode, which is hard here.
    push(*menu, game().input.confirm, 1.f);
    EXPECT_EQ(menu->choice, TitleChoice::StartHard);

    // The choice stays set once made, so it is reset here to see the next confirm's result.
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
    // The leaderboard needs an online session. Without one, confirming it chooses nothing and
    // leaves the camera still. With one, it chooses and aims the camera at (0, 130). Nursery and
    // Options aim the camera at (320, 180) and (50, 180). Quit chooses without moving it.
    const Case cases[] = {
        {TitleMenu::LeaderboardButton, false, TitleChoice::None, {0.f, 0.f}},
        {TitleMenu::LeaderboardButton, true, TitleChoice::Leaderboard, {0.f, 130.f}},
        {TitleMenu::NurseryButton, false, TitleChoice::Nursery, {320.f, 180.f}},
        {TitleMenu::OptionsButton, false, TitleChoice::Options, {50.f, 180.f}},
        {TitleMenu::QuitButton, false, TitleChoice::Quit, {0.f, 0.f}},
    };
    // Unlocks 1 opens the nursery, so confirming it is not refused.
    game().settings.unlocks = 1;
    for (const Case& c : cases) {
        // The online session lives only for its own pass of the loop, so later cases run without
        // it.
        std::optional<SessionOnline> online;
        if (c.platform)
            online.emplace(game(), folder);
        // The camera target belongs to the shared session, so it is reset before each case to see
        // only that confirm's move.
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
    // With the nursery newly unlocked and both alerts on, the lock plays its burst from the moment
    // the menu is built.
    game().settings.unlocks = 1;
    game().settings.newAlert = true;
    game().settings.bestiaryAlert = true;
    auto menu = makeMenu();
    EXPECT_TRUE(plays(menu->lock, "hud/menuanim/ico_lock_burst"));
    // The loop updates in 0.05 s steps until the alert clears, capped at 200 steps (10 s), so a
    // stuck alert fails the check instead of hanging. Clearing newAlert must also clear
    // bestiaryAlert.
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
    // Worked layout: the logo's x is 480, half of 960, and its y is stage 20 times 3, or 60.
    // Start's y is half the height, 270, less its picture height plus 16, times 3. This matches
    // the stage sums in MenuPicturesFitTheirPlaces. Leaderboard follows one scaled button height
    // below.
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
    // The pointer goes to the button's centre for one zero-length update and is cleared after.
    // Each call is therefore a single hover or click, and no pointer is left for later updates.
    const auto pointAt = [&](const sf::Sprite& button, bool click) {
        const sf::FloatRect bounds = button.getGlobalBounds();
        game().input.pointer = Pointer{{bounds.left + bounds.width * 0.5f, bounds.top + bounds.height * 0.5f}, true, click};
        menu->update(0.f);
        game().input.pointer = Pointer{};
    };
    pointAt(menu->options, false);
    EXPECT_EQ(menu->selection, TitleMenu::OptionsButton);
    EXPECT_EQ(menu->choice, TitleChoice::None);
    // A click on the locked nursery neither moves the highlight nor chooses anything; it plays the
    // refusal instead.
    pointAt(menu->nursery, true);
    EXPECT_EQ(menu->selection, TitleMenu::OptionsButton) << "the locked nursery takes no highlight";
    EXPECT_TRUE(plays(menu->lock, "hud/menuanim/ico_lock_nah"));
    // Clicking Leaderboard moves the highlight. Start's click then chooses a normal start, since
    // hard mode is off.
    pointAt(menu->leaderboard, true);
    EXPECT_EQ(menu->selection, TitleMenu::LeaderboardButton);
    pointAt(menu->start, true);
    EXPECT_EQ(menu->choice, TitleChoice::StartNormal);
}

// The icons stand beside the column, never on a button, and everything stays on the stage at
// every window shape the options allow; pictures land on whole window pixels.
TEST_F(TitleDrawing, IconsBesideTheColumnOnTheStageAtEveryWindowShape)
{
    // These settings turn on every optional piece: the mode selector, the lock, the alert and,
    // through the Damaged trouble, the notice. The old trouble value is kept so it can be restored
    // at the end.
    game().settings.endlessUnlocked = true;
    game().settings.unlocks = 0;  // the lock shows
    game().settings.newAlert = true;
    game().settings.bestiaryAlert = true;
    const SaveData::Trouble before = game().settings.trouble;
    game().settings.trouble = SaveData::Trouble::Damaged;  // the notice shows
    // The window shapes cover 16:9, 16:10 and 4:3, from 640 by 360 up to 3840 by 2160.
    const sf::Vector2u sizes[] = {{960, 540}, {1280, 800}, {1024, 768}, {3840, 2160}, {640, 360}, {1920, 1200}};
    for (const sf::Vector2u size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        NullRenderTarget shape(size);
        TitleMenu menu(size.x, size.y, &shape, &game());
        menu.update(0.f);
        // onStage is the whole Stage::WIDTH by Stage::HEIGHT stage mapped into window pixels by
        // stageFor. inside requires a rectangle to lie wholly within it.
        const Stage stage = stageFor(size);
        const sf::FloatRect onStage = stage.rect(0.f, 0.f, Stage::WIDTH, Stage::HEIGHT);
        const auto inside = [&](const sf::FloatRect& r) {
            return r.left >= onStage.left && r.top >= onStage.top && r.left + r.width <= onStage.left + onStage.width &&
                   r.top + r.height <= onStage.top + onStage.height;
        };

        const std::pair<const char*, const sf::Sprite*> buttons[] = {
            {"Start", &menu.start}, {"Leaderboard", &menu.leaderboard}, {"Nursery", &menu.nursery},
            {"Options", &menu.options}, {"Quit", &menu.quit}};
        const std::pair<const char*, const sf::Sprite*> icons[] = {
            {"lock", &menu.lock.sprite}, {"alert", &menu.alert.sprite}, {"left arrow", &menu.arrowLeft.sprite},
            {"mode icon", &menu.modeIcon.sprite}, {"right arrow", &menu.arrowRight.sprite}};
        for (const auto& [name, sprite] : buttons) {
            EXPECT_TRUE(inside(sprite->getGlobalBounds())) << name;
            // Buttons must draw at the stage's scale.
            EXPECT_FLOAT_EQ(sprite->getScale().x, stage.scale) << name;
        }
        EXPECT_TRUE(inside(menu.logo.getGlobalBounds()));
        EXPECT_TRUE(inside(menu.noticeBacking.getGlobalBounds()));
        for (size_t i = 0; i < std::size(icons); ++i) {
            const sf::FloatRect icon = icons[i].second->getGlobalBounds();
            EXPECT_TRUE(inside(icon)) << icons[i].first;
            // Icon corners must land on whole pixels, meaning the left and top equal their rounded
            // values exactly.
            EXPECT_EQ(icon.left, std::round(icon.left)) << icons[i].first;
            EXPECT_EQ(icon.top, std::round(icon.top)) << icons[i].first;
            for (const auto& [name, button] : buttons)
                EXPECT_FALSE(icon.intersects(button->getGlobalBounds())) << icons[i].first << " covers " << name;
            // Starting j after i checks each pair of icons once.
            for (size_t j = i + 1; j < std::size(icons); ++j)
                EXPECT_FALSE(icon.intersects(icons[j].second->getGlobalBounds()))
                    << icons[i].first << " overlaps " << icons[j].first;
        }
        for (const auto& [name, button] : buttons)
            EXPECT_FALSE(menu.noticeBacking.getGlobalBounds().intersects(button->getGlobalBounds())) << name;
        // Beside their buttons: the lock on Nursery's row, the selector on Start's.
        const auto sameRow = [](const sf::Sprite& icon, const sf::Sprite& button) {
            const sf::FloatRect a = icon.getGlobalBounds(), b = button.getGlobalBounds();
            // An icon counts as on a button's row when its vertical middle lies strictly between
            // the button's top and bottom.
            const float middle = a.top + a.height / 2.f;
            return middle > b.top && middle < b.top + b.height;
        };
        EXPECT_TRUE(sameRow(menu.lock.sprite, menu.nursery));
        EXPECT_TRUE(sameRow(menu.modeIcon.sprite, menu.start));
    }
    // This restores the trouble value for later tests that share these settings.
    game().settings.trouble = before;
}
