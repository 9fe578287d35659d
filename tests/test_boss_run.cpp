// The boss fight end to end through the session's own frame update and a wave mode built from the
// prototype: the nut with its entourage, the tentacles and dollies, then the normal victory or
// the loop of a hard run. The parts are killed by popping them; the player cannot be hurt.
#include "test_boss_world.h"

#include "platform/LocalOnlineService.h"

#include "session/Shaders.h"

#include <cstdlib>
#include <functional>

class BossRun : public BossWorld {
protected:
    static constexpr int OPEN_FRAMES_BEFORE_STOMP = 20;  // the player takes a moment to land on it

    static void SetUpTestSuite() { connectOnlineService(); }
    static void TearDownTestSuite() { disconnectOnlineService(); }

    void SetUp() override
    {
        BossWorld::SetUp();
        game->input.devices.keyHeld = [](sf::Keyboard::Key) { return false; };
        game->input.devices.padConnected = [] { return false; };
        game->runEndProcessed = false;
        game->gameOverTimer = 0.f;
        game->camera.moving = false;  // following the player, as in play
    }

    // A run whose waves are all done: the boss comes once the world has been clear for a second.
    WaveMode& startBossRun(bool hard)
    {
        game->hardMode = hard;
        auto made = WaveMode::makePrototype(game);
        float level = hard ? 2.f : 1.f;
        made->setLevel(level);
        made->currentWave = -1;
        WaveMode& mode = *made;
        game->mode = std::move(made);
        player = &addPlayer(0.f);
        if (game->audio)
            game->audio->setListener(player);
        return mode;
    }

    // Session frames until `done` holds (checked before each frame) or `seconds` pass; each frame
    // may act on the world first. Returns whether `done` came.
    bool frames(float seconds, const std::function<bool()>& done, const std::function<void()>& act = {})
    {
        for (long i = std::lround(seconds / DT); i > 0; --i) {
            if (done())
                return true;
            if (act)
                act();
            player->blinkTime = std::max(player->blinkTime, 1.f);  // untouchable
            game->update(DT);
        }
        return done();
    }

    template <class T>
    std::vector<T*> all() const
    {
        std::vector<T*> found;
        for (const auto& entry : game->objects)
            if (auto* part = dynamic_cast<T*>(entry.get()))
                found.push_back(part);
        return found;
    }

    // Pops the nut each time it opens until it is gone; returns the number of hits it took.
    int beatTheNut()
    {
        int hits = 0;
        int openFrames = 0;
        frames(15.f, [&] { return countOf(kind::BossNut) == 0; }, [&] {
            BossNut* nut = first<BossNut>();
            if (nut && player) {
                // Keep the player on the far side, so that only these pops hit the nut (a player
                // knocked up by a vine could otherwise land on it and add a stomp of its own).
                placeAt(*player, nut->polar().first + 180.f, game->planetRadius());
                player->radialVel = 0.f;
                player->angularVel = 0.f;
            }
            openFrames = nut && nut->state == BossNut::Open ? openFrames + 1 : 0;
            if (openFrames > OPEN_FRAMES_BEFORE_STOMP) {
                if (hits == 0)
                    shot("nut_open", nut);
                nut->pop();
                ++hits;
            }
        });
        return hits;
    }

    // Pops every tentacle head once it stands risen; `stompLast` lets the player land on the last.
    void beatTheTentacles(bool stompLast)
    {
        frames(20.f, [&] { return countOf(kind::TentacleHead) == 0; }, [&] {
            auto heads = all<TentacleHead>();
            size_t living = 0;
            for (TentacleHead* head : heads)
                living += !head->dying;
            for (TentacleHead* head : heads) {
                if (head->dying || head->state != TentacleSegment::Rising || head->stompProof)
                    continue;
                if (stompLast && living == 1) {
                    // Drop onto it: the session's frame does the rest.
                    placeAt(*player, head->polar().first, head->radius + 8.f);
                    player->prevRadius = player->radius;
                    player->moveState = Player::Falling;
                    player->radialVel = -100.f;
                } else {
                    head->pop();
                }
                --living;
            }
        });
    }

    // QB_BOSS_SHOTS=<folder>: the composed scene as the window shows it, for looking at the fight.
    void shot(const std::string& name, const Thing* focus = nullptr)
    {
        const char* dir = std::getenv("QB_BOSS_SHOTS");
        if (!dir)
            return;
        if (game->canvas->sceneTexture.getSize().x == 0) {
            game->canvas->sceneTexture.create(game->settings.windowWidth, game->settings.windowHeight);
            game->canvas->layerTexture.create(game->settings.windowWidth, game->settings.windowHeight);
            game->canvas->silhouetteTexture.create(game->settings.windowWidth, game->settings.windowHeight);
        }
        if (focus) {
            const float a = focus->polar().first * DEG_TO_RAD;
            const float d = game->planetRadius() + 30.f;
            game->camera.view.setCenter(PLANET_CENTRE_X + d * std::cos(a), PLANET_CENTRE_Y + d * std::sin(a));
            game->camera.view.setRotation(focus->rotation());
            game->camera.view.setSize(320.f, 180.f);
        }
        game->draw();
        game->canvas->sceneTexture.display();
        game->canvas->silhouetteTexture.display();
        sf::RenderTexture out;
        out.create(game->canvas->sceneTexture.getSize().x, game->canvas->sceneTexture.getSize().y);
        out.draw(sf::Sprite(game->canvas->sceneTexture.getTexture()));
        sf::Shader silhouette;
        silhouette.loadFromMemory(shaders::SILHOUETTE, sf::Shader::Fragment);
        out.draw(sf::Sprite(game->canvas->silhouetteTexture.getTexture()), &silhouette);
        out.display();
        sf::Image image = out.getTexture().copyToImage();
        image.flipHorizontally();
        image.saveToFile(std::string(dir) + "/" + name + ".png");
    }

