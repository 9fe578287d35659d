#pragma once
// A session to put creatures in, playing, with no kills counted yet. Tests can swap in animations
// of a known frame count, duration and height, which are put back afterwards, so that
// frame-driven rules do not hang on the shipped art.
#include "SessionFixture.h"

#include "assets/Animation.h"
#include "waves/GameMode.h"
#include "world/Player.h"


#include <map>
#include <optional>

class CreatureWorld : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        GameStuff& g = game();
        g.state = SessionState::Playing;
    }
    void TearDown() override
    {
        SessionTest::TearDown();
        GameStuff& g = game();
        for (auto& [name, original] : savedAnims) {
            if (original)
                g.assets.animations[name] = std::move(*original);
            else
                g.assets.animations.erase(name);
        }
        savedAnims.clear();
    }

    static GameStuff& game() { return *shared; }

    // Replaces the animation `name` by one of `frames` frames of `duration` seconds, `height`
    // pixels high, until the end of the test.
    void useAnimation(const std::string& name, unsigned frames, double duration, unsigned height = 16,
                      bool loop = false)
    {
        auto& store = game().assets.animations;
        if (!savedAnims.count(name)) {
            const auto found = store.find(name);
            savedAnims[name] = found == store.end() ? std::optional<Animation>() : std::optional<Animation>(std::move(found->second));
        }
        Animation& record = store[name];
        Animation made;
        made.loop = loop;
        for (unsigned i = 0; i < frames; ++i) {
            made.frames.emplace_back();
            made.frames.back().size = {8, height};
            made.frames.back().duration = duration;
        }
        record = std::move(made);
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

    // Polar angle in [0, 360).
    static float angleOf(const Thing& thing)
    {
        float a = std::fmod(thing.polar().first, 360.f);
        return a < 0.f ? a + 360.f : a;
    }
private:
    std::map<std::string, std::optional<Animation>> savedAnims;
};
