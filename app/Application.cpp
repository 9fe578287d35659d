#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Display.h"
#include "app/ProcessState.h"
#include "app/ScriptedInput.h"
#include "app/Shaders.h"
#include "menus/LeaderboardScreen.h"
#include "menus/Nursery.h"
#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"
#include "menus/TitleMenu.h"
#include "platform/OnlineService.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "waves/WaveChecker.h"
#include "waves/WaveParser.h"

#include <SFML/Graphics.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {
constexpr float MAX_FRAME_TIME = 0.1f;       // a longer frame is simulated as this long
constexpr float UNFOCUSED_FADE = 0.35f;
constexpr float INTRO_WAIT = 5.f;            // seconds of focused time before the title move
constexpr float INTRO_STARTED = 100.f;       // the timer value once the move has begun
constexpr float INTRO_SKIP = 10.f;
constexpr float INTRO_SKIP_CONFIRM = 0.75f;
constexpr float INTRO_MOVE_TIME = 2.5f;
constexpr float MENU_MOVE_TIME = 0.5f;
constexpr float START_UP_PAUSE = 0.25f;
constexpr unsigned PAD = 0, START_BUTTON = 7;
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;

// The entry function's objects, reachable by the quit path that never returns.
OnlineService* liveOnline = nullptr;
sf::RenderWindow* liveWindow = nullptr;

struct Shell {
    CommandLine options;
    OnlineService online;
    std::unique_ptr<GameStuff> game;
    sf::RenderWindow window;
    std::unique_ptr<TitleMenu> title;
    std::unique_ptr<OptionsMenu> optionsMenu;
    std::unique_ptr<Nursery> nursery;
    std::unique_ptr<PauseMenu> pause;
    std::unique_ptr<WaveMode> waveModePrototype;
    sf::Shader fadeShader;
    sf::Shader silhouetteShader;
    sf::RenderStates silhouetteStates;
    sf::Clock clock;
    ScriptedInput script;
    bool scripted = false;
    float introTimer = 0.f;
    long frame = 0;

    void parkCameraForIntro()
    {
        game->camera.parkForIntro();
    }

    void updateIntro(float dt)
    {
        Camera& camera = game->camera;
        if (introTimer >= INTRO_WAIT && introTimer < 50.f) {
            camera.moveDuration = INTRO_MOVE_TIME;
            camera.moveTo(TITLE_VIEW_OFFSET, TITLE_VIEW_ANGLE, [this] {
                currentScreen = Screen::Title;
                game->camera.moveDuration = MENU_MOVE_TIME;
            });
            introTimer = INTRO_STARTED;
        } else if (introTimer < INTRO_WAIT) {
            parkCameraForIntro();
            introTimer += dt;
            if (game->input.jump.change > INTRO_SKIP_CONFIRM)
                introTimer = INTRO_SKIP;
        }
    }

    bool pauseHeld()
    {
        const InputDevices& devices = game->input.devices;
        return devices.keyHeld(sf::Keyboard::Escape) ||
               (devices.joystickConnected(PAD) && devices.buttonHeld(PAD, START_BUTTON));
    }

    void updateScreen(float dt)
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
            updateIntro(dt);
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

    void actOnTitleChoice()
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

    void drawFrame()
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

    void saveScreenshot()
    {
        sf::Texture capture;
        if (!capture.create(window.getSize().x, window.getSize().y))
            return;
        capture.update(window);
        if (!capture.copyToImage().saveToFile(options.screenshot))
            std::cerr << "Couldn't write the screenshot " << options.screenshot << "\n";
    }

    // Path A: the window closed by itself (or the frame budget of a tool run ran out).
    int shutDownAfterLoop()
    {
        game->settings.save();
        online.shutdown();
        window.close();
        destroyAll();
        return 0;
    }

    void destroyAll()
    {
        pause.reset();
        nursery.reset();
        optionsMenu.reset();
        title.reset();
        game.reset();
        waveModePrototype.reset();
        liveOnline = nullptr;
        liveWindow = nullptr;
    }

