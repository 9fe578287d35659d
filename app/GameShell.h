#pragma once
// GameShell: what the entry point owns for the whole run (the online service, the session, the
// window, the controllers, the screen flow, the wave-mode prototype, the two window shaders) and
// the frame loop: window and controller events, the flow's update, drawing. Split into start-up,
// one frame and the ways out, so tests can drive it.
#include "app/CommandLine.h"
#include "app/ScriptedInput.h"
#include "platform/GameFolders.h"
#include "platform/Gamepads.h"
#include "platform/OnlineService.h"
#include "platform/SaveFolderLock.h"

#include <SFML/Graphics.hpp>

#include <memory>

class GameStuff;
class ScreenFlow;
class WaveMode;

class GameShell {
public:
    static constexpr float MAX_FRAME_TIME = 0.1f;  // a longer frame is simulated as this long
    // With vertical sync on, frames are held to the screen's rate plus a twentieth of it at most.
    static constexpr unsigned REFRESH_HEADROOM = 20;

    explicit GameShell(const CommandLine& options, const GameFolders& folders = {});
    ~GameShell();
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // The clock's elapsed time clamped to the longest frame, or the fixed frame time of a tool run.
    static float frameTime(float elapsed, const CommandLine& options);

    // Start-up in order. Returns false (after the message) when the scene texture can't be made.
    bool startUp();
    // One frame: events, the online pump, the current screen's update, drawing, presenting.
    // Returns false once the window's close button was pressed or Quit was chosen (the shell is
    // then shut down).
    bool frame(float dt);
    // The loop until the window closes or a stop signal comes; returns the process's exit status
    // (1 when another copy of the game runs on the same save folder).
    int run();
    // Leaving after the loop ended by itself, on a stop signal or on Quit: save whether or not
    // anything changed, flush and shut the online service down, close, destroy.
    int shutDownAfterLoop();
    // Leaving on the close button: no explicit save (the session saves what changed).
    int shutDownOnClose();

    CommandLine options;
    std::string saveFolder;      // relative to the working directory unless absolute
    std::string settingsFolder;  // settings.json's
    // The controllers; none in a scripted run, whose script stands in for every device.
    std::unique_ptr<Gamepads> pads;
    SaveFolderLock saveFolderLock;
    std::unique_ptr<OnlineService> online;
    std::unique_ptr<GameStuff> game;
    sf::RenderWindow window;
    std::unique_ptr<ScreenFlow> flow;
    std::unique_ptr<WaveMode> waveModePrototype;
    sf::Shader fadeShader;
    sf::Shader silhouetteShader;
    sf::RenderStates silhouetteStates;
    ScriptedInput script;
    bool scripted = false;
    bool cursorShown = false;  // the window starts without one
    long frameCount = 0;

private:
    void drawFrame();
    void showCursorOnMenus();
    // The player's vertical sync, with a frame cap behind it for drivers that can't give it.
    void applyVerticalSync();
    // After the window was made anew: its vertical sync, its cursor, the options' layout.
    void windowRecreated();
    void saveScreenshot();
    void destroyAll();
};
