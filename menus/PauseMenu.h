#pragma once
// PauseMenu: the Pause screen, a "Paused" heading over three buttons (Resume, Menu, Quit) on the
// stage, drawn straight onto the window over a see-through dark layer, so the run's world stands
// still, dimmed but in sight, behind them; it also keeps the pause sound going. A chosen button
// is left in `choice` for the screen flow.
#include "assets/Picture.h"
#include "session/Stage.h"
#include "world/SessionState.h"

#include <SFML/Graphics.hpp>

#include <cstdint>
#include <functional>
#include <string>

class GameStuff;

class PauseMenu {
public:
    enum Choice : int32_t { NO_CHOICE = -1, RESUME = 0, MENU = 1, QUIT = 2 };
    static constexpr int32_t CHOICE_COUNT = 3;

    // The target may be null (tests): the layout then follows the saved window size.
    PauseMenu(GameStuff* session, sf::RenderTarget* window);
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    // At every run start from the title: lays the menu out once for the current window.
    void activate();
    // Freezes the world, moves the selection, and leaves the button confirmed in this frame in
    // `choice` (NO_CHOICE otherwise). Choosing Menu also puts the menu to rest.
    void update();
    // The dark layer over the whole window, the heading, then Resume, Menu, Quit; nothing once
    // Menu has put it to rest.
    void draw(sf::RenderTarget& target) const;

    // Where the heading and the buttons stand on the stage, in stage pixels.
    static sf::FloatRect headingBox();
    static sf::FloatRect buttonBox(int32_t button);
    // The layer that dims the world: dark, and see-through enough to show it.
    static const sf::Color SHADE;

    bool active = false;
    Stage stage;        // the window's, as it was at activate()
    float scale = 1.f;  // the stage's whole-number scale, so the buttons stay pixel-exact
    GameStuff* session = nullptr;
    sf::RenderTarget* window = nullptr;
    int32_t selection = RESUME;
    int32_t choice = NO_CHOICE;
    sf::Sprite resumeButton, menuButton, quitButton;
    sf::Text heading;
    Picture resumeTexture, resumeHoverTexture, menuTexture, menuHoverTexture, quitTexture, quitHoverTexture;
    // The state the run was in when it was paused: Resume returns to it, so a pause taken while
    // the run was starting or just ended does not turn it into a live run.
    SessionState resumeState = SessionState::Playing;
    // Where the menu's UI sounds go; empty plays them through the session's sound runtime.
    std::function<void(const std::string&)> uiSound;

private:
    void showSelection();
    void confirmSelection();
    void playSound(const std::string& name);
};
