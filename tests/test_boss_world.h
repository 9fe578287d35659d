#pragma once
// A session for the boss tests: the shared test session, a player to stomp with, and a frame step
// that drains the spawn queue and runs the object pass as the session does, without the mode's
// rules (which would rain seeds into the fight).
#include "SessionFixture.h"

#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "waves/GameMode.h"
#include "world/Boss.h"
#include "world/Player.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class BossWorld : public SessionTest {
protected:
    static constexpr float DT = 1.f / 60.f;

    void SetUp() override
    {
        SessionTest::SetUp();
        if (game->audio) {
            game->audio->setListener(nullptr);
            game->audio->clearAttached();
        }
        game->state = SessionState::Playing;
        game->mode = std::make_unique<GameMode>(game);
        if (game->stats)
            game->stats->resetRun();
    }
    void TearDown() override
    {
        if (game->audio) {
            game->audio->setListener(nullptr);
            game->audio->clearAttached();
        }
        game->objects.clear();
        game->spawnQueue.clear();
        game->mode = std::make_unique<GameMode>(game);
        game->hardMode = false;
        game->state = SessionState::Idle;
    }

    // A player standing on the ground at polar angle `angle`.
    Player& addPlayer(float angle)
    {
        auto made = std::make_unique<Player>(game);
        Player& player = *made;
        place(player, angle, game->planetRadius());
        player.moveState = Player::Grounded;
        game->addObject(std::move(made));
        return player;
    }

    // Puts a thing upright at polar angle `angle`.
    static void place(Thing& thing, float angle, float radius)
    {
        thing.setPolarAt(angle + 180.f, radius);
        thing.move(0.f, 0.f);
    }

    // A bare object of kind `k` (a stand-in whose class does not matter).
    Thing& addStandIn(Kind k)
    {
        auto thing = std::make_unique<Thing>(game);
        thing->kind = k;
        Thing& ref = *thing;
        game->addObject(std::move(thing));
        return ref;
    }

    template <class T, class... Args>
    T& addPart(Args&&... args)
    {
        return add(std::make_unique<T>(game, std::forward<Args>(args)...));
    }

    // The player drops onto `target` from just above its hit centre and the contact is tested.
    static void stomp(Player& player, Thing& target)
    {
        const float centre = target.radius + target.hitOffset;
        place(player, target.polar().first, centre + 2.f);
        player.moveState = Player::Falling;
        player.radialVel = -100.f;
        player.prevRadius = player.radius;
        player.stomped = false;
        player.hurtDamage = 0;
        player.collide(&target);
    }

    // One session frame without the rules: requests become objects, then every object updates
    // and the finished ones leave the list.
    void tick(float dt = DT)
    {
        std::vector<SpawnRequest> pending;
        pending.swap(game->spawnQueue);
        for (const SpawnRequest& r : pending)
            if (std::unique_ptr<Thing> built = game->buildFromRequest(r))
                game->addObject(std::move(built));
        auto& list = game->objects;
        for (size_t i = 0; i < list.size(); ++i) {
            Thing& object = *list[i];
            if (object.dying)
                object.updateDying(dt);
            else if (!object.removed)
                object.update(dt);
        }
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& o) { return o->removed; }), list.end());
    }
    void ticks(float seconds)
    {
        for (long i = std::lround(seconds / DT); i > 0; --i)
            tick();
    }

    // Steps one object alone, `seconds` long or until `done`; returns the time taken.
    template <class Done>
    static float run(Thing& thing, float seconds, Done done)
    {
        long step = 0;
        for (const long steps = std::lround(seconds / DT); step < steps && !done(); ++step) {
            if (thing.dying)
                thing.updateDying(DT);
            else if (!thing.removed)
                thing.update(DT);
        }
        return static_cast<float>(step) * DT;
    }
    static void run(Thing& thing, float seconds)
    {
        run(thing, seconds, [] { return false; });
    }

    size_t countOf(Kind mask) const
    {
        return static_cast<size_t>(std::count_if(game->objects.begin(), game->objects.end(),
                                                 [mask](const auto& o) { return (o->kind & mask) != 0; }));
    }
    std::vector<SpawnRequest> requestsOf(Kind k) const
    {
        std::vector<SpawnRequest> found;
        for (const SpawnRequest& r : game->spawnQueue)
            if (r.kind == k)
                found.push_back(r);
        return found;
    }
    template <class T>
    T* first() const
    {
        for (const auto& entry : game->objects)
            if (auto* found = dynamic_cast<T*>(entry.get()))
                return found;
        return nullptr;
    }

    // Signed a - b in [-180, 180).
    static float angleBetween(float a, float b)
    {
        float d = std::fmod(a - b, 360.f);
        if (d >= 180.f)
            d -= 360.f;
        if (d < -180.f)
            d += 360.f;
        return d;
    }
};
