// The options menu: row navigation, each row's value and its limits, the held repeat, what is
// asked of the program, the mouse, and leaving with Back or the back control.
#include "SessionFixture.h"

#include "app/Display.h"
#include "menus/OptionsMenu.h"

#include <memory>
#include <string>
#include <vector>

namespace {
class OptionsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The menu starts at 960 x 540, which the layout test shows is the 320 x 180 stage at
        // scale 3 with no margins.
        menu = std::make_unique<OptionsMenu>(960, 540, game);
        // Each UI sound name the menu plays is collected here instead of being played, so tests
        // can compare the exact order of Move and Select cues.
        menu->uiSound = [this](const std::string& name) { sounds.push_back(name); };
    }

    // One frame with the controls read at these values, as the input poll would.
    void frame(float h, float v, float c, float dt = 0.f, float b = 0.f)
    {
        // All four controls are read on each frame, and those left at zero read as released, so
        // the next nonzero reading counts as a new push.
        game->input.horizontal.read(h);
        game->input.vertical.read(v);
        game->input.confirm.read(c);
        game->input.back.read(b);
        menu->update(dt);
        // Clearing the pointer after the update makes a mouse position or click last exactly one
        // frame.
        game->input.pointer = Pointer{};
    }
    // Press and release.
    void tap(float h, float v, float c, float b = 0.f)
    {
        // The release frame matters: a held direction moves only once, so two taps without a zero
        // frame between them would count as one push.
        frame(h, v, c, 0.f, b);
        frame(0.f, 0.f, 0.f);
    }
    void up() { tap(0.f, 1.f, 0.f); }
    void down() { tap(0.f, -1.f, 0.f); }
    // Horizontal readings are inverted here: +1 pushes left and -1 pushes right, which matches the
    // repeat test, where frame(-1, ...) raises the music volume.
    void left() { tap(1.f, 0.f, 0.f); }
    void right() { tap(-1.f, 0.f, 0.f); }
    void confirm() { tap(0.f, 0.f, 1.f); }
    void back() { tap(0.f, 0.f, 0.f, 1.f); }
    void select(int32_t row)
    {
        // Jumps to a row without a Move cue and empties sounds, so each check counts only the cues
        // that come after it.
        menu->selection = row;
        sounds.clear();
    }
    // The mouse at logical (x, y) of the 320 x 180 screen.
    void mouse(float x, float y, bool click)
    {
        // stage().at maps logical coordinates to window pixels at the current scale and margins,
        // so a logical point hits the same row at any window size.
        game->input.pointer = Pointer{menu->stage().at(x, y), true, click};
        frame(0.f, 0.f, 0.f);
    }
    // Row 0 gives ROWS.top + step / 2, and row 2 gives top + 2.5 * step.
    static float rowMiddle(int32_t row) { return OptionsMenu::ROWS.top + OptionsMenu::ROWS.step * (row + 0.5f); }

    std::unique_ptr<OptionsMenu> menu;
    std::vector<std::string> sounds;
};

// The menu with a real window.
class OptionsDrawing : public OptionsTest {
protected:
    bool drawsTheSession() const override { return true; }
};

using Strings = std::vector<std::string>;
}

TEST_F(OptionsTest, UpAndDownWrapOverTheRows)
{
    // The menu opens on FULLSCREEN_ROW, so up wraps to the last row, BACK_ROW, and down wraps back
    // again.
    up();
    EXPECT_EQ(menu->selection, OptionsMenu::BACK_ROW);
    down();
    EXPECT_EQ(menu->selection, OptionsMenu::FULLSCREEN_ROW);
    for (int i = 0; i < OptionsMenu::ROW_COUNT; ++i)
        down();
    EXPECT_EQ(menu->selection, OptionsMenu::FULLSCREEN_ROW);
    // The cues are 1 up, 1 down and ROW_COUNT downs, which makes ROW_COUNT + 2 Move cues.
    EXPECT_EQ(sounds, Strings(OptionsMenu::ROW_COUNT + 2, "UI/Move"));
    // Two frames with the same down reading move only on the first one, to the row below
    // FULLSCREEN_ROW.
    frame(0.f, -1.f, 0.f);
    frame(0.f, -1.f, 0.f);
    EXPECT_EQ(menu->selection, OptionsMenu::MUSIC_ROW) << "a held direction moves once";
}

