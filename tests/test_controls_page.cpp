// The controls page: binding the next key to a row, the swap rule seen from the page, Escape
// kept on Back, reset to defaults, leaving, and the mouse.
#include "SessionFixture.h"

#include "menus/ControlsPage.h"
#include "menus/MenuText.h"

#include <memory>
#include <string>
#include <vector>

namespace {
class ControlsPageTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        page = std::make_unique<ControlsPage>(game);
        page->uiSound = [](const std::string&) {};
    }

    // A frame in which `key` went down (as the window reports it), then one in which it is up.
    void press(sf::Keyboard::Key key)
    {
        InputState& input = game->input;
        input.forgetTaps();
        input.latchKey(key);
        input.poll(0.f);
        page->update(0.f);
        input.forgetTaps();
        input.keyboardActivity = true;
        input.poll(0.f);
        page->update(0.f);
    }
    // Confirm on the row of `action`, then `key`.
    void rebind(Action action, sf::Keyboard::Key key)
    {
        page->selection = static_cast<int32_t>(action);
        press(sf::Keyboard::Enter);
        ASSERT_TRUE(page->waiting);
        press(key);
        EXPECT_FALSE(page->waiting);
    }
    const std::vector<sf::Keyboard::Key>& keysOf(Action action) { return game->options.binding(action).keys; }
    static bool has(const std::vector<sf::Keyboard::Key>& keys, sf::Keyboard::Key key)
    {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    std::unique_ptr<ControlsPage> page;
};
}

TEST_F(ControlsPageTest, ConfirmWaitsAndTheNextKeyIsBound)
{
    rebind(Action::Jump, sf::Keyboard::K);
    EXPECT_EQ(keysOf(Action::Jump).front(), sf::Keyboard::K);
    EXPECT_EQ(page->keysText(Action::Jump).substr(0, 3), "K, ");
    EXPECT_TRUE(game->options.changed);
    EXPECT_FALSE(page->waiting) << "the new key's frame does not ask again";
}

// Within a context a taken key is swapped, so no action is left unbound; across contexts it is
// shared; Escape never leaves Back.
TEST_F(ControlsPageTest, TakenKeysAreSwappedAndEscapeStaysOnBack)
{
    rebind(Action::Drill, sf::Keyboard::Z);  // Z was play's jump
    EXPECT_EQ(keysOf(Action::Drill).front(), sf::Keyboard::Z);
    EXPECT_FALSE(has(keysOf(Action::Jump), sf::Keyboard::Z));
    EXPECT_TRUE(has(keysOf(Action::Jump), sf::Keyboard::Down)) << "jump got drill's old key";
    EXPECT_TRUE(has(keysOf(Action::Confirm), sf::Keyboard::Z)) << "the menus keep Z on confirm";

    rebind(Action::Back, sf::Keyboard::BackSpace);
    EXPECT_EQ(keysOf(Action::Back).front(), sf::Keyboard::BackSpace);
    EXPECT_TRUE(has(keysOf(Action::Back), sf::Keyboard::Escape));

    rebind(Action::Confirm, sf::Keyboard::Escape);
    EXPECT_TRUE(has(keysOf(Action::Back), sf::Keyboard::Escape)) << "Escape cannot be taken from back";

    for (int i = 0; i < ACTION_COUNT; ++i)
        EXPECT_FALSE(keysOf(static_cast<Action>(i)).empty()) << actionName(static_cast<Action>(i));
}

// A player who changes their mind presses Escape: nothing is bound (a jump on Escape would have
// taken pause's key), except on pause, where Escape is a key like any other.
TEST_F(ControlsPageTest, EscapeWhileWaitingGivesUpExceptOnPause)
{
    const auto defaults = Options::defaultBindings();
    page->selection = static_cast<int32_t>(Action::Jump);
    press(sf::Keyboard::Enter);
    press(sf::Keyboard::Escape);
    EXPECT_FALSE(page->waiting);
    EXPECT_FALSE(page->done) << "the Escape that gave up does not also leave";
    EXPECT_EQ(keysOf(Action::Jump), defaults[static_cast<size_t>(Action::Jump)].keys);
    EXPECT_EQ(keysOf(Action::Pause), defaults[static_cast<size_t>(Action::Pause)].keys);

    rebind(Action::Pause, sf::Keyboard::P);
    rebind(Action::Pause, sf::Keyboard::Escape);
    EXPECT_EQ(keysOf(Action::Pause).front(), sf::Keyboard::Escape);
}

TEST_F(ControlsPageTest, ResetBringsTheDefaultsBackAndBackLeaves)
{
    rebind(Action::Left, sf::Keyboard::J);
    page->selection = ControlsPage::RESET_ROW;
    press(sf::Keyboard::Enter);
    EXPECT_FALSE(page->waiting);
    EXPECT_EQ(game->options.bindings[0].keys, Options::defaultBindings()[0].keys);

    press(sf::Keyboard::Escape);
    EXPECT_TRUE(page->done);
    EXPECT_EQ(page->selection, 0);
}

TEST_F(ControlsPageTest, AClickChoosesARowAndAPadButtonBindsWhileWaiting)
{
    const menutext::Rows& rows = ControlsPage::ROWS;
    game->input.pointer = Pointer{page->stage().at(160.f, rows.top + rows.step * 5.5f), true, false};
    page->update(0.f);
    EXPECT_EQ(page->selection, 5);
    EXPECT_FALSE(page->waiting) << "a hover only highlights";
    game->input.pointer.clicked = true;
    page->update(0.f);
    EXPECT_TRUE(page->waiting);
    game->input.pointer = Pointer{};

    game->input.latchButton(3);  // as the pad's events report it
    page->update(0.f);
    game->input.forgetTaps();
    EXPECT_FALSE(page->waiting);
    EXPECT_EQ(game->options.binding(Action::Drill).buttons.front(), 3);
    page->buttonPressed(2);
    EXPECT_EQ(game->options.binding(Action::Drill).buttons.front(), 3) << "no longer waiting";
}

TEST_F(ControlsPageTest, ARowTooLongToShowSaysHowManyMoreKeysWork)
{
    EXPECT_EQ(page->keysText(Action::Jump), "Return, Z, X +3");
    EXPECT_EQ(page->keysText(Action::Pause), "Escape");
}

// The face buttons wear the names printed on the player's kind of pad: south is A, Cross or B.
TEST(PadButtonLabels, EachFamilyNamesItsFaceButtons)
{
    const struct Case {
        PadFamily family;
        const char *south, *east, *start;
    } cases[] = {
        {PadFamily::Xbox, "A", "B", "Start"},
        {PadFamily::PlayStation, "Cross", "Circle", "Options"},
        {PadFamily::Nintendo, "B", "A", "+"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menutext::padButtonLabel(SDL_CONTROLLER_BUTTON_A, c.family), c.south);
        EXPECT_EQ(menutext::padButtonLabel(SDL_CONTROLLER_BUTTON_B, c.family), c.east);
        EXPECT_EQ(menutext::padButtonLabel(SDL_CONTROLLER_BUTTON_START, c.family), c.start);
        EXPECT_EQ(menutext::padButtonLabel(SDL_CONTROLLER_BUTTON_DPAD_UP, c.family), "D-pad up");
    }
    EXPECT_EQ(menutext::padButtonLabel(SDL_CONTROLLER_BUTTON_PADDLE1), "paddle1");
}
