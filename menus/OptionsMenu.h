#pragma once
// OptionsMenu: the Options screen, drawn straight onto the window: a Fullscreen row and a Music
// row (a check box between two arrows each) and Back, which saves the settings and sets `done`.
// The window itself is the program's: the fullscreen switch is asked for with `fullscreenAsked`.
#include "assets/Picture.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <cstdint>
#include <functional>
#include <string>

class GameStuff;

class OptionsMenu {
public:
    enum Row : int32_t { FULLSCREEN_ROW = 0, MUSIC_ROW = 1, BACK_ROW = 2 };
    static constexpr int32_t ROW_COUNT = 3;

    OptionsMenu(unsigned width, unsigned height, GameStuff* session);
    OptionsMenu(const OptionsMenu&) = delete;
    OptionsMenu& operator=(const OptionsMenu&) = delete;

    void update(float dt);
    // The nine sprites in their fixed order, default render states.
    void draw(sf::RenderTarget& target) const;
    // Saved window width / 320 (float division): the options follow the saved size, not the window.
    float layoutScale() const;
    // Shows the two settings as they are, laid out for the saved window size (after the program
    // switched the window, say).
    void showSettings();

    GameStuff* session = nullptr;
    unsigned width = 0, height = 0;
    int32_t selection = FULLSCREEN_ROW;
    Picture fullscreenTexture, fullscreenHoverTexture, backTexture, backHoverTexture;
    Picture musicTexture, musicHoverTexture, boxTexture, boxCheckedTexture;
    sf::Sprite fullscreenButton, backButton, musicButton;
    sf::Sprite fullscreenBox, musicBox;
    Thing leftArrows[2];   // one per option row
    Thing rightArrows[2];
    // Set when Back is chosen; the screen flow clears it and shows the title.
    bool done = false;
    // Set when the Fullscreen row is switched; the program switches the window and clears it.
    bool fullscreenAsked = false;
    // Where the menu's UI sounds go; empty plays them through the session's sound runtime.
    std::function<void(const std::string&)> uiSound;

private:
    void choose(bool fromSide);
    void moveSelection(int32_t step);
    void showSelection();
    void showBoxes();
    void layOut();
    void playSound(const std::string& name);
};