// Each row from its default, pushed `pushes` times to one side: what it shows and where it stops.
TEST_F(OptionsTest, SidePushesChangeEachValueWithinItsLimits)
{
    struct Case {
        int32_t row;
        int pushes;  // positive: right
        std::string shown;
    };
    // Music moves 10 percent per push (see the next test), so -3 pushes reaching 50% means it
    // starts from 80%. The -20 and +5 cases show the clamps at Off and 100%, and speed stops at
    // 60% and 100%. Switches flip on each push, so Shake is Off after one push and On after two.
    const Case cases[] = {
        {OptionsMenu::MUSIC_ROW, -3, "50%"},   {OptionsMenu::MUSIC_ROW, -20, "Off"},
        {OptionsMenu::MUSIC_ROW, 5, "100%"},   {OptionsMenu::EFFECTS_ROW, 3, "100%"},
        {OptionsMenu::EFFECTS_ROW, -12, "Off"}, {OptionsMenu::SHAKE_ROW, 1, "Off"},
        {OptionsMenu::SHAKE_ROW, 2, "On"},     {OptionsMenu::FLASHES_ROW, -1, "Off"},
        {OptionsMenu::SPEED_ROW, -1, "90%"},   {OptionsMenu::SPEED_ROW, -9, "60%"},
        {OptionsMenu::SPEED_ROW, 2, "100%"},   {OptionsMenu::INVINCIBLE_ROW, 1, "On"},
        {OptionsMenu::VSYNC_ROW, 1, "Off"},
    };
    for (const Case& c : cases) {
        // Fresh default options for each case, keeping the save folder, so each row starts from
        // its default and changed starts false.
        game->options = Options(game->options.folder);
        select(c.row);
        for (int i = 0; i < std::abs(c.pushes); ++i)
            c.pushes > 0 ? right() : left();
        EXPECT_EQ(menu->valueText(c.row), c.shown) << "row " << c.row << ", " << c.pushes << " pushes";
        EXPECT_TRUE(game->options.changed) << "row " << c.row;
        // Pushes past a limit still play UI/Select. Music at -20 gives twenty cues, although from
        // 80% the value stops after eight pushes.
        EXPECT_EQ(sounds, Strings(std::abs(c.pushes), "UI/Select")) << "each change is heard, row " << c.row;
    }
    // The VSYNC case sets this flag on the menu, and resetting game->options does not touch it.
    EXPECT_TRUE(menu->verticalSyncAsked);
}

TEST_F(OptionsTest, MusicVolumeZeroTurnsTheSavedMusicFlagOff)
{
    select(OptionsMenu::MUSIC_ROW);
    game->options.musicVolume = 10;
    // Volume and the saved music flag move together: reaching zero clears settings.musicOn, and
    // the first step up sets it again.
    left();
    EXPECT_EQ(game->options.musicVolume, 0);
    EXPECT_FALSE(game->settings.musicOn);
    right();
    EXPECT_EQ(game->options.musicVolume, 10);
    EXPECT_TRUE(game->settings.musicOn);
}

TEST_F(OptionsTest, WindowScaleAsksForTheNextSizeWithinTwoToSix)
{
    struct Case {
        unsigned width;
        bool fullscreen;
        int step;
        unsigned asked;
    };
    // The current scale is windowWidth / 320. At 960 (3x), right asks for 4 and left for 2. At 640
    // (2x), left still asks for 2, and at 1920 (6x), right still asks for 6. In fullscreen nothing
    // is asked and the value stays 0.
    const Case cases[] = {
        {960, false, 1, 4}, {960, false, -1, 2}, {640, false, -1, 2}, {1920, false, 1, 6}, {1920, true, 1, 0},
    };
    select(OptionsMenu::SCALE_ROW);
    for (const Case& c : cases) {
        game->settings.windowWidth = c.width;
        game->settings.fullscreen = c.fullscreen;
        menu->windowScaleAsked = 0;
        c.step > 0 ? right() : left();
        EXPECT_EQ(menu->windowScaleAsked, c.asked) << c.width << (c.fullscreen ? " fullscreen" : "");
    }
    // This check runs after the last case, which left the settings in fullscreen.
    EXPECT_EQ(menu->valueText(OptionsMenu::SCALE_ROW), "-") << "no scale in fullscreen";
}

