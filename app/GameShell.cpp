#include "app/GameShell.h"

#include "app/Display.h"
#include "app/StopSignals.h"
#include "session/Shaders.h"
#include "menus/ControlsPage.h"
#include "menus/LeaderboardScreen.h"
#include "menus/Nursery.h"
#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"
#include "menus/QuitDialog.h"
#include "menus/ScreenFlow.h"
#include "menus/TitleMenu.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"

#include <algorithm>
#include <iostream>

namespace {
constexpr float UNFOCUSED_FADE = 0.35f;
// A player's mappings for unusual pads: beside the game, or in the save folder (which wins).
constexpr const char* PAD_MAPPINGS = "gamecontrollerdb.txt";
}

GameShell::GameShell(const CommandLine& commandLine, const GameFolders& folders)
    : options(commandLine), saveFolder(folders.save), settingsFolder(folders.settings),
      online(makeOnlineService(folders.save, folders.settings))
{
    online->setOfflineFlag(options.offline);
}

GameShell::~GameShell()
{
    destroyAll();
}

float GameShell::frameTime(float elapsed, const CommandLine& commandLine)
{
    if (commandLine.fixedDt)
        return *commandLine.fixedDt;
    return std::min(elapsed, MAX_FRAME_TIME);
}

bool GameShell::startUp()
{
    if (!online->init())
        std::cerr << "Couldn't start the online service.\n";

    display::windowIcon().loadFromFile("im/icon.png");
    SessionSetup setup;
    setup.online = online.get();
    setup.saveFolder = saveFolder;
    setup.settingsFolder = settingsFolder;
    if (options.window)
        setup.windowSize = sf::Vector2u(options.window->first, options.window->second);
    setup.fullscreen = options.fullscreen;
    game = std::make_unique<GameStuff>(setup);
    if (scripted) {
        game->input.devices = script.devices();
    } else {
        pads = std::make_unique<Gamepads>(std::vector<std::string>{PAD_MAPPINGS, saveFolder + "/" + PAD_MAPPINGS});
        game->input.devices = InputDevices::real(pads.get());
    }

    display::createWindow(window, game->settings);
    applyVerticalSync();
    if (!display::createSceneTexture(*game)) {
        std::cerr << display::SCENE_TEXTURE_FAILURE;
        online->shutdown();
        window.close();
        game.reset();
        return false;
    }
    display::placeSceneSprite(*game);

    waveModePrototype = WaveMode::makePrototype(game.get());
    game->waveModePrototype = waveModePrototype.get();

    game->resetCamera();
    flow = std::make_unique<ScreenFlow>(*game, window);

    fadeShader.loadFromMemory(shaders::FADE, sf::Shader::Fragment);
    silhouetteShader.loadFromMemory(shaders::SILHOUETTE, sf::Shader::Fragment);
    silhouetteStates = sf::RenderStates(&silhouetteShader);
    // No pause before the first frame: the intro's clock starts with it, so waiting here only
    // kept the player looking at an empty window.
    return true;
}

void GameShell::drawFrame()
{
    const Screen screen = flow->screen;
    // The pause menu dims the world with a layer of its own, see-through, so the run stays in sight.
    fadeShader.setUniform("fade", !flow->focused ? UNFOCUSED_FADE : 1.f);
    window.clear(sf::Color(0, 0, 0, 255));
    game->draw(flow->focused);
    window.draw(display::sceneSprite(), &fadeShader);
    switch (screen) {
    case Screen::Title:
        flow->title->draw();
        break;
    case Screen::Options:
        flow->options->draw(window);
        break;
    case Screen::Controls:
        flow->controls->draw(window);
        break;
    case Screen::QuitConfirm:
        flow->title->draw();
        flow->quitDialog->draw(window);
        break;
    case Screen::Nursery:
        flow->nursery->draw();
        break;
    case Screen::Pause:
    case Screen::Game:
        // The fumes and the boss's stems are part of the world the pause leaves in sight.
        if (game->canvas->layerTexture.getSize().x > 0)
            display::compositeLayer(window, *game, game->canvas->layerTexture.getTexture(), sf::RenderStates(&fadeShader));
        if (game->canvas->silhouetteTexture.getSize().x > 0)
            display::compositeLayer(window, *game, game->canvas->silhouetteTexture.getTexture(), silhouetteStates);
        if (screen == Screen::Pause)
            flow->pause->draw(window);
        break;
    case Screen::Leaderboard:
        flow->leaderboard->draw(window);
        break;
    case Screen::Intro:
        break;
    }
    flow->drawPrompts(window);
}

void GameShell::showCursorOnMenus()
{
    // The cursor stays out of the way of play; the menus and the game-over panel take clicks.
    const bool wanted = flow->screen != Screen::Game || game->state == SessionState::RunOver;
    if (wanted != cursorShown) {
        cursorShown = wanted;
        window.setMouseCursorVisible(wanted);
    }
}

