#pragma once
// ScreenFlow: the screens and how one leads to the next. The intro waits, then glides to the
// title; the title opens the nursery, the options, the leaderboard or a run; a run pauses, ends
// on the game-over panel and goes back to the title. The live game and the headless simulation
// share it: only the input (a player or the bot) and the presentation (drawn or skipped) differ.
// What only the program can do (switch the window to fullscreen, quit) comes back as a request.
#include "platform/OnlineService.h"

#include <SFML/Graphics/RenderTarget.hpp>

#include <cstdint>
#include <memory>

class GameStuff;
class TitleMenu;
class OptionsMenu;
class Nursery;
class PauseMenu;
class LeaderboardScreen;

// The numbers are kept as they were first given, for the traces and tests that name them.
enum class Screen : int32_t {
    Intro = 0,
    Title = 1,
    Nursery = 2,
    Options = 3,
    Game = 4,
    Leaderboard = 5,
    Pause = 6,
};

class ScreenFlow {
public:
    enum class Request { None, SwitchFullscreen, Quit };
    static constexpr float MOVE_STARTED = 100.f;  // the intro timer once the move to the title began

    // `layout`: the target the menus lay themselves out on and draw to (the window, or a target
    // that draws nothing). Builds the menus and parks the camera for the intro.
    ScreenFlow(GameStuff& game, sf::RenderTarget& layout);
    ~ScreenFlow();
    ScreenFlow(const ScreenFlow&) = delete;
    ScreenFlow& operator=(const ScreenFlow&) = delete;

    // One frame of the current screen. While unfocused nothing moves.
    Request update(float dt);
    // From a run back to the title (the pause menu's Menu, a simulated run given up): the world
    // stops, the run's counters are saved, the camera swings away and the title shows on arrival.
    void leaveRun();

    Screen screen = Screen::Intro;
    bool focused = true;
    float introTimer = 0.f;
    std::unique_ptr<TitleMenu> title;
    std::unique_ptr<OptionsMenu> options;
    std::unique_ptr<Nursery> nursery;
    std::unique_ptr<PauseMenu> pause;
    std::unique_ptr<LeaderboardScreen> leaderboard;

private:
    void stepIntro(float dt);
    Request actOnTitleChoice();
    void updateRun(float dt);
    bool pauseHeld() const;
    bool runGoingOn() const;  // starting or playing: what the pause stops
    void openLeaderboard();

    GameStuff& game;
    sf::RenderTarget& layout;
    // Opens the pause menu when the online service's overlay opens during a run.
    OverlayCallback overlay;
};