TEST_F(OptionsTest, AHeldPushRepeatsOnNumbersButNotOnSwitches)
{
    select(OptionsMenu::MUSIC_ROW);
    game->options.musicVolume = 0;
    // A fresh push acts on its first frame, raising the volume from 0 to 10 with dt zero.
    frame(-1.f, 0.f, 0.f, 0.f);
    EXPECT_EQ(game->options.musicVolume, 10);
    frame(-1.f, 0.f, 0.f, OptionsMenu::REPEAT_DELAY * 0.5f);
    EXPECT_EQ(game->options.musicVolume, 10) << "no repeat before the delay";
    // Held time now totals REPEAT_DELAY + 2.5 intervals. Repeats fall at the delay and at one and
    // two intervals after it, three steps in all, taking 10 to 40.
    frame(-1.f, 0.f, 0.f, OptionsMenu::REPEAT_DELAY * 0.5f + OptionsMenu::REPEAT_INTERVAL * 2.5f);
    EXPECT_EQ(game->options.musicVolume, 40);
    // A released frame resets the hold, so the next push steps at once even though a full second
    // has passed.
    frame(0.f, 0.f, 0.f, 1.f);
    frame(-1.f, 0.f, 0.f, 0.f);
    EXPECT_EQ(game->options.musicVolume, 50) << "a new push counts at once";

    select(OptionsMenu::SHAKE_ROW);
    frame(0.f, 0.f, 0.f);
    // Two seconds of holding would repeat a number many times, but a switch flips only on the
    // push. Shake goes from its default On to Off just once.
    for (int i = 0; i < 10; ++i)
        frame(-1.f, 0.f, 0.f, 0.2f);
    EXPECT_FALSE(game->options.screenShake) << "a held push flips a switch once";
}

TEST_F(OptionsTest, ConfirmFlipsSwitchesAndOpensControlsButLeavesNumbersAlone)
{
    select(OptionsMenu::INVINCIBLE_ROW);
    confirm();
    EXPECT_TRUE(game->options.invincible);
    select(OptionsMenu::EFFECTS_ROW);
    confirm();
    // Confirm on a number row changes nothing.
    EXPECT_EQ(game->options.effectsVolume, Options::DEFAULT_EFFECTS_VOLUME);
    select(OptionsMenu::FULLSCREEN_ROW);
    confirm();
    EXPECT_TRUE(menu->fullscreenAsked);
    // The menu only raises fullscreenAsked. The drawing test below does the actual switch with
    // switchFullscreen.
    EXPECT_FALSE(game->settings.fullscreen) << "the program switches the window";
    select(OptionsMenu::CONTROLS_ROW);
    confirm();
    EXPECT_TRUE(menu->controlsAsked);
    EXPECT_FALSE(menu->done);
}

// Back and the back control leave from any row, save both files and start the next visit on top.
TEST_F(OptionsTest, LeavingSavesTheSettingsAndTheOptions)
{
    for (bool withTheBackControl : {false, true}) {
        select(OptionsMenu::EFFECTS_ROW);
        // A left push on Effects marks the options changed, so the checks below can show they were
        // written.
        left();
        ASSERT_TRUE(game->options.changed);
        if (withTheBackControl) {
            back();
        } else {
            select(OptionsMenu::BACK_ROW);
            confirm();
        }
        EXPECT_TRUE(menu->done);
        menu->done = false;
        // Leaving resets the selection to the top row for the next visit.
        EXPECT_EQ(menu->selection, OptionsMenu::FULLSCREEN_ROW);
        EXPECT_FALSE(game->options.changed) << "the options were written";
        EXPECT_FALSE(game->settings.changed);
        // Leaving also sends the camera to move to (160, 0).
        EXPECT_EQ(game->camera.moveTarget, sf::Vector2f(160.f, 0.f));
    }
}

TEST_F(OptionsTest, TheMouseHighlightsARowAndAClickChangesOrChoosesIt)
{
    // Hovering alone selects the row with one Move cue and changes no value.
    mouse(100.f, rowMiddle(OptionsMenu::SPEED_ROW), false);
    EXPECT_EQ(menu->selection, OptionsMenu::SPEED_ROW);
    EXPECT_EQ(sounds, Strings{"UI/Move"});
    mouse(100.f, rowMiddle(OptionsMenu::SPEED_ROW), true);
    // x = 100 lies left of the value, so the click lowers speed from 100 to 90. The click at x =
    // 250 lies right of it and raises it back.
    EXPECT_EQ(game->options.gameSpeed, 90) << "left of the value lowers it";
    mouse(250.f, rowMiddle(OptionsMenu::SPEED_ROW), true);
    EXPECT_EQ(game->options.gameSpeed, 100) << "right of it raises it";
    mouse(10.f, rowMiddle(OptionsMenu::MUSIC_ROW), true);
    EXPECT_EQ(menu->selection, OptionsMenu::SPEED_ROW) << "outside the column nothing happens";
    // A click on the Back row leaves, as Confirm would.
    mouse(160.f, rowMiddle(OptionsMenu::BACK_ROW), true);
    EXPECT_TRUE(menu->done);
}