void GameShell::applyVerticalSync()
{
    window.setVerticalSyncEnabled(game->options.verticalSync);
    // A driver that can't wait for the screen (a virtual display, some drivers) would let the
    // loop draw as fast as the processor allows, a core kept busy on a still title. So with
    // vertical sync on, frames are also held to a little above the screen's rate, a bound real
    // vertical sync never meets. Tool runs with a fixed frame time keep going flat out.
    const bool capped = game->options.verticalSync && !options.fixedDt;
    const unsigned rate = display::refreshRate();
    window.setFramerateLimit(capped ? rate + (rate + REFRESH_HEADROOM - 1) / REFRESH_HEADROOM : 0);
}

void GameShell::windowRecreated()
{
    applyVerticalSync();
    window.setMouseCursorVisible(cursorShown);
    flow->options->showSettings();
}

void GameShell::saveScreenshot()
{
    sf::Texture capture;
    if (!capture.create(window.getSize().x, window.getSize().y))
        return;
    capture.update(window);
    if (!capture.copyToImage().saveToFile(options.screenshot))
        std::cerr << "Couldn't write the screenshot " << options.screenshot << "\n";
}

bool GameShell::frame(float dt)
{
    game->input.forgetTaps();
    Pointer& pointer = game->input.pointer;
    pointer.moved = pointer.clicked = false;
    sf::Event event;
    while (window.pollEvent(event)) {
        switch (event.type) {
        case sf::Event::Closed:
            shutDownOnClose();
            return false;
        // A scripted run takes its focus changes from the script alone, so that other windows
        // on the same display (parallel test runs) cannot freeze it.
        case sf::Event::LostFocus:
            if (!scripted)
                flow->focused = false;
            break;
        case sf::Event::GainedFocus:
            if (!scripted)
                flow->focused = true;
            break;
        case sf::Event::KeyPressed:
            if (!scripted)
                game->input.latchKey(event.key.code);
            break;
        case sf::Event::KeyReleased:
            if (!scripted)
                game->input.keyboardActivity = true;
            break;
        // The menus lay themselves out in the window's pixels, its default view.
        case sf::Event::MouseMoved:
            pointer.position = window.mapPixelToCoords({event.mouseMove.x, event.mouseMove.y}, window.getDefaultView());
            pointer.moved = true;
            break;
        case sf::Event::MouseButtonPressed:
            if (event.mouseButton.button == sf::Mouse::Left) {
                pointer.position = window.mapPixelToCoords({event.mouseButton.x, event.mouseButton.y},
                                                           window.getDefaultView());
                pointer.clicked = true;
            }
            break;
        default:
            break;
        }
    }
    if (pads)
        game->input.takePadEvents(pads->pump());
    if (scripted) {
        const ScriptedInput::FrameResult result = script.apply(frameCount, game->input);
        if (result.focusLost)
            flow->focused = false;
        if (result.focusGained)
            flow->focused = true;
        if (result.close) {
            shutDownOnClose();
            return false;
        }
    }

    online->runCallbacks();
    switch (flow->update(dt)) {
    case ScreenFlow::Request::Quit:
        shutDownAfterLoop();
        return false;
    case ScreenFlow::Request::SwitchFullscreen:
        switchFullscreen(window, *game);  // a failure ends the process, as it must without a scene
        windowRecreated();
        break;
    case ScreenFlow::Request::ResizeWindow:
        if (!display::resizeWindow(window, *game, flow->requestedWindowScale)) {
            std::cerr << display::SCENE_TEXTURE_FAILURE;
            shutDownOnClose();
            return false;
        }
        windowRecreated();
        break;
    case ScreenFlow::Request::ApplyVerticalSync:
        applyVerticalSync();
        break;
    case ScreenFlow::Request::None:
        break;
    }
    showCursorOnMenus();
    drawFrame();
    ++frameCount;
    const bool last = options.frames && frameCount >= *options.frames;
    if (last && !options.screenshot.empty())
        saveScreenshot();
    window.display();
    if (last)
        window.close();
    return true;
}

int GameShell::run()
{
    std::string holder;
    if (!saveFolderLock.take(saveFolder, holder)) {
        std::cerr << "Quillbarrow is already running on the save folder " << saveFolder << " (" << holder
                  << "); this copy closes so that the two don't overwrite each other's progress.\n";
        return 1;
    }
    if (!startUp())
        return -1;
    sf::Clock clock;
    while (window.isOpen() && !stopRequested()) {
        const float dt = frameTime(clock.restart().asSeconds(), options);
        if (!frame(dt))
            return 0;
    }
    return shutDownAfterLoop();
}

int GameShell::shutDownAfterLoop()
{
    if (game)
        game->settings.save();
    online->flush();
    online->shutdown();
    window.close();
    destroyAll();
    return 0;
}

int GameShell::shutDownOnClose()
{
    online->flush();
    online->shutdown();
    window.close();
    destroyAll();
    return 0;
}

void GameShell::destroyAll()
{
    flow.reset();
    game.reset();
    waveModePrototype.reset();
    pads.reset();  // after the session, whose input asks it
}
