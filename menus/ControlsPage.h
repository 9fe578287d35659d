#pragma once
// ControlsPage: each action with its keys and buttons, opened from the options. Confirm (or a
// click) on an action waits for the next key or controller button and binds it; the options'
// swap rule keeps every action bound, and Escape stays on Back. Escape while waiting gives up,
// except on Pause, whose default it is. "Reset to defaults" and Back
// close the list.
#include "menus/MenuText.h"
#include "platform/Options.h"

#include <SFML/Graphics.hpp>

#include <cstdint>
#include <functional>
#include <string>

class GameStuff;

class ControlsPage {
public:
    static constexpr int32_t RESET_ROW = ACTION_COUNT;
    static constexpr int32_t BACK_ROW = ACTION_COUNT + 1;
    static constexpr int32_t ROW_COUNT = ACTION_COUNT + 2;
    static const menutext::Rows ROWS;

    explicit ControlsPage(GameStuff* session);
    ControlsPage(const ControlsPage&) = delete;
    ControlsPage& operator=(const ControlsPage&) = delete;

    void update(float dt);
    void draw(sf::RenderTarget& target) const;
    // A controller button pressed in this frame, as the pad code numbers it: bound while waiting.
    void buttonPressed(PadButton button);
    // What a row shows: the action's keys, its buttons ("Z, X, Space", "A").
    std::string keysText(Action action) const;
    std::string buttonsText(Action action) const;
    // The row's action (rows follow the Action order).
    static Action actionOf(int32_t row) { return static_cast<Action>(row); }
    Stage stage() const;

    GameStuff* session = nullptr;
    int32_t selection = 0;
    bool waiting = false;  // for the next key or button to bind to the selected action
    // Set when Back (or the back control) is chosen; the screen flow shows the options again.
    bool done = false;
    std::function<void(const std::string&)> uiSound;

private:
    void choose();
    void bind(bool key, int code);
    void playSound(const std::string& name);

    mutable sf::Text text;
};