// Any window shape: the column at a whole scale, centred, wholly inside the window.
TEST_F(OptionsTest, LayoutStandsOnTheStageAtEveryWindowShape)
{
    struct Shape {
        unsigned width, height;
        float scale, left, top;
    };
    // The scale is the largest whole number that fits 320 x 180, and the remainder is split into
    // margins. 1366 x 768 gives 4 (1280 x 720) with margins of 43 and 24. 1280 x 800 gives 4 with
    // 0 and 40. 1024 x 768 gives 3 (960 x 540) with 32 and 114.
    for (const Shape shape : {Shape{960, 540, 3.f, 0.f, 0.f}, Shape{1366, 768, 4.f, 43.f, 24.f},
                              Shape{1280, 800, 4.f, 0.f, 40.f}, Shape{1024, 768, 3.f, 32.f, 114.f},
                              Shape{3840, 2160, 12.f, 0.f, 0.f}}) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        game->settings.windowWidth = shape.width;
        game->settings.windowHeight = shape.height;
        select(OptionsMenu::MUSIC_ROW);
        // One frame lets the menu pick up the new window size from the settings and lay itself out
        // again.
        frame(0.f, 0.f, 0.f);
        const float s = shape.scale;
        EXPECT_FLOAT_EQ(menu->leftArrow.sprite.getScale().x, s);
        EXPECT_FLOAT_EQ(menu->leftArrow.sprite.getPosition().y, shape.top + rowMiddle(OptionsMenu::MUSIC_ROW) * s);
        // The arrows are mirrored about logical x = 222, so their window x positions average to
        // left + 222 * scale.
        EXPECT_FLOAT_EQ(menu->leftArrow.sprite.getPosition().x + menu->rightArrow.sprite.getPosition().x,
                        2.f * (shape.left + 222.f * s))
            << "the arrows stand either side of the value";
        const sf::FloatRect last = OptionsMenu::ROWS.rect(OptionsMenu::ROW_COUNT - 1, menu->stage());
        const sf::FloatRect window(0.f, 0.f, static_cast<float>(shape.width), static_cast<float>(shape.height));
        EXPECT_TRUE(window.contains(last.left, last.top) && window.contains(last.left + last.width, last.top + last.height));
    }
}

// The menu asks for the switch; the program re-creates the real window and shows the menu
// again. Switching back and forth must keep a working window and a layout that follows it.
TEST_F(OptionsDrawing, FullscreenSwitchedManyTimesKeepsAWorkingWindow)
{
    sf::RenderWindow window(sf::VideoMode(960, 540), "options test");
    for (int i = 1; i <= 4; ++i) {
        // There is no select here: the menu opens on FULLSCREEN_ROW, so each confirm asks for the
        // switch.
        confirm();
        ASSERT_TRUE(menu->fullscreenAsked);
        menu->fullscreenAsked = false;
        // The window is switched first, and then showSettings refreshes the menu from the new
        // settings.
        ASSERT_TRUE(switchFullscreen(window, *game));
        menu->showSettings();
        const bool fullscreen = i % 2 == 1;
        ASSERT_EQ(game->settings.fullscreen, fullscreen);
        EXPECT_TRUE(window.isOpen());
        EXPECT_EQ(window.getSize().x, game->settings.windowWidth);
        EXPECT_EQ(game->canvas->sceneTexture.getSize().x, game->settings.windowWidth);
        EXPECT_EQ(menu->valueText(OptionsMenu::FULLSCREEN_ROW), fullscreen ? "On" : "Off");
        EXPECT_FLOAT_EQ(menu->stage().scale, stageFor(window.getSize()).scale);
        window.clear();
        menu->draw(window);
        window.display();
    }
    // Four switches, an even number, bring the window back to 960 wide, and the settings stay
    // marked for saving.
    EXPECT_EQ(game->settings.windowWidth, 960u);
    EXPECT_TRUE(game->settings.changed);
}

TEST_F(OptionsDrawing, WindowScaleResizesTheWindowAndTheScene)
{
    sf::RenderWindow window(sf::VideoMode(960, 540), "options test", display::WINDOWED_STYLE);
    select(OptionsMenu::SCALE_ROW);
    left();
    ASSERT_EQ(menu->windowScaleAsked, 2u);
    // The window and scene texture become 320 x 180 times the asked scale: 2 gives 640 x 360, and
    // 3 afterwards gives back a height of 540.
    ASSERT_TRUE(display::resizeWindow(window, *game, menu->windowScaleAsked));
    EXPECT_EQ(window.getSize(), sf::Vector2u(640, 360));
    EXPECT_EQ(game->canvas->sceneTexture.getSize(), sf::Vector2u(640, 360));
    EXPECT_EQ(game->settings.windowWidth, 640u);
    EXPECT_EQ(menu->valueText(OptionsMenu::SCALE_ROW), "2x");
    window.clear();
    menu->draw(window);
    window.display();
    ASSERT_TRUE(display::resizeWindow(window, *game, 3));
    EXPECT_EQ(game->settings.windowHeight, 540u);
}
