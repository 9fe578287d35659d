/*
 * Runs the screens in order: each frame update acts on the current screen, steps the game with the
 * matching Shown mode, and turns the menus' flags into Requests the program carries out (quit,
 * switch fullscreen, resize, apply vertical sync). Camera moves carry callbacks that change the
 * screen when they end: intro to title, and leaving a run to title. The online overlay's callback
 * pauses a live run. drawPrompts shows a line of control hints fitted to the screen and to the
 * device used last.
 */
#include "menus/ScreenFlow.h"

#include "menus/ControlsPage.h"
#include "menus/LeaderboardScreen.h"
#include "menus/Nursery.h"
#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"
#include "menus/QuitDialog.h"
#include "menus/TitleMenu.h"
#include "menus/MenuText.h"
#include "session/GameStuff.h"

#include <thread>

namespace {
// The intro: five seconds of focused time at the diorama (confirm skips them), then a slow glide
// to the title view.
constexpr float INTRO_WAIT = 5.f;
// stepIntro starts the glide only while the timer is between INTRO_WAIT and this limit. After
// starting, it sets the timer to MOVE_STARTED, so the glide starts only once.
constexpr float INTRO_TIMER_LIMIT = 50.f;
// A skip sets the timer to 10, which is inside the starting range, so the glide begins the next
// frame.
constexpr float INTRO_SKIP = 10.f;
constexpr float INTRO_SKIP_CONFIRM = 0.75f;
constexpr float INTRO_MOVE_TIME = 2.5f;
// The move time the camera gets back once the intro's glide ends.
constexpr float MENU_MOVE_TIME = 0.5f;
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;
// Leaving a run: the camera swings round to the side of the planet, then the title shows.
const sf::Vector2f LEAVE_VIEW_OFFSET(160.f, 0.f);
constexpr float LEAVE_VIEW_ANGLE = -90.f;

// The prompts' line, in logical pixels from the foot of the screen.
constexpr float PROMPT_SIZE = 7.f;
constexpr float PROMPT_LIFT = 7.f;
constexpr float PROMPT_PAD = 2.f;
} // namespace

