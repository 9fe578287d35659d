/*
 * Shows every action as a row of its bound keys and controller buttons, followed by a "Reset to
 * defaults" row and a Back row. Each frame, update does one of two things. While waiting, it takes
 * the player's next key, button or click. Otherwise it moves the selection or chooses the selected
 * row. Choosing an action row only starts the wait; bind then writes the choice into the session's
 * options and marks them changed. The draw method reads the same selection and waiting state to
 * lay out a panel with a heading, a bar under the selected row and three columns per action row.
 */
#include "menus/ControlsPage.h"

#include "menus/UiSound.h"
#include "session/GameStuff.h"

namespace {
constexpr float PANEL_LEFT = 16.f, PANEL_WIDTH = 288.f;
constexpr float HEADING_Y = 12.f;
constexpr float FIRST_ROW_Y = 24.f, ROW_STEP = 12.f;
constexpr float PANEL_PAD = 4.f;
constexpr float ACTION_X = 24.f, KEYS_X = 96.f, BUTTONS_X = 226.f;
constexpr size_t KEYS_SHOWN = 3;  // more would run into the buttons' column
// A vertical move counts only in the frame its value jumps by more than MOVE_CHANGE and is already
// past MOVE_VALUE in that direction, so holding the stick or key moves the selection once, not
// every frame.
constexpr float MOVE_CHANGE = 0.1f, MOVE_VALUE = 0.3f;

// Indexed by row, so the entries must follow the Action order and number exactly ACTION_COUNT.
const char* const LABELS[ACTION_COUNT] = {
    "Run left", "Run right", "Menu up", "Menu down", "Jump", "Drill", "Pause", "Menu confirm", "Menu back",
};

// Names at most `most` items, separated by commas, and notes how many were left out. For example,
// keys Z, X, C and V with most 3 give "Z, X, C +1". An empty list gives "-".
template <class T, class Name>
std::string joined(const std::vector<T>& items, size_t most, Name name)
{
    std::string out;
    for (size_t i = 0; i < items.size() && i < most; ++i)
        out += (i ? ", " : "") + name(items[i]);
    if (items.size() > most)  // the others still work: say so
        out += " +" + std::to_string(items.size() - most);
    return out.empty() ? "-" : out;
}
}

const menutext::Rows ControlsPage::ROWS{PANEL_LEFT, PANEL_WIDTH, FIRST_ROW_Y, ROW_STEP, ROW_COUNT};

ControlsPage::ControlsPage(GameStuff* game) : session(game) {}

Stage ControlsPage::stage() const { return session->stage(); }

void ControlsPage::playSound(const std::string& name)
{
    playUiSound(uiSound, session, name);
}

std::string ControlsPage::keysText(Action action) const
{
    return joined(session->options.binding(action).keys, KEYS_SHOWN, [](sf::Keyboard::Key k) { return keyName(k); });
}

std::string ControlsPage::buttonsText(Action action) const
{
    const InputDevices& devices = session->input.devices;
    // When the input devices don't report a pad family, the button names use Xbox labels.
    const PadFamily family = devices.padFamily ? devices.padFamily() : PadFamily::Xbox;
    return joined(session->options.binding(action).buttons, KEYS_SHOWN,
                  [family](PadButton b) { return menutext::padButtonLabel(b, family); });
}

