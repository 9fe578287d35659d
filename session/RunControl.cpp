// Starting a run (a fresh copy of the wave mode prepared on the rules thread behind a camera
// move, then the new-run setup), the game-over panel's steps and its three buttons, the
// end-of-run experience step, and the layout of the HUD and the panel.
#include "session/GameStuff.h"

#include "world/Randomness.h"
#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "session/HudLayout.h"
#include "session/RunRules.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <cmath>
#include <iostream>
#include <system_error>

namespace {
// The run start's camera swings out to this distance and direction before the player arrives.
constexpr float START_SWING_DISTANCE = 700.f;
constexpr float START_SWING_ANGLE = 3.49066f;  // radians
constexpr float START_SWING_TIME = 0.75f;
constexpr float CAMERA_UPRIGHT = -90.f;
// The new run's camera glides in to its place beside the planet.
constexpr float ARRIVAL_CAMERA_TIME = 3.5f;
constexpr float ARRIVAL_OFFSET_NORMAL = 80.f;
constexpr float ARRIVAL_OFFSET_HARD = 75.5f;
// The player falls in from high above.
constexpr float PLAYER_START_ANGLE = 39.f;
constexpr float PLAYER_START_RADIUS = 800.f;
constexpr float NORMAL_LEVEL = 1.f;
constexpr float HARD_LEVEL = 2.f;

// Game-over panel input.
constexpr float CHOICE_MOVE = 0.4f;
constexpr int32_t CHOICE_MENU = 0, CHOICE_RESTART = 1, CHOICE_LEADERBOARD = 2, CHOICE_COUNT = 3;
// Where the camera goes for each button, from the planet centre.
constexpr float PANEL_CAMERA_X = -160.f;
constexpr float RESTART_DROP = 180.f;
constexpr float LEADERBOARD_DROP = 210.f;
constexpr float MENU_CAMERA_Y = -180.f;

// The XP bar starts filling a little after the panel appears and takes 2.5 s.
constexpr float XP_FILL_DELAY = 0.1f;
constexpr float XP_FILL_TIME = 2.5f;
constexpr float XP_TIP_UNLOCK_RATIO = 0.9f;

constexpr const char* THREAD_JOINABLE_MESSAGE =
    "ERROR: THREAD PROBLEM. Game Rules thread was joinable when we wanted to start it!\n";
constexpr const char* THREAD_MISSING_MESSAGE =
    "THREAD PROBLEM. Game Rules thread wasn't running when we went to join it.\n";

// Joins a rules thread left over from an unfinished start, so its mode can be replaced safely.
void joinLeftover(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    thread.join();
    std::cerr << THREAD_JOINABLE_MESSAGE;
}

} // namespace

sf::Vector2f hudSceneSize(const GameStuff& game)
{
    const sf::Vector2u size = game.canvas ? game.canvas->sceneTexture.getSize() : sf::Vector2u();
    if (size.x > 0 && size.y > 0)
        return {static_cast<float>(size.x), static_cast<float>(size.y)};
    return {static_cast<float>(game.settings.windowWidth), static_cast<float>(game.settings.windowHeight)};
}

void GameStuff::startRun(bool hard)
{
    if (hard)
        assets.finishLoading();  // long done behind the intro; a hard run must never wait for a picture
    if (audio)
        audio->clearAttached();
    state = SessionState::Starting;
    copyPrototypeMode();
    for (auto& object : objects)
        if (object->kind >= kind::FirstCollidable)
            object->die();  // silently: no sound, no kill counted
    startRulesThread();
    camera.moveDuration = START_SWING_TIME;
    camera.moveTo(sf::Vector2f(START_SWING_DISTANCE * std::cos(START_SWING_ANGLE),
                               START_SWING_DISTANCE * std::sin(START_SWING_ANGLE)),
                  CAMERA_UPRIGHT, [this, hard] { newRun(hard); });
}

void GameStuff::startRulesThread()
{
    joinLeftover(rulesThread);
    GameMode* preparing = mode.get();
    rulesThread = std::thread([preparing] { preparing->restart(true); });
}

void GameStuff::copyPrototypeMode()
{
    // The old mode may not go while a thread still works on it.
    joinLeftover(rulesThread);
    if (waveModePrototype)
        mode = std::make_unique<WaveMode>(*waveModePrototype);
}

void GameStuff::layOutHud()
{
    hud->layOut(hudScale(), hudSceneSize(*this));
    panel->layOut(stageFor(hudSceneSize(*this)));
}

