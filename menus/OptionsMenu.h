#pragma once
// OptionsMenu: the Options screen, drawn straight onto the window: a column of rows (fullscreen,
// music and effects volume, screen shake, flashes, game speed, invincible, window scale, vertical
// sync, Controls, Back) with each value between two arrows. Left and right change the value (held,
// they repeat), and the change is heard or seen at once. What only the program can do with the
// window is asked for with a flag the screen flow turns into a request.
#include "menus/MenuText.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <cstdint>
#include <functional>
#include <string>

class GameStuff;

class OptionsMenu {
public:
    enum Row : int32_t {
        FULLSCREEN_ROW, MUSIC_ROW, EFFECTS_ROW, SHAKE_ROW, FLASHES_ROW, SPEED_ROW, INVINCIBLE_ROW,
        SCALE_ROW, VSYNC_ROW, CONTROLS_ROW, BACK_ROW,
    };
    static constexpr int32_t ROW_COUNT = 11;
    static constexpr int VOLUME_STEP = 10;
    static constexpr unsigned MIN_WINDOW_SCALE = 2, MAX_WINDOW_SCALE = 6;
    static constexpr float REPEAT_DELAY = 0.4f;     // a held side push repeats after this long
    static constexpr float REPEAT_INTERVAL = 0.08f;  // and then this often
    static const menutext::Rows ROWS;

    OptionsMenu(unsigned width, unsigned height, GameStuff* session);
    OptionsMenu(const OptionsMenu&) = delete;
    OptionsMenu& operator=(const OptionsMenu&) = delete;

    void update(float dt);
    void draw(sf::RenderTarget& target) const;
    // The stage at the saved window size: the options follow the saved size, not the window.
    Stage stage() const;
    // Lays the screen out again for the saved window size (after the program changed the window).
    void showSettings();
    // What a row shows as its value ("On", "80%", "3x", ...); empty for Controls and Back.
    std::string valueText(int32_t row) const;
    // The window's scale of 320 x 180 as saved (2 to 6), the nearest whole one.
    unsigned windowScale() const;

    GameStuff* session = nullptr;
    unsigned width = 0, height = 0;
    int32_t selection = FULLSCREEN_ROW;
    Thing leftArrow, rightArrow;  // beside the highlighted row's value
    // Set when Back (or the back control) is chosen; the screen flow clears it and shows the title.
    bool done = false;
    // Set when Controls is chosen; the screen flow opens the controls page.
    bool controlsAsked = false;
    // Requests to the program, which clears them: switch fullscreen, resize the window to
    // `windowScaleAsked` x 320 x 180, apply the vertical sync setting.
    bool fullscreenAsked = false;
    unsigned windowScaleAsked = 0;
    bool verticalSyncAsked = false;
    // Where the menu's UI sounds go; empty plays them through the session's sound runtime.
    std::function<void(const std::string&)> uiSound;

private:
    void pointWithMouse();
    void moveSelection(int32_t step);
    void choose();
    void leave();
    // Changes the row's value one step: +1 right, -1 left.
    void change(int32_t row, int step);
    void sidePushes(float dt);
    void layOut();
    void playSound(const std::string& name);

    float repeatTimer = 0.f;
    int heldSide = 0;
    mutable sf::Text text;
};
