#include "app/GameShell.h"

#include "app/Application.h"
#include "app/Display.h"
#include "app/IntroTimer.h"
#include "app/ProcessState.h"
#include "app/Shaders.h"
#include "menus/LeaderboardScreen.h"
#include "menus/Nursery.h"
#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"
#include "menus/TitleMenu.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"

#include <algorithm>
#include <iostream>

namespace {
constexpr float UNFOCUSED_FADE = 0.35f;
constexpr float START_UP_PAUSE = 0.25f;
constexpr unsigned PAD = 0, START_BUTTON = 7;

GameShell* runningShell = nullptr;
}

GameShell* liveShell() { return runningShell; }

GameShell::GameShell(const CommandLine& commandLine) : options(commandLine)
{
    online.setOfflineFlag(options.offline);
}

GameShell::~GameShell()
{
    destroyAll();
    if (runningShell == this)
        runningShell = nullptr;
}

float GameShell::frameTime(float elapsed, const CommandLine& commandLine)
{
    if (commandLine.fixedDt)
        return *commandLine.fixedDt;
    return std::min(elapsed, MAX_FRAME_TIME);
}

bool GameShell::startUp()
{
    runningShell = this;
    if (online.init())
        steamAvailable = true;
    else
        std::cerr << "Couldn't start the online service.\n";

    display::windowIcon().loadFromFile("im/icon.png");
    SessionSetup setup;
    setup.online = &online;
    setup.saveFolder = saveFolder;
    game = std::make_unique<GameStuff>(setup);
    if (scripted)
        game->input.devices = script.devices();
    currentScreen = Screen::Intro;

    display::createWindow(window, game->settings);
    if (!display::createSceneTexture(*game)) {
        std::cerr << display::SCENE_TEXTURE_FAILURE;
        online.shutdown();
        window.close();
        game.reset();
        return false;
    }
    display::placeSceneSprite(*game);

    waveModePrototype = WaveMode::makePrototype(game.get());
    game->waveModePrototype = waveModePrototype.get();

    game->camera = Camera(game.get());
    game->camera.parkForIntro();

    const unsigned width = game->settings.windowWidth, height = game->settings.windowHeight;
    title = std::make_unique<TitleMenu>(width, height, &window, game.get());
    optionsMenu = std::make_unique<OptionsMenu>(width, height, &window, game.get());
    nursery = std::make_unique<Nursery>(game.get(), &window);
    pause = std::make_unique<PauseMenu>(game.get(), &window);
    game->leaderboard->target = &window;

    fadeShader.loadFromMemory(shaders::FADE, sf::Shader::Fragment);
    silhouetteShader.loadFromMemory(shaders::SILHOUETTE, sf::Shader::Fragment);
    silhouetteStates = sf::RenderStates(&silhouetteShader);

    if (!options.fixedDt)
        sf::sleep(sf::seconds(START_UP_PAUSE));
    return true;
}

bool GameShell::pauseHeld() const
{
    const InputState& input = game->input;
    return input.keyHeld(sf::Keyboard::Escape) ||
           (input.devices.joystickConnected(PAD) && input.buttonHeld(PAD, START_BUTTON));
}

void GameShell::updateScreen(float dt)
{
    if (currentScreen == Screen::Game) {
        title->choice = TitleChoice::None;
        if (!windowFocused)
            return;
        if (game->state != SessionState::Idle) {
            game->update(dt);
            if (game->state == SessionState::Idle) {
                currentScreen = Screen::Title;
                return;
            }
        }
        if (pauseHeld())
            currentScreen = Screen::Pause;
        else if (game->leaderboardRequest)
            currentScreen = Screen::Leaderboard;
        return;
    }
    if (!windowFocused)
        return;
    switch (currentScreen) {
    case Screen::Intro:
        game->update(dt);
        intro::step(*game, introTimer, dt);
        break;
    case Screen::Title:
        game->update(dt);
        title->update(dt);
        actOnTitleChoice();
        break;
    case Screen::Nursery:
        game->update(dt);
        nursery->update(&dt);
        break;
    case Screen::Options:
        game->update(dt);
        optionsMenu->update(dt);
        if (optionsMenu->done) {
            optionsMenu->done = false;
            currentScreen = Screen::Title;
        }
        break;
    case Screen::Leaderboard:
        game->update(dt);
        game->leaderboard->update(dt);
        if (game->leaderboard->leaving)
            currentScreen = Screen::Title;
        break;
    case Screen::Pause:
        game->update(dt);
        pause->update();
        break;
    case Screen::Game:
        break;
    }
}

