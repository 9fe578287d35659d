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
    void SetUp() override
    {
        SessionTest::SetUp();
        game->state = SessionState::Playing;
        if (game->stats)
            game->stats->resetRun();
    }

    // A player standing on the ground at polar angle `angle`.
    Player& addPlayer(float angle)
    {
        auto made = std::make_unique<Player>(game);
        Player& player = *made;
        placeAt(player, angle, game->planetRadius());
        player.moveState = Player::Grounded;
        game->addObject(std::move(made));
        return player;
    }

    // The player drops onto `target` from just above its hit centre and the contact is tested.
    static void stomp(Player& player, Thing& target)
    {
        const float centre = target.radius + target.hitOffset;
        placeAt(player, target.polar().first, centre + 2.f);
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

    template <class Done>
    static float run(Thing& thing, float seconds, Done done)
    {
        return runUntil(thing, done, seconds);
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
    template <class T>
    T* first() const
    {
        for (const auto& entry : game->objects)
            if (auto* found = dynamic_cast<T*>(entry.get()))
                return found;
        return nullptr;
    }
};