void GameStuff::newRun(bool hard)
{
    if (stats)
        stats->resetRun();
    runEndProcessed = false;

    const float s = hudScale();
    if (canvas) {
        const sf::Vector2u sceneSize = canvas->sceneTexture.getSize();
        if (sceneSize.x > 0 && sceneSize.y > 0) {
            canvas->layerTexture.create(sceneSize.x, sceneSize.y);
            canvas->silhouetteTexture.create(sceneSize.x, sceneSize.y);
        }
    }

    panel->startRun();

    spawnQueue.clear();
    objects.clear();

    hud->startRun(s, hudSceneSize(*this));
    panel->layOut(stageFor(hudSceneSize(*this)));

    if (canvas) {
        canvas->comboShader.setUniform("time", 0.f);
        canvas->comboShader.setUniform("combo", 0.f);
        canvas->comboFlashShader.setUniform("time", 0.f);
        canvas->comboFlashShader.setUniform("combo", 0.f);
    }

    auto player = std::make_unique<Player>(this);
    player->setPolarAt(PLAYER_START_ANGLE, PLAYER_START_RADIUS);
    Player* arriving = player.get();
    objects.push_back(std::move(player));
    if (audio)
        audio->setListener(arriving);

    // The camera settles beside the planet of the run that is starting.
    camera.moveDuration = ARRIVAL_CAMERA_TIME;
    const float arrivalOffset = hard ? ARRIVAL_OFFSET_HARD : ARRIVAL_OFFSET_NORMAL;
    camera.moveTo(sf::Vector2f(arrivalOffset - PLANET_CENTRE_X, 0.f), CAMERA_UPRIGHT, {});

    state = SessionState::Playing;
    engines.world.seed(clockSeed());
    gameOverTimer = 0.f;
    runTime = 0.f;

    xpAtStart = settings.xp;
    unlocksAtStart = settings.unlocks;

    if (audio)
        audio->restartMusicForRun();  // it starts the music only when music is on

    if (!rulesThread.joinable()) {
        std::cerr << THREAD_MISSING_MESSAGE;
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    }
    if (rulesThread.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    rulesThread.join();

    float level = hard ? HARD_LEVEL : NORMAL_LEVEL;
    mode->setLevel(level);
    hardMode = hard;

    buildSky();
    planet.setAnimationNamed("world/planet");
    planet.stepAnimation(0.f);
    cloudLayerA.setAnimationNamed("world/cloud_layer_a");
    cloudLayerA.stepAnimation(0.f);
    cloudLayerB.setAnimationNamed("world/cloud_layer_b");
    cloudLayerB.stepAnimation(0.f);
}

int32_t GameStuff::pointedPanelButton()
{
    const Pointer& pointer = input.pointer;
    if (!pointer.moved && !pointer.clicked)
        return -1;
    // The scene is shown mirrored left to right: the window's x is the scene's from the right.
    const sf::Vector2f inScene(hudSceneSize(*this).x - pointer.position.x, pointer.position.y);
    const sf::Sprite* buttons[CHOICE_COUNT] = {&panel->menuButton, &panel->restartButton, &panel->leaderboardButton};
    for (int32_t choice = 0; choice < CHOICE_COUNT; ++choice) {
        if (!buttons[choice]->getGlobalBounds().contains(inScene))
            continue;
        if (choice != gameOverChoice) {
            gameOverChoice = choice;  // the hover highlights
            panel->showChoice(choice);
        }
        return pointer.clicked ? choice : -1;
    }
    return -1;
}

void GameStuff::runGameOverSteps(float dt, bool& endFrame)
{
    Player* player = findPlayer();
    if (stats)
        stats->submitRun(player ? player->score.get() : 0, runTime, static_cast<float>(mode->progress));

    // Before the panel shows, a press skips the wait. Once it shows it takes no input for a
    // moment, so a jump mashed through the death is never taken for a choice.
    const bool panelShown = gameOverTimer >= hud::PANEL_APPEARS;
    const bool takesInput = !panelShown || gameOverTimer >= hud::PANEL_APPEARS + hud::PANEL_INPUT_DELAY;
    const int32_t clicked = panelShown && takesInput ? pointedPanelButton() : -1;
    const bool confirm = takesInput && (input.confirm.change > 0.f || clicked >= 0);
    if (!panelShown && confirm) {
        gameOverTimer = hud::PANEL_APPEARS;
        endFrame = true;
        return;
    }

    gameOverTimer += dt;
    panel->stepPops(gameOverTimer, dt);

    if (!runEndProcessed) {
        runEndProcessed = true;
        keepRunResults();
        if (mode->awardsXp)
            awardRunXp();
    } else if (mode->awardsXp) {
        stepXpBar(dt);
    }
    panel->showRank(rankLine());
    if (!takesInput)
        return;

    if (std::fabs(input.horizontal.change) > CHOICE_MOVE && std::fabs(input.horizontal.value) > CHOICE_MOVE) {
        // Positive is left on screen, where the menu button stands.
        gameOverChoice += input.horizontal.value > 0.f ? -1 : 1;
        if (gameOverChoice >= CHOICE_COUNT)
            gameOverChoice = CHOICE_MENU;
        if (gameOverChoice < 0)
            gameOverChoice = CHOICE_LEADERBOARD;
        panel->showChoice(gameOverChoice);
        return;
    }

    if (!confirm)
        return;

    if (audio)
        audio->clearAttached();
    endFrame = true;
    switch (gameOverChoice) {
    case CHOICE_RESTART:
        state = SessionState::Starting;
        if (audio)
            audio->stopXpSound();
        camera.moveTo(sf::Vector2f(PANEL_CAMERA_X, planetRadius() - RESTART_DROP), CAMERA_UPRIGHT, [this] {
            settings.save();
            copyPrototypeMode();
            startRulesThread();
            newRun(hardMode);
        });
        break;
    case CHOICE_LEADERBOARD:
        if (!onlineAvailable())
            break;
        state = SessionState::Starting;
        leaderboardRequest = 1;  // the screen flow opens the leaderboard after this update
        if (audio)
            audio->stopXpSound();
        camera.moveTo(sf::Vector2f(PANEL_CAMERA_X, planetRadius() - LEADERBOARD_DROP), CAMERA_UPRIGHT,
                      [this] { settings.save(); });
        break;
    default:
        state = SessionState::Idle;
        settings.save();
        camera.moveTo(sf::Vector2f(0.f, MENU_CAMERA_Y), CAMERA_UPRIGHT, {});
        break;
    }
}

void GameStuff::keepRunResults()
{
    const Player* player = findPlayer();
    RunResults run;
    run.score = player ? player->score.get() : 0;
    run.best = options.bestScore;
    // A run with assists posts no score; neither does it set the best one.
    const bool assisted = stats ? stats->assisted : options.assisted();
    run.newBest = !assisted && run.score > options.bestScore;
    if (run.newBest) {
        options.bestScore = run.score;
        options.changed = true;
        options.save();  // the end of a run is a save point for the record
    }
    run.bestCombo = stats ? stats->bestCombo : 0;
    run.kills = stats ? stats->kills : 0;
    run.runTime = runTime;
    // Every wave played adds its step of progress; the run ended in the one after those.
    const long waveCount = std::lround(1.0 / WaveMode::PROGRESS_PER_WAVE);
    const long played = std::lround(mode->progress / WaveMode::PROGRESS_PER_WAVE);
    run.waves = played >= waveCount ? "All " + std::to_string(waveCount) + " waves cleared"
                                    : "Reached wave " + std::to_string(played + 1);
    panel->showResults(run);
}

std::string GameStuff::rankLine() const
{
    if (!onlineAvailable())
        return "Leaderboard offline: no rank";
    if (stats && stats->assisted)
        return "Assisted run: not ranked";
    if (stats && stats->rank > 0)
        return "Leaderboard rank " + std::to_string(stats->rank);
    if (stats && stats->rankPending)
        return "";
    return "Leaderboard rank not available";
}

void GameStuff::awardRunXp()
{
    const Player* player = findPlayer();
    settings.xp += player ? player->score.get() : 0;
    settings.changed = true;
    if (settings.xp > rules::xpNeeded(rules::levelOf(settings.unlocks)))
        settings.unlockNext();
    const uint32_t startLevel = rules::levelOf(static_cast<uint8_t>(unlocksAtStart));
    if (startLevel < rules::MAX_LEVEL && audio) {
        const float need = static_cast<float>(rules::xpNeeded(startLevel));
        audio->xpSound = audio->startLooped("UI/XP", "XPRatio", std::min(static_cast<float>(xpAtStart) / need, 1.f),
                                            audio->xpSound);
    }
}

void GameStuff::stepXpBar(float dt)
{

    const uint32_t level = rules::levelOf(static_cast<uint8_t>(unlocksAtStart));
    if (level >= rules::MAX_LEVEL) {
        panel->stepXpTip(dt, false);
        return;
    }
    const uint32_t need = rules::xpNeeded(level);
    const float needF = static_cast<float>(need);
    const float r = std::min((gameOverTimer - hud::PANEL_APPEARS - XP_FILL_DELAY) / XP_FILL_TIME, 1.f);
    // A level was gained when an entry was unlocked in this run; the bar then fills to the top.
    // (Comparing the unlocks, not only the XP, keeps a scoreless run right after an unlock empty.)
    const bool gained = settings.unlocks != unlocksAtStart || xpAtStart > settings.xp;
    const float target = gained ? needF : static_cast<float>(settings.xp);
    const float fraction = (1.f - r) * static_cast<float>(xpAtStart) / needF + r * target / needF;
    const int shown = static_cast<int>((1.f - r) * static_cast<float>(xpAtStart) + r * target);

    panel->showXp(fraction, shown, need);

    if (audio) {
        if (r < 1.f) {
            if (audio->xpSound)
                audio->xpSound->setParameterValue("XPRatio", fraction);
        } else {
            audio->stopXpSound();
        }
    }
    panel->stepXpTip(dt, r > XP_TIP_UNLOCK_RATIO && gained);
}