    int run()
    {
        if (online.init())
            steamAvailable = true;
        else
            std::cerr << "Couldn't initialize steam.\n";
        liveOnline = &online;

        display::windowIcon().loadFromFile("im/icon.png");
        SessionSetup setup;
        setup.online = &online;
        game = std::make_unique<GameStuff>(setup);
        if (scripted)
            game->input.devices = script.devices();
        currentScreen = Screen::Intro;

        display::createWindow(window, game->settings);
        liveWindow = &window;
        if (!display::createSceneTexture(*game)) {
            std::cerr << display::SCENE_TEXTURE_FAILURE;
            online.shutdown();
            window.close();
            game.reset();
            return -1;
        }
        display::placeSceneSprite(*game);

        waveModePrototype = WaveMode::makePrototype(game.get());
        game->waveModePrototype = waveModePrototype.get();

        game->camera = Camera(game.get());
        parkCameraForIntro();

        const unsigned width = game->settings.windowWidth, height = game->settings.windowHeight;
        title = std::make_unique<TitleMenu>(width, height, &window, game.get());
        optionsMenu = std::make_unique<OptionsMenu>(width, height, &window, game.get());
        nursery = std::make_unique<Nursery>(game.get(), &window);
        pause = std::make_unique<PauseMenu>(game.get(), &window);
        game->leaderboard->target = &window;

        fadeShader.loadFromMemory(shaders::FADE, sf::Shader::Fragment);
        silhouetteShader.loadFromMemory(shaders::SILHOUETTE, sf::Shader::Fragment);
        silhouetteStates = sf::RenderStates(&silhouetteShader);

        sf::sleep(sf::seconds(START_UP_PAUSE));
        clock.restart();

        while (window.isOpen()) {
            float dt = std::min(clock.restart().asSeconds(), MAX_FRAME_TIME);
            if (options.fixedDt)
                dt = *options.fixedDt;

            sf::Event event;
            while (window.pollEvent(event)) {
                switch (event.type) {
                case sf::Event::Closed:
                    return shutDownOnClose();
                case sf::Event::LostFocus:
                    windowFocused = false;
                    break;
                case sf::Event::GainedFocus:
                    windowFocused = true;
                    break;
                case sf::Event::KeyPressed:
                case sf::Event::KeyReleased:
                    if (!scripted)
                        game->input.keyboardActivity = true;
                    break;
                case sf::Event::JoystickButtonPressed:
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
                const ScriptedInput::FrameResult result = script.apply(frame, game->input);
                if (result.focusLost)
                    windowFocused = false;
                if (result.focusGained)
                    windowFocused = true;
                if (result.close)
                    return shutDownOnClose();
            }

            online.runCallbacks();
            updateScreen(dt);
            drawFrame();
            ++frame;
            const bool last = options.frames && frame >= *options.frames;
            if (last && !options.screenshot.empty())
                saveScreenshot();
            window.display();
            if (last)
                window.close();
        }
        return shutDownAfterLoop();
    }

    // Path B: the window's close button. No explicit save; the session saves if anything changed.
    int shutDownOnClose()
    {
        online.shutdown();
        window.close();
        destroyAll();
        return 0;
    }
};
} // namespace

void quitGame(GameStuff& game)
{
    game.settings.save();
    if (liveOnline)
        liveOnline->shutdown();
    if (liveWindow)
        liveWindow->close();
    std::exit(0);
}

int runQuillbarrow(int argc, char** argv)
{
    std::string error;
    const std::optional<CommandLine> options = parseCommandLine(argc, argv, error);
    if (!options) {
        std::cerr << "quillbarrow: " << error << "\n" << usageText();
        return 2;
    }
    if (options->help) {
        std::cout << usageText();
        return 0;
    }
    if (options->version) {
        std::cout << "Quillbarrow " << QB_VERSION << "\n";
        return 0;
    }
    if (options->seed)
        setClockSeedOverride(true, *options->seed);
    buildWaveTables();
    if (options->checkWaves)
        return checkWaves(options->wavesPath, std::cout, std::cerr);
    if (options->listAchievements || options->listLeaderboard) {
        OnlineService online;
        online.setOfflineFlag(false);
        if (!online.init()) {
            std::cerr << "Couldn't open the local online service.\n";
            return 1;
        }
        if (options->listAchievements)
            std::cout << online.listAchievements();
        if (options->listLeaderboard)
            std::cout << online.listLeaderboard();
        online.shutdown();
        return 0;
    }

    auto shell = std::make_unique<Shell>();
    shell->options = *options;
    shell->online.setOfflineFlag(options->offline);
    if (!options->inputScript.empty()) {
        if (!shell->script.load(options->inputScript, error)) {
            std::cerr << "quillbarrow: " << error << "\n";
            return 2;
        }
        shell->scripted = true;
    }
    return shell->run();
}
