#pragma once
// A session for tests: built once per test program from the runnable folder's content (loading
// all of it, the music above all, takes about half a second), with its save file in a private
// scratch folder, and emptied between tests. The world fixtures (creatures, player, boss) build
// on it.
#include "TestSupport.h"
#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "platform/LocalOnlineService.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
    LocalOnlineService service;
    OnlineService* previous = nullptr;
};

class SessionTest : public ::testing::Test {
protected:
    static constexpr float DT = 1.f / 60.f;

public:
    // The test program ends the sessions before its static objects go (the sessions' sound and
    // pictures still use them).
    static void endSharedSessions()
    {
        plainSession.reset();
        drawnSession.reset();
        scratch.reset();
    }

protected:
    // A suite whose tests draw says so here. Its tests get a session that is drawn and need a
    // display; the suite's name ends in Drawing, which runs it under one. All others get a session
    // without a window, which runs with no display at all.
    virtual bool drawsTheSession() const { return false; }

    // The local online service, for the suites that check achievements: a database of the suite's
    // own that the session's statistics report to. Connected for a whole suite (SetUpTestSuite).
    static void connectOnlineService()
    {
        onlineScratch = std::make_unique<ScratchFolder>("qbonline");
        online = std::make_unique<LocalOnlineService>(onlineScratch->path.string());
        online->setLocalUserName("tester");
        ASSERT_TRUE(online->init());
    }
    static void disconnectOnlineService()
    {
        for (GameStuff* session : {plainSession.get(), drawnSession.get()})
            if (session && session->online == online.get()) {
                session->stats = std::make_unique<GameStats>(nullptr);
                session->online = nullptr;
            }
        online.reset();
        onlineScratch.reset();
    }

    // Each test starts where a fresh start leaves the session, as far as tests change it: an
    // empty world on the title's quiet rules, the same random draws, default settings, the camera
    // at rest and no control held.
    void SetUp() override
    {
        shared = &sessionFor(drawsTheSession());
        game = shared;
        folder = game->settings.folder;
        if (online && game->online != online.get()) {
            game->online = online.get();
            game->stats = std::make_unique<GameStats>(online.get());
        }
        clearWorld();
        game->state = SessionState::Idle;
        game->hardMode = false;
        game->mode = std::make_unique<GameMode>(game);
        game->randomness() = Randomness{};
        game->settings.resetToDefaults();
        game->settings.changed = false;
        game->options = Options(game->settings.folder);
        if (game->audio)
            game->audio->setVolumes(game->options.musicVolume, game->options.effectsVolume);
        game->resetCamera();
        for (Control* control : {&game->input.horizontal, &game->input.vertical, &game->input.jump, &game->input.action,
                                 &game->input.pause, &game->input.confirm, &game->input.back})
            *control = Control{};
        game->input.pointer = Pointer{};
        game->input.padUsedLast = false;
        game->input.forgetTaps();
        game->input.devices = InputDevices::none();
    }
    void TearDown() override
    {
        if (game->rulesThread.joinable())  // a run's start prepares its mode on this thread
            game->rulesThread.join();
        clearWorld();
    }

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

    // A bare object of kind `k` in the world (a stand-in whose class does not matter).
    Thing& addStandIn(Kind k)
    {
        auto thing = std::make_unique<Thing>(game);
        thing->kind = k;
        return add(std::move(thing));
    }

    // Puts an object in the world; or builds one as the spawn dispatch does and puts it there.
    template <class T>
    T& add(std::unique_ptr<T> object)
    {
        T& ref = *object;
        game->addObject(std::move(object));
        return ref;
    }
    template <class T, class... Args>
    T& add(Args&&... args)
    {
        return add(std::make_unique<T>(game, std::forward<Args>(args)...));
    }

    GameStuff* game = nullptr;
    static inline GameStuff* shared = nullptr;  // the session of the running test
    static inline std::string folder;           // its save folder
    static inline std::unique_ptr<LocalOnlineService> online;

private:
    // Built by the first test that needs it.
    static GameStuff& sessionFor(bool drawing)
    {
        std::unique_ptr<GameStuff>& made = drawing ? drawnSession : plainSession;
        if (!made) {
            if (!scratch)
                scratch = std::make_unique<ScratchFolder>("qbsession");
            SessionSetup setup;
            setup.saveFolder = (scratch->path / (drawing ? "drawn" : "plain")).string();
            setup.drawing = drawing;
            std::filesystem::create_directories(setup.saveFolder);
            made = std::make_unique<GameStuff>(setup);
        }
        return *made;
    }

    static inline std::unique_ptr<GameStuff> plainSession, drawnSession;
    static inline std::unique_ptr<ScratchFolder> scratch, onlineScratch;
};