void ControlsPage::update(float)
{
    const InputState& in = session->input;
    if (waiting) {
        // The key that asked to bind came in an earlier frame: this one is the player's choice.
        // Escape gives up (it stays on back whatever happens); only pause takes it as a key.
        const std::optional<sf::Keyboard::Key> key = in.keyTapped();
        // Comparing the optional with Escape is false when no key was tapped, so an empty frame
        // falls through to the button and click checks.
        if (key == sf::Keyboard::Escape && actionOf(selection) != Action::Pause)
            waiting = false;
        else if (key)
            bind(true, *key);
        else if (const std::optional<PadButton> button = in.buttonTapped())
            buttonPressed(*button);
        else if (in.pointer.clicked)
            waiting = false;  // a click elsewhere gives up
        // Returning here keeps the key or button that was just bound from also being read as
        // navigation or confirm in the same frame.
        return;
    }

    // A click chooses a row only when ROWS.follow returns a non-negative value. The lambda passed
    // in plays the move sound.
    if (ROWS.follow(in.pointer, stage(), selection, [this] { playSound("UI/Move"); }) >= 0 && in.pointer.clicked) {
        choose();
        return;
    }
    if (in.back.pressed()) {
        playSound("UI/Select");
        done = true;
        selection = 0;
    } else if (in.vertical.change > MOVE_CHANGE && in.vertical.value > MOVE_VALUE) {
        // Adding ROW_COUNT - 1 instead of subtracting 1 keeps the value non-negative, so moving up
        // from row 0 wraps to BACK_ROW. A positive vertical value moves up.
        selection = (selection + ROW_COUNT - 1) % ROW_COUNT;
        playSound("UI/Move");
    } else if (in.vertical.change < -MOVE_CHANGE && in.vertical.value < -MOVE_VALUE) {
        selection = (selection + 1) % ROW_COUNT;
        playSound("UI/Move");
    } else if (in.confirm.pressed()) {
        choose();
    }
}

// Only an action row starts the wait. The binding itself comes from a later update call.
void ControlsPage::choose()
{
    playSound("UI/Select");
    if (selection == BACK_ROW) {
        done = true;
        selection = 0;
    } else if (selection == RESET_ROW) {
        session->options.resetBindings();
    } else {
        waiting = true;
    }
}

void ControlsPage::buttonPressed(PadButton button)
{
    if (waiting)
        bind(false, button);
}

// `code` carries either a keyboard key (key true, cast back to sf::Keyboard::Key) or a pad button
// code (key false).
void ControlsPage::bind(bool key, int code)
{
    const Action action = actionOf(selection);
    if (key)
        session->options.bindKey(action, static_cast<sf::Keyboard::Key>(code));
    else
        session->options.bindButton(action, code);
    session->options.changed = true;
    waiting = false;
    playSound("UI/Select");
}

void ControlsPage::draw(sf::RenderTarget& target) const
{
    const Stage stage = this->stage();
    const float s = stage.scale;
    const sf::Font& font = session->uiFont;
    const sf::FloatRect first = ROWS.rect(0, stage), last = ROWS.rect(ROW_COUNT - 1, stage);
    // The panel's top is 8 logical pixels above the heading's line, so the heading sits inside the
    // panel.
    const float pad = PANEL_PAD * s, top = stage.at(0.f, HEADING_Y - 8.f).y;
    // The panel is as wide as a row plus the pad on each side, and runs from the top down to the
    // last row's bottom edge plus the pad.
    menutext::drawPanel(target, {first.left - pad, top, first.width + 2.f * pad, last.top + last.height + pad - top}, s);
    menutext::place(text, font, "Controls", menutext::HEADING_SIZE, s, stage.at(Stage::WIDTH / 2.f, HEADING_Y), 0.5f,
                    menutext::TEXT);
    target.draw(text);
    menutext::drawBar(target, ROWS.rect(selection, stage));
    for (int32_t row = 0; row < ROW_COUNT; ++row) {
        const sf::FloatRect area = ROWS.rect(row, stage);
        const float middle = area.top + area.height * 0.5f;
        const sf::Color colour = row == selection ? menutext::HIGHLIGHT : menutext::TEXT;
        const auto put = [&](const std::string& value, float x, sf::Color c) {
            menutext::place(text, font, value, menutext::TEXT_SIZE, s, {stage.at(x, 0.f).x, middle}, 0.f, c);
            target.draw(text);
        };
        if (row == RESET_ROW) {
            put("Reset to defaults", ACTION_X, colour);
            continue;
        }
        if (row == BACK_ROW) {
            put("Back", ACTION_X, colour);
            continue;
        }
        const Action action = actionOf(row);
        put(LABELS[row], ACTION_X, colour);
        // While waiting, the selected row replaces both its keys and its buttons with the prompt.
        if (waiting && row == selection) {
            put("Press a key or button...", KEYS_X, menutext::HIGHLIGHT);
            continue;
        }
        put(keysText(action), KEYS_X, colour);
        // Buttons are drawn dim except on the selected row, which keeps the two columns apart.
        put(buttonsText(action), BUTTONS_X, row == selection ? menutext::HIGHLIGHT : menutext::DIM);
    }
}