// Every screen is built for the saved window size. The overlay pauses only a run that is live on
// the game screen.
ScreenFlow::ScreenFlow(GameStuff& session, sf::RenderTarget& target) : game(session), layout(target)
{
    const unsigned width = game.settings.windowWidth, height = game.settings.windowHeight;
    title = std::make_unique<TitleMenu>(width, height, &layout, &game);
    options = std::make_unique<OptionsMenu>(width, height, &game);
    nursery = std::make_unique<Nursery>(&game, &layout);
    pause = std::make_unique<PauseMenu>(&game, &layout);
    leaderboard = std::make_unique<LeaderboardScreen>(&game);
    leaderboard->setTarget(&layout);
    controls = std::make_unique<ControlsPage>(&game);
    quitDialog = std::make_unique<QuitDialog>(&game);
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
        // Clears the start that opened the run, so it is not acted on again when the flow returns
        // to the title.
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
    // Every other screen stands still while the window is unfocused.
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
        // Back opens the quit dialog only when the title made no choice in this frame.
        if (game.input.back.pressed() && title->choice == TitleChoice::None) {
            quitDialog->open();
            screen = Screen::QuitConfirm;
            return Request::None;
        }
        return actOnTitleChoice();
    case Screen::QuitConfirm:
        game.update(dt, GameStuff::Shown::Menu);
        switch (quitDialog->update()) {
        case QuitDialog::Answer::Quit:
            return Request::Quit;
        case QuitDialog::Answer::Stay:
            screen = Screen::Title;
            break;
        case QuitDialog::Answer::None:
            break;
        }
        break;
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
        return updateOptions(dt);
    case Screen::Controls:
        game.update(dt, GameStuff::Shown::Menu);
        controls->update(dt);
        if (controls->done) {
            controls->done = false;
            screen = Screen::Options;
        }
        break;
    case Screen::Leaderboard:
        game.update(dt, GameStuff::Shown::Menu);
        leaderboard->update(dt);
        if (leaderboard->leaving)
            leaveLeaderboard();
        break;
    case Screen::Pause:
        game.update(dt, GameStuff::Shown::Pause);
        pause->update();
        // Back resumes only while the menu is on and nothing was chosen in this frame.
        if (pause->active && pause->choice == PauseMenu::NO_CHOICE && game.input.back.pressed())
            pause->choice = PauseMenu::RESUME;  // back returns to the run
        switch (pause->choice) {
        case PauseMenu::RESUME:
            // Returns the run to the state it had when paused.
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

// At most one request comes out per frame. If fullscreen and vertical sync are both asked,
// fullscreen goes now and vertical sync on the next frame. Moving to Controls or the title waits
// for a frame with no request.
ScreenFlow::Request ScreenFlow::updateOptions(float dt)
{
    options->update(dt);
    if (options->fullscreenAsked) {
        options->fullscreenAsked = false;
        return Request::SwitchFullscreen;
    }
    if (options->windowScaleAsked) {
        // The program reads requestedWindowScale when it handles ResizeWindow.
        requestedWindowScale = options->windowScaleAsked;
        options->windowScaleAsked = 0;
        return Request::ResizeWindow;
    }
    if (options->verticalSyncAsked) {
        options->verticalSyncAsked = false;
        return Request::ApplyVerticalSync;
    }
    if (options->controlsAsked) {
        options->controlsAsked = false;
        screen = Screen::Controls;
    } else if (options->done) {
        options->done = false;
        screen = Screen::Title;
    }
    return Request::None;
}

// Uses the action's first pad button when a pad was used last and one is bound, and otherwise its
// first key; "-" when no key is bound.
std::string ScreenFlow::promptName(const Options& options, Action action, bool pad, PadFamily family)
{
    const Binding& binding = options.binding(action);
    if (pad && !binding.buttons.empty())
        return menutext::padButtonLabel(binding.buttons.front(), family);
    return binding.keys.empty() ? "-" : keyName(binding.keys.front());
}

std::string ScreenFlow::promptLine() const
{
    const Options& options = game.options;
    const bool pad = game.input.padUsedLast;
    // Without a way to ask for the pad's family, the labels follow Xbox.
    const PadFamily family = game.input.devices.padFamily ? game.input.devices.padFamily() : PadFamily::Xbox;
    const auto name = [&](Action action) { return promptName(options, action, pad, family); };
    switch (screen) {
    case Screen::Game:
        // The run hints show only while playing, until RUN_PROMPT_TIME. runPromptsDone keeps them
        // hidden for the rest of the session once that time passes.
        if (runPromptsDone || game.state != SessionState::Playing || game.runTime >= RUN_PROMPT_TIME)
            return "";
        return name(Action::Left) + "/" + name(Action::Right) + " run    " + name(Action::Jump) + " jump    " +
               name(Action::Drill) + " drill";
    case Screen::Intro:
        return name(Action::Confirm) + " skip";
    case Screen::Pause:
        if (!pause->active)
            return "";  // on the way back to the title
        return name(Action::Confirm) + " confirm    " + name(Action::Back) + " resume";
    case Screen::Controls:
        if (controls->waiting)
            return "Press the new key or button";
        break;
    default:
        break;
    }
    return name(Action::Confirm) + " confirm    " + name(Action::Back) + " back";
}

void ScreenFlow::drawPrompts(sf::RenderTarget& target) const
{
    const std::string line = promptLine();
    if (line.empty())
        return;
    // The text is centred 7 logical pixels above the foot of the stage. The band fits its bounds
    // plus 2 scaled pixels on each side and is drawn under the default view.
    const Stage stage = stageFor(target.getSize());
    const float s = stage.scale;
    sf::Text text;
    menutext::place(text, game.uiFont, line, PROMPT_SIZE, s, stage.at(Stage::WIDTH / 2.f, Stage::HEIGHT - PROMPT_LIFT),
                    0.5f, menutext::TEXT);
    const sf::FloatRect bounds = text.getGlobalBounds();
    const float pad = PROMPT_PAD * s;
    sf::RectangleShape band({bounds.width + 2.f * pad, bounds.height + 2.f * pad});
    band.setPosition(bounds.left - pad, bounds.top - pad);
    band.setFillColor(menutext::PANEL);
    target.setView(target.getDefaultView());
    target.draw(band);
    target.draw(text);
}

void ScreenFlow::leaveLeaderboard()
{
    // Opened from the title, going back just shows the title.
    if (!leaderboardFromRun) {
        screen = Screen::Title;
        return;
    }
    // Back to the ended run's panel: the panel reads the run as over again, and the camera
    // follows the world as it did there.
    leaderboardFromRun = false;
    game.state = SessionState::RunOver;
    game.camera.moving = false;
    screen = Screen::Game;
}

void ScreenFlow::updateRun(float dt)
{
    // While Idle (paused, or on the way back to the title) the world is not stepped.
    if (game.state != SessionState::Idle) {
        game.update(dt, GameStuff::Shown::Run);
        if (game.state == SessionState::Playing && game.runTime >= RUN_PROMPT_TIME)
            runPromptsDone = true;
        // The game-over panel's menu button sets the state to Idle during the step above.
        if (game.state == SessionState::Idle) {
            screen = Screen::Title;  // the game-over panel's menu button
            return;
        }
    }
    if (pauseHeld())
        screen = Screen::Pause;
    else if (game.leaderboardRequest)
        openLeaderboard(true);  // the game-over panel's leaderboard button
}

bool ScreenFlow::pauseHeld() const
{
    // A press, not a hold: the Escape (or Start) that just left the pause must not pause again.
    return game.input.pause.pressed();
}

bool ScreenFlow::runGoingOn() const
{
    return game.state == SessionState::Starting || game.state == SessionState::Playing;
}

// A fresh leaderboard screen is built on each opening, so it starts over every time.
void ScreenFlow::openLeaderboard(bool fromRun)
{
    leaderboardFromRun = fromRun;
    leaderboard = std::make_unique<LeaderboardScreen>(&game);
    leaderboard->setTarget(&layout);
    screen = Screen::Leaderboard;
}

// The camera stays parked while the timer counts up to 5 seconds, or jumps to 10 on a skip. The
// next frame starts the glide, and when the glide ends its callback shows the title and restores
// the menu move time.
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
        if (game.input.confirm.change > INTRO_SKIP_CONFIRM)
            introTimer = INTRO_SKIP;
    }
}

ScreenFlow::Request ScreenFlow::actOnTitleChoice()
{
    switch (title->choice) {
    case TitleChoice::StartNormal:
    case TitleChoice::StartHard:
        // The pause menu is laid out for the current window before the run starts.
        pause->activate();
        game.startRun(title->choice == TitleChoice::StartHard);
        screen = Screen::Game;
        break;
    case TitleChoice::Leaderboard:
        // Without online access the choice is dropped and the title stays.
        if (game.onlineAvailable())
            openLeaderboard(false);
        title->choice = TitleChoice::None;
        break;
    case TitleChoice::Nursery:
        screen = Screen::Nursery;
        // Opening the nursery clears both alerts and saves at once.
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
    // Idle first, so nothing in the run moves while it is being left.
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
