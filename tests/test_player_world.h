#pragma once
// A session for the player, rules, run and title tests: playing, with default settings, scripted
// keys and a fresh run's counters.
#include "SessionFixture.h"

#include "platform/GameStats.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <set>

class PlayerWorld : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        GameStuff& g = game();
        g.state = SessionState::Playing;
        g.mode->progress = 0.0;
        g.hud->shownHp = 3;
        g.hud->shownCombo = 0;
        g.runTime = 0.f;
        g.stats->resetRun();
        g.input.keyboardActivity = false;
        g.input.joystickActivity = false;
        g.input.devices.keyHeld = [this](sf::Keyboard::Key key) { return held.count(key) > 0; };
        g.input.devices.padConnected = [] { return false; };
        g.camera.moving = true;
        g.camera.moveDuration = 0.5f;
        g.camera.moveEndZoom = Camera::FOLLOW_ZOOM_NEAR;
    }
    void TearDown() override
    {
        SessionTest::TearDown();
        game().camera.onArrive = nullptr;
    }

    static GameStuff& game() { return *shared; }
    static float ground() { return game().planetRadius(); }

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
};
