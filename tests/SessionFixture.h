#pragma once
// A session for tests: built once per test suite from the runnable folder's content (which loads
// all content), with its save file in a private temporary folder, and emptied between tests.
// The world fixtures (creatures, player, boss) build on it.
#include "audio/SessionAudio.h"
#include "session/GameStuff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

inline std::string makeTempFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    return mkdtemp(pattern.data());
}

// A bare object of kind `k` in the world (a stand-in whose class does not matter).
inline Thing& addStandIn(GameStuff& game, Kind k)
{
    auto thing = std::make_unique<Thing>(&game);
    thing->kind = k;
    Thing& ref = *thing;
    game.addObject(std::move(thing));
    return ref;
}

// The local online service, started in `folder` and lent to the session while this lives, as a
// started platform would be; the session goes back to what it had afterwards.
class SessionOnline {
public:
    SessionOnline(GameStuff& session, const std::string& folder) : game(session), service(folder)
    {
        service.setLocalUserName("tester");
        EXPECT_TRUE(service.init());
        previous = game.online;
        game.online = &service;
    }
    ~SessionOnline()
    {
        game.online = previous;
        service.shutdown();
    }
    SessionOnline(const SessionOnline&) = delete;
    SessionOnline& operator=(const SessionOnline&) = delete;

    GameStuff& game;
    OnlineService service;
    OnlineService* previous = nullptr;
};

class SessionTest : public ::testing::Test {
protected:
    static constexpr float DT = 1.f / 60.f;

    static void SetUpTestSuite()
    {
        folder = makeTempFolder("qbsession");
        SessionSetup setup;
        setup.saveFolder = folder;
        shared = std::make_unique<GameStuff>(setup);
    }
    static void TearDownTestSuite()
    {
        shared.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void SetUp() override
    {
        game = shared.get();
        clearWorld();
        game->state = SessionState::Idle;
        game->hardMode = false;
    }
    void TearDown() override { clearWorld(); }

    // No objects, no requests, and no sound left attached to an object of the last test.
    void clearWorld()
    {
        if (game->audio) {
            game->audio->setListener(nullptr);
            game->audio->clearAttached();
        }
        game->objects.clear();
        game->spawnQueue.clear();
    }

    // Puts a thing upright at polar angle `angle`.
    static void placeAt(Thing& thing, float angle, float radius)
    {
        thing.setPolarAt(angle + 180.f, radius);
        thing.move(0.f, 0.f);
    }
    // Signed difference a - b brought into [-180, 180).
    static float angleBetween(float a, float b)
    {
        float d = std::fmod(a - b, 360.f);
        if (d >= 180.f)
            d -= 360.f;
        if (d < -180.f)
            d += 360.f;
        return d;
    }
    // Steps one object alone until `done` holds or `seconds` have passed; returns the time taken.
    template <class Done>
    static float runUntil(Thing& thing, Done done, float seconds, float dt = DT)
    {
        const long steps = std::lround(seconds / dt);
        long step = 0;
        for (; step < steps && !done(); ++step) {
            if (thing.dying)
                thing.updateDying(dt);
            else if (!thing.removed)
                thing.update(dt);
        }
        return static_cast<float>(step) * dt;
    }
    static std::vector<SpawnRequest> requestsOf(Kind k)
    {
        std::vector<SpawnRequest> found;
        for (const SpawnRequest& r : shared->spawnQueue)
            if (r.kind == k)
                found.push_back(r);
        return found;
    }

    Thing& addStandIn(Kind k) { return ::addStandIn(*game, k); }

    template <class T>
    T& add(std::unique_ptr<T> object)
    {
        T& ref = *object;
        game->addObject(std::move(object));
        return ref;
    }

    GameStuff* game = nullptr;
    static inline std::unique_ptr<GameStuff> shared;
    static inline std::string folder;
};
