#pragma once
// ScreenFlow: the screens and how one leads to the next. The intro waits, then glides to the
// title; the title opens the nursery, the options, the leaderboard or a run; a run pauses, ends
// on the game-over panel and goes back to the title. The back control goes back one screen
// everywhere: title to the quit question, nursery and options to the title, controls to the
// options, the leaderboard to where it was opened from, the pause menu to the run. The live game and the headless simulation
// share it: only the input (a player or the bot) and the presentation (drawn or skipped) differ.
// What only the program can do (switch the window to fullscreen, resize it, set its vertical
// sync, quit) comes back as a request.
#include "platform/Gamepads.h"
#include "platform/OnlineService.h"
#include "platform/Options.h"

#include <SFML/Graphics/RenderTarget.hpp>

#include <cstdint>
#include <memory>
#include <string>

class GameStuff;
class TitleMenu;
class OptionsMenu;
class Nursery;
class PauseMenu;
class LeaderboardScreen;
class ControlsPage;
class QuitDialog;

// The numbers are kept as they were first given, for the traces and tests that name them.
enum class Screen : int32_t {
    Intro = 0,
    Title = 1,
    Nursery = 2,
    Options = 3,
    Game = 4,
    Leaderboard = 5,
    Pause = 6,
    Controls = 7,
    QuitConfirm = 8,
};

class ScreenFlow {
public:
    // ResizeWindow: to `requestedWindowScale` times 320 x 180.
    enum class Request { None, SwitchFullscreen, ResizeWindow, ApplyVerticalSync, Quit };
    static constexpr float MOVE_STARTED = 100.f;  // the intro timer once the move to the title began

    // `layout`: the target the menus lay themselves out on and draw to (the window, or a target
    // that draws nothing). Builds the menus and parks the camera for the intro.
    ScreenFlow(GameStuff& game, sf::RenderTarget& layout);
    ~ScreenFlow();
    ScreenFlow(const ScreenFlow&) = delete;
    ScreenFlow& operator=(const ScreenFlow&) = delete;

    // One frame of the current screen. While unfocused nothing moves.
    Request update(float dt);
    // The small line of prompts at the foot of the screen: confirm and back on the menus, run,
    // jump and drill in the first run's opening seconds. Each names the bound key, or the
    // controller's button when a pad was used last. Empty when nothing is prompted.
    std::string promptLine() const;
    void drawPrompts(sf::RenderTarget& target) const;
    // What a prompt calls an action: its first key or, after a pad press, its first button.
    static std::string promptName(const Options& options, Action action, bool pad, PadFamily family);
    static constexpr float RUN_PROMPT_TIME = 8.f;  // seconds of the first run that show its prompts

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
    std::unique_ptr<ControlsPage> controls;
    std::unique_ptr<QuitDialog> quitDialog;
    unsigned requestedWindowScale = 0;
    // The leaderboard was opened from the game-over panel: back returns there.
    bool leaderboardFromRun = false;
    // The run prompts were shown for their seconds once: later runs go without them.
    bool runPromptsDone = false;

private:
    void stepIntro(float dt);
    Request actOnTitleChoice();
    Request updateOptions(float dt);
    void leaveLeaderboard();
    void updateRun(float dt);
    bool pauseHeld() const;
    bool runGoingOn() const;  // starting or playing: what the pause stops
    void openLeaderboard(bool fromRun);

    GameStuff& game;
    sf::RenderTarget& layout;
    // Opens the pause menu when the online service's overlay opens during a run.
    OverlayCallback overlay;
};
