#pragma once
// A session to put creatures in: one per test suite (building it loads all content), emptied
// before every test. Tests can swap in animations of a known frame count, duration and height,
// which are put back afterwards, so that frame-driven rules do not hang on the shipped art.
#include "assets/Animation.h"
#include "audio/SessionAudio.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

class CreatureWorld : public ::testing::Test {
protected:
    static constexpr float DT = 1.f / 60.f;

    static void SetUpTestSuite()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbcreaturesXXXXXX").string();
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
        for (uint32_t& k : g.settings.kills)
            k = 0;
        g.settings.changed = false;
    }
    void TearDown() override
    {
        GameStuff& g = game();
        if (g.audio) {
            g.audio->setListener(nullptr);
            g.audio->clearAttached();
        }
        g.objects.clear();
        g.spawnQueue.clear();
        for (auto& [name, original] : savedAnims) {
            if (original)
                g.assets.animations[name] = *original;
            else
                g.assets.animations.erase(name);
        }
        savedAnims.clear();
    }

    static GameStuff& game() { return *session(); }

    // Replaces the animation `name` by one of `frames` frames of `duration` seconds, `height`
    // pixels high, until the end of the test.
    void useAnimation(const std::string& name, unsigned frames, double duration, unsigned height = 16,
                      bool loop = false)
    {
        auto& store = game().assets.animations;
        if (!savedAnims.count(name)) {
            const auto found = store.find(name);
            savedAnims[name] = found == store.end() ? std::optional<Animation>() : std::optional<Animation>(found->second);
        }
        Animation& record = store[name];
        Animation made;
        made.loop = loop;
        sf::Image image;
        image.create(8, height, sf::Color::White);
        for (unsigned i = 0; i < frames; ++i) {
            made.frames.emplace_back();
            made.frames.back().texture.loadFromImage(image);
            made.frames.back().duration = duration;
        }
        record = made;
    }

    // Builds an object as the spawn dispatch does and puts it in the world.
    template <class T, class... Args>
    T& add(Args&&... args)
    {
        auto made = std::make_unique<T>(&game(), std::forward<Args>(args)...);
        T& ref = *made;
        game().addObject(std::move(made));
        return ref;
    }

    // A player standing on the ground at polar angle `angle`, the listener of attached sounds.
    Player& addPlayer(float angle, float height = 0.f)
    {
        Player& player = add<Player>();
        placeAt(player, angle, game().planetRadius() + height);
        player.groundAngle = angle;
        if (game().audio)
            game().audio->setListener(&player);
        return player;
    }

    // Puts a thing upright at polar angle `angle`.
    static void placeAt(Thing& thing, float angle, float radius)
    {
        thing.setPolarAt(angle + 180.f, radius);
        thing.move(0.f, 0.f);
    }

    // Polar angle in [0, 360).
    static float angleOf(const Thing& thing)
    {
        float a = std::fmod(thing.polar().first, 360.f);
        return a < 0.f ? a + 360.f : a;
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

    static std::vector<SpawnRequest> requestsOf(Kind k)
    {
        std::vector<SpawnRequest> found;
        for (const SpawnRequest& r : game().spawnQueue)
            if (r.kind == k)
                found.push_back(r);
        return found;
    }

    // Steps one object until `done` holds or `seconds` have passed; returns the time taken.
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
    std::map<std::string, std::optional<Animation>> savedAnims;
};
