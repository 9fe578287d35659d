#include "menus/ScreenFlow.h"

#include "menus/LeaderboardScreen.h"
#include "menus/Nursery.h"
#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"
#include "menus/TitleMenu.h"
#include "session/GameStuff.h"

#include <thread>

namespace {
// The intro: five seconds of focused time at the diorama (confirm skips them), then a slow glide
// to the title view.
constexpr float INTRO_WAIT = 5.f;
constexpr float INTRO_TIMER_LIMIT = 50.f;
constexpr float INTRO_SKIP = 10.f;
constexpr float INTRO_SKIP_CONFIRM = 0.75f;
constexpr float INTRO_MOVE_TIME = 2.5f;
constexpr float MENU_MOVE_TIME = 0.5f;
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;
// Leaving a run: the camera swings round to the side of the planet, then the title shows.
const sf::Vector2f LEAVE_VIEW_OFFSET(160.f, 0.f);
constexpr float LEAVE_VIEW_ANGLE = -90.f;
} // namespace

ScreenFlow::ScreenFlow(GameStuff& session, sf::RenderTarget& target) : game(session), layout(target)
{
    const unsigned width = game.settings.windowWidth, height = game.settings.windowHeight;
    title = std::make_unique<TitleMenu>(width, height, &layout, &game);
    options = std::make_unique<OptionsMenu>(width, height, &game);
    nursery = std::make_unique<Nursery>(&game, &layout);
    pause = std::make_unique<PauseMenu>(&game, &layout);
    leaderboard = std::make_unique<LeaderboardScreen>(&game);
    leaderboard->setTarget(&layout);
    if (game.online)
        overlay.set(game.online, [this](const GameOverlayActivated& event) {
            if (event.active && screen == Screen::Game && runGoingOn())
                screen = Screen::Pause;
        });
    game.camera.parkForIntro();
}

ScreenFlow::~ScreenFlow() = default;

ScreenFlow::Request ScreenFlow::update(float dt)
{
    if (screen == Screen::Game) {
        title->choice = TitleChoice::None;
        // The player's pad went away mid-run: stop before the run goes on without them.
        if (game.input.padRemoved && runGoingOn()) {
            screen = Screen::Pause;
            return Request::None;
        }
        if (focused)
            updateRun(dt);
        return Request::None;
    }
    if (!focused)
        return Request::None;
    switch (screen) {
    case Screen::Intro:
        game.update(dt, GameStuff::Shown::Menu);
        stepIntro(dt);
        break;
    case Screen::Title:
        game.update(dt, GameStuff::Shown::Menu);
        title->update(dt);
        return actOnTitleChoice();
    case Screen::Nursery:
        game.update(dt, GameStuff::Shown::Menu);
        nursery->update(dt);
        if (nursery->done) {
            nursery->done = false;
            screen = Screen::Title;
        }
        break;
    case Screen::Options:
        game.update(dt, GameStuff::Shown::Menu);
        options->update(dt);
        if (options->fullscreenAsked) {
            options->fullscreenAsked = false;
            return Request::SwitchFullscreen;
        }
        if (options->done) {
            options->done = false;
            screen = Screen::Title;
        }
        break;
    case Screen::Leaderboard:
        game.update(dt, GameStuff::Shown::Menu);
        leaderboard->update(dt);
        if (leaderboard->leaving)
            screen = Screen::Title;
        break;
    case Screen::Pause:
        game.update(dt, GameStuff::Shown::Pause);
        pause->update();
        switch (pause->choice) {
        case PauseMenu::RESUME:
            game.state = pause->resumeState;
            screen = Screen::Game;
            break;
        case PauseMenu::MENU:
            leaveRun();
            break;
        case PauseMenu::QUIT:
            return Request::Quit;
        default:
            break;
        }
        break;
    case Screen::Game:
        break;
    }
    return Request::None;
}

void ScreenFlow::updateRun(float dt)
{
    if (game.state != SessionState::Idle) {
        game.update(dt, GameStuff::Shown::Run);
        if (game.state == SessionState::Idle) {
            screen = Screen::Title;  // the game-over panel's menu button
            return;
        }
    }
    if (pauseHeld())
        screen = Screen::Pause;
    else if (game.leaderboardRequest)
        openLeaderboard();  // the game-over panel's leaderboard button
}

bool ScreenFlow::pauseHeld() const
{
    const InputState& input = game.input;
    return input.keyHeld(sf::Keyboard::Escape) ||
           (input.devices.padConnected() && input.buttonHeld(InputState::PAUSE_BUTTON));
}

bool ScreenFlow::runGoingOn() const
{
    return game.state == SessionState::Starting || game.state == SessionState::Playing;
}

void ScreenFlow::openLeaderboard()
{
    leaderboard = std::make_unique<LeaderboardScreen>(&game);
    leaderboard->setTarget(&layout);
    screen = Screen::Leaderboard;
}

void ScreenFlow::stepIntro(float dt)
{
    Camera& camera = game.camera;
    if (introTimer >= INTRO_WAIT && introTimer < INTRO_TIMER_LIMIT) {
        camera.moveDuration = INTRO_MOVE_TIME;
        camera.moveTo(TITLE_VIEW_OFFSET, TITLE_VIEW_ANGLE, [this] {
            screen = Screen::Title;
            game.camera.moveDuration = MENU_MOVE_TIME;
        });
        introTimer = MOVE_STARTED;
    } else if (introTimer < INTRO_WAIT) {
        camera.parkForIntro();
        introTimer += dt;
        if (game.input.jump.change > INTRO_SKIP_CONFIRM)
            introTimer = INTRO_SKIP;
    }
}

ScreenFlow::Request ScreenFlow::actOnTitleChoice()
{
    switch (title->choice) {
    case TitleChoice::StartNormal:
    case TitleChoice::StartHard:
        pause->activate();
        game.startRun(title->choice == TitleChoice::StartHard);
        screen = Screen::Game;
        break;
    case TitleChoice::Leaderboard:
        if (game.onlineAvailable())
            openLeaderboard();
        title->choice = TitleChoice::None;
        break;
    case TitleChoice::Nursery:
        screen = Screen::Nursery;
        game.settings.bestiaryAlert = false;
        game.settings.newAlert = false;
        game.settings.save();
        nursery->build();
        title->choice = TitleChoice::None;
        break;
    case TitleChoice::Options:
        screen = Screen::Options;
        title->choice = TitleChoice::None;
        break;
    case TitleChoice::Quit:
        title->choice = TitleChoice::None;
        return Request::Quit;
    case TitleChoice::None:
        break;
    }
    return Request::None;
}

void ScreenFlow::leaveRun()
{
    game.state = SessionState::Idle;
    // Left while the run was still starting: its rules thread may still be preparing the mode,
    // and the camera move below replaces the callback that would have joined it.
    if (game.rulesThread.joinable() && game.rulesThread.get_id() != std::this_thread::get_id())
        game.rulesThread.join();
    // Leaving a run is a save point: the run's kill and death counters are kept.
    game.settings.save();
    // The run's world stays still behind the way back.
    screen = Screen::Pause;
    game.camera.moveTo(LEAVE_VIEW_OFFSET, LEAVE_VIEW_ANGLE, [this] { screen = Screen::Title; });
}