    Player* player = nullptr;
};

TEST_F(BossRun, NormalRunFromTheBossToTheVictoryPose)
{
    WaveMode& mode = startBossRun(false);
    const uint32_t bossesBefore = game->settings.kills[7];
    ASSERT_TRUE(frames(2.f, [&] { return countOf(kind::BossNut) == 1; }));
    EXPECT_EQ(mode.phase, WaveMode::BossNut);
    ASSERT_TRUE(frames(0.5f, [&] { return countOf(kind::Bramble) == 6; }));
    EXPECT_EQ(countOf(kind::BossRoot), 1u);
    EXPECT_EQ(countOf(kind::BossVineHead), 2u);
    frames(2.f, [] { return false; });
    EXPECT_GT(countOf(kind::BossStem), 0u);
    shot("1_nut_vines", first<BossNut>());
    if (BossVineHead* vine = first<BossVineHead>())
        shot("1_vine_head", vine);
    frames(1.f, [] { return false; });
    shot("2_nut_later", first<BossNut>());

    EXPECT_EQ(beatTheNut(), static_cast<int>(BossNut::HITS));
    ASSERT_EQ(countOf(kind::BossNut), 0u);
    ASSERT_TRUE(frames(0.5f, [&] { return countOf(kind::TentacleHead) == 2; }));
    EXPECT_EQ(mode.phase, WaveMode::Tentacles);
    // The nut's group went with it; queued parts that arrive late go at once.
    ASSERT_TRUE(frames(0.5f, [&] {
        return countOf(kind::Bramble | kind::BossRoot | kind::BossVineHead | kind::BossStem) == 0;
    }));

    frames(2.f, [] { return false; });
    EXPECT_GT(countOf(kind::Dolly), 0u);
    shot("3_tentacles_hop", first<TentacleHead>());
    frames(4.f, [] { return false; });
    shot("4_tentacles_risen", first<TentacleHead>());
    beatTheTentacles(true);
    ASSERT_EQ(countOf(kind::TentacleHead), 0u);
    ASSERT_TRUE(frames(0.5f, [&] { return mode.phase == WaveMode::Complete; }));
    EXPECT_EQ(game->state, SessionState::RunOver);
    EXPECT_TRUE(player->victoryPending);
    EXPECT_TRUE(online->isAchievementUnlocked("STORY_COMPLETE"));
    EXPECT_EQ(game->settings.kills[7], bossesBefore + 1);

    // The player comes down from the last stomp into the victory pose; nothing more is counted.
    ASSERT_TRUE(frames(4.f, [&] { return player->moveState == Player::VictoryPose; }));
    frames(3.f, [] { return false; });
    EXPECT_EQ(mode.phase, WaveMode::Complete);
    EXPECT_EQ(game->settings.kills[7], bossesBefore + 1);
    const auto unlocked = online->unlockedAchievements();
    EXPECT_EQ(std::count_if(unlocked.begin(), unlocked.end(),
                            [](const AchievementRecord& a) { return a.id == "STORY_COMPLETE"; }),
              1);
    EXPECT_EQ(countOf(kind::Dolly), 0u);  // a normal run's dollies wither with the boss
    EXPECT_EQ(countOf(kind::TentacleSegment | kind::TentacleHead | kind::BossNut), 0u);
}

TEST_F(BossRun, HardRunLoopsWhileItsDolliesStillRise)
{
    WaveMode& mode = startBossRun(true);
    ASSERT_TRUE(frames(2.f, [&] { return countOf(kind::BossNut) == 1; }));
    EXPECT_EQ(beatTheNut(), static_cast<int>(BossNut::HITS));
    ASSERT_TRUE(frames(0.5f, [&] { return countOf(kind::TentacleHead) == 2; }));
    beatTheTentacles(false);
    ASSERT_TRUE(frames(0.5f, [&] { return mode.phase == WaveMode::Waves; }));
    EXPECT_EQ(mode.level(), 3.f);
    EXPECT_EQ(game->state, SessionState::Playing);
    EXPECT_TRUE(online->isAchievementUnlocked("HARD_COMPLETE"));
    EXPECT_FALSE(mode.waveList.empty());  // the reload finished before the loop read it

    // The dollies of the fight keep rising into the new loop, and leave on their own.
    const auto dollies = all<Dolly>();
    ASSERT_FALSE(dollies.empty());
    size_t rising = 0;
    for (Dolly* dolly : dollies)
        rising += !dolly->dying;
    EXPECT_GT(rising, 0u);
    const float top = 2.f * game->planetRadius() + Dolly::GONE_ABOVE;
    for (Dolly* dolly : dollies)
        EXPECT_LT(dolly->radius, top);
    EXPECT_TRUE(frames(10.f, [&] { return countOf(kind::Dolly) == 0; }));
    EXPECT_EQ(mode.phase, WaveMode::Waves);
}
