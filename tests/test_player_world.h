#pragma once
// A session for the player, rules, run and title tests: one per test suite (building it loads all
// content), emptied before every test, with scripted keys and a temporary save folder.
#include "app/ProcessState.h"
#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

class PlayerWorld : public ::testing::Test {
protected:
    static constexpr float DT = 1.f / 60.f;

    static void SetUpTestSuite()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbplayerXXXXXX").string();
        saveFolder() = mkdtemp(pattern.data());
        SessionSetup setup;
        setup.saveFolder = saveFolder();
        session() = std::make_unique<GameStuff>(setup);
    }
    static void TearDownTestSuite()
    {
        session().reset();
        std::error_code ignored;
        std::filesystem::remove_all(saveFolder(), ignored);
    }

    void SetUp() override
    {
        GameStuff& g = game();
        if (g.audio) {
            g.audio->setListener(nullptr);
            g.audio->clearAttached();
        }
        g.objects.clear();
        g.spawnQueue.clear();
        g.state = SessionState::Playing;
        g.hardMode = false;
        g.mode->progress = 0.0;
        g.shownHp = 3;
        g.shownCombo = 0;
        g.runTime = 0.f;
        g.settings.resetToDefaults();
        g.settings.changed = false;
        g.stats->resetRun();
        for (Control* control : {&g.input.horizontal, &g.input.vertical, &g.input.jump, &g.input.action})
            *control = Control{};
        g.input.keyboardActivity = false;
        g.input.joystickActivity = false;
        g.input.devices.keyHeld = [this](sf::Keyboard::Key key) { return held.count(key) > 0; };
        g.input.devices.joystickConnected = [](unsigned) { return false; };
        g.camera.moving = true;
        g.camera.moveDuration = 0.5f;
        g.camera.moveEndZoom = Camera::FOLLOW_ZOOM_NEAR;
        currentScreen = Screen::Game;
        steamAvailable = false;
    }
    void TearDown() override
    {
        GameStuff& g = game();
        if (g.rulesThread.joinable())
            g.rulesThread.join();
        if (g.audio) {
            g.audio->setListener(nullptr);
            g.audio->clearAttached();
        }
        g.objects.clear();
        g.spawnQueue.clear();
        g.camera.onArrive = nullptr;
        steamAvailable = false;
    }

    static GameStuff& game() { return *session(); }
    static float ground() { return game().planetRadius(); }

    // Puts a thing upright at polar angle `angle`.
    static void placeAt(Thing& thing, float angle, float radius)
    {
        thing.setPolarAt(angle + 180.f, radius);
        thing.move(0.f, 0.f);
    }

    // A player at polar angle `angle`, `height` above the ground, with a known hit size.
    Player& addPlayer(float angle = 0.f, float height = 0.f, uint32_t moveState = Player::Grounded)
    {
        auto made = std::make_unique<Player>(&game());
        Player& player = *made;
        game().addObject(std::move(made));
        placeAt(player, angle, ground() + height);
        player.prevAngle = angle;
        player.prevRadius = player.radius;
        player.moveState = moveState;
        player.hitSize = PLAYER_HIT_SIZE;
        player.sinceBounce = 1.f;
        return player;
    }

    // A plain creature of `kind` standing on the ground at `angle`.
    Thing& addCreature(Kind creatureKind, float angle = 0.f, float radiusAboveGround = 0.f)
    {
        auto made = std::make_unique<Thing>(&game());
        Thing& thing = *made;
        thing.kind = creatureKind;
        thing.hitSize = CREATURE_HIT_SIZE;
        placeAt(thing, angle, ground() + radiusAboveGround);
        game().addObject(std::move(made));
        return thing;
    }

    // One session update with these keys held (a key event is reported for the frame).
    void frameWithKeys(std::set<sf::Keyboard::Key> keys, float dt = DT)
    {
        held = std::move(keys);
        game().input.keyboardActivity = true;
        game().update(dt);
    }
    void frame(float dt = DT) { game().update(dt); }

    static size_t countRequests(Kind k)
    {
        size_t n = 0;
        for (const SpawnRequest& r : game().spawnQueue)
            n += r.kind == k ? 1 : 0;
        return n;
    }

    static constexpr float PLAYER_HIT_SIZE = 6.f;
    static constexpr float CREATURE_HIT_SIZE = 6.f;
    std::set<sf::Keyboard::Key> held;

private:
    static std::unique_ptr<GameStuff>& session()
    {
        static std::unique_ptr<GameStuff> instance;
        return instance;
    }
    static std::string& saveFolder()
    {
        static std::string folder;
        return folder;
    }
};