void GameShell::actOnTitleChoice()
{
    switch (title->choice) {
    case TitleChoice::StartNormal:
    case TitleChoice::StartHard:
        pause->activate();
        game->startRun(title->choice == TitleChoice::StartHard);
        break;
    case TitleChoice::Leaderboard:
        if (steamAvailable) {
            game->leaderboard = std::make_unique<LeaderboardScreen>(game.get());
            game->leaderboard->target = &window;
            currentScreen = Screen::Leaderboard;
        }
        title->choice = TitleChoice::None;
        break;
    case TitleChoice::Nursery:
        currentScreen = Screen::Nursery;
        game->settings.bestiaryAlert = false;
        game->settings.newAlert = false;
        game->settings.save();
        nursery->build();
        title->choice = TitleChoice::None;
        break;
    case TitleChoice::Options:
        currentScreen = Screen::Options;
        title->choice = TitleChoice::None;
        break;
    case TitleChoice::Quit:
        quitGame(*game);
    case TitleChoice::None:
        break;
    }
}

void GameShell::drawFrame()
{
    fadeShader.setUniform("fade", !windowFocused || currentScreen == Screen::Pause ? UNFOCUSED_FADE : 1.f);
    window.clear(sf::Color(0, 0, 0, 255));
    game->draw();
    window.draw(display::sceneSprite(), &fadeShader);
    switch (currentScreen) {
    case Screen::Title:
        title->draw();
        break;
    case Screen::Options:
        optionsMenu->draw(window);
        break;
    case Screen::Nursery:
        nursery->draw();
        break;
    case Screen::Pause:
        pause->draw(window);
        break;
    case Screen::Game:
        if (game->layerTexture.getSize().x > 0)
            display::compositeLayer(window, *game, game->layerTexture.getTexture(), sf::RenderStates(&fadeShader));
        if (game->silhouetteTexture.getSize().x > 0)
            display::compositeLayer(window, *game, game->silhouetteTexture.getTexture(), silhouetteStates);
        break;
    case Screen::Leaderboard:
        game->leaderboard->target = &window;
        game->leaderboard->draw();
        break;
    case Screen::Intro:
        break;
    }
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
                windowFocused = false;
            break;
        case sf::Event::GainedFocus:
            if (!scripted)
                windowFocused = true;
            break;
        case sf::Event::KeyPressed:
            if (!scripted)
                game->input.latchKey(event.key.code);
            break;
        case sf::Event::KeyReleased:
            if (!scripted)
                game->input.keyboardActivity = true;
            break;
        case sf::Event::JoystickButtonPressed:
            if (!scripted)
                game->input.latchButton(event.joystickButton.joystickId, event.joystickButton.button);
            break;
        case sf::Event::JoystickButtonReleased:
        case sf::Event::JoystickMoved:
            if (!scripted)
                game->input.joystickActivity = true;
            break;
        default:
            break;
        }
    }
    if (scripted) {
        const ScriptedInput::FrameResult result = script.apply(frameCount, game->input);
        if (result.focusLost)
            windowFocused = false;
        if (result.focusGained)
            windowFocused = true;
        if (result.close) {
            shutDownOnClose();
            return false;
        }
    }

    online.runCallbacks();
    updateScreen(dt);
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
    online.flush();
    online.shutdown();
    window.close();
    destroyAll();
    return 0;
}

int GameShell::shutDownOnClose()
{
    online.flush();
    online.shutdown();
    window.close();
    destroyAll();
    return 0;
}

void GameShell::destroyAll()
{
    pause.reset();
    nursery.reset();
    optionsMenu.reset();
    title.reset();
    game.reset();
    waveModePrototype.reset();
}
