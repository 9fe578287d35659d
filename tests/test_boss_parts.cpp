// The boss parts one by one: the nut's entourage, opening, hits and combo cap, its cactus supply,
// the vine heads' lean and stems, the tentacle heads' cycle and stomps, the dollies, and the
// whole group going when the nut goes or the run ends.
#include "test_boss_world.h"

#include "world/Plants.h"

#include <SFML/Graphics/RenderTexture.hpp>

namespace {
constexpr Kind NUT_GROUP = kind::Bramble | kind::BossRoot | kind::BossVineHead | kind::BossStem;
}

class BossParts : public BossWorld {};
// The boss drawn into the session's layers.
class BossPartsDrawing : public BossParts {
protected:
    bool drawsTheSession() const override { return true; }
};

TEST_F(BossParts, DispatchBuildsEveryBossPart)
{
    addStandIn(kind::BossNut);  // the root only stays with a nut about
    struct Case {
        Kind k;
        Kind payload;
    } cases[] = {
        {kind::Dolly, kind::NoPayload},        {kind::BossRoot, kind::NoPayload},
        {kind::TentacleHead, kind::NoPayload}, {kind::Bramble, kind::NoPayload},
        {kind::BossNut, kind::NoPayload},      {kind::BossStem, kind::NoPayload},
        {kind::BossVineHead, kind::NoPayload}, {kind::BossVineHead, kind::Acorn},
        {kind::BossNutShell, kind::NoPayload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const SpawnRequest request{c.k, 200.f, 100.f, c.payload, nullptr};
        std::unique_ptr<Thing> built = game->buildFromRequest(request);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->kind, c.k);
        EXPECT_FALSE(built->removed);
        if (c.k == kind::BossVineHead) {
            EXPECT_EQ(static_cast<BossVineHead&>(*built).leanLeft, c.payload == kind::NoPayload);
        }
    }
}

TEST_F(BossParts, NutCallsItsEntourageOnItsFirstFrame)
{
    BossNut& nut = add<BossNut>(40.f);
    EXPECT_NEAR(angleBetween(nut.polar().first, 40.f), 0.f, 1e-3f);
    nut.update(DT);
    EXPECT_EQ(requestsOf(kind::Bramble).size(), 6u);
    ASSERT_EQ(requestsOf(kind::BossRoot).size(), 1u);
    const auto heads = requestsOf(kind::BossVineHead);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].payload, kind::NoPayload);  // the one on the smaller-angle side leans left
    EXPECT_NE(heads[1].payload, kind::NoPayload);
    nut.update(DT);
    EXPECT_EQ(requestsOf(kind::Bramble).size(), 6u);  // once only

    tick();  // the entourage is built
    EXPECT_EQ(countOf(kind::Bramble), 6u);
    EXPECT_EQ(countOf(kind::BossRoot), 1u);
    EXPECT_EQ(countOf(kind::BossVineHead), 2u);
    std::vector<float> brambleAngles;
    for (const auto& o : game->objects) {
        if (o->kind == kind::Bramble)
            brambleAngles.push_back(angleBetween(o->polar().first, 40.f));
        if (o->kind == kind::BossRoot) {
            EXPECT_NEAR(angleBetween(o->polar().first, 40.f), 0.f, 1e-3f);
        }
    }
    std::sort(brambleAngles.begin(), brambleAngles.end());
    const float expected[] = {-51.f, -34.f, -17.f, 17.f, 34.f, 51.f};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(brambleAngles[i], expected[i], 1e-3f);
}

TEST_F(BossParts, FourStompsOnTheOpenNutKillIt)
{
    Player& player = addPlayer(100.f);
    BossNut& nut = add<BossNut>(0.f);
    nut.update(DT);  // entourage requested
    game->spawnQueue.clear();
    const uint32_t killsBefore = game->stats->kills;
    for (uint32_t hit = 1; hit <= BossNut::HITS; ++hit) {
        SCOPED_TRACE(hit);
        const float waited = run(nut, 3.f, [&] { return nut.state == BossNut::Open; });
        EXPECT_NEAR(waited, BossNut::OPEN_AFTER, 2 * DT);
        EXPECT_EQ(nut.hitSize, BossNut::OPEN_HIT_SIZE);
        stomp(player, nut);
        EXPECT_TRUE(player.stomped);
        EXPECT_EQ(nut.health, BossNut::HITS - hit);
        if (hit < BossNut::HITS) {
            EXPECT_EQ(nut.state, BossNut::Closed);
            EXPECT_FALSE(nut.removed);
            EXPECT_EQ(game->stats->kills, killsBefore);
        }
    }
    EXPECT_TRUE(nut.removed);
    EXPECT_EQ(game->stats->kills, killsBefore + 1);
}

TEST_F(BossParts, StompOnTheClosedNutCapsTheComboAndDelaysTheOpening)
{
    Player& player = addPlayer(100.f);
    BossNut& nut = add<BossNut>(0.f);
    nut.update(DT);
    run(nut, 1.5f);
    ASSERT_EQ(nut.state, BossNut::Closed);

    player.combo = 20;
    nut.pop();
    EXPECT_EQ(player.combo, BossNut::CLOSED_COMBO_CAP);
    player.combo = 20;
    stomp(player, nut);  // capped at 10, then this stomp counts
    EXPECT_EQ(player.combo, BossNut::CLOSED_COMBO_CAP + 1);
    player.combo = 4;
    stomp(player, nut);  // a small combo is left alone
    EXPECT_EQ(player.combo, 5u);
    EXPECT_EQ(nut.health, BossNut::HITS);

    // Closed another full 2 s from the last stomp.
    const float waited = run(nut, 3.f, [&] { return nut.state == BossNut::Open; });
    EXPECT_NEAR(waited, BossNut::OPEN_AFTER, 2 * DT);
}

TEST_F(BossParts, NutStopsAskingForCactiOnceSixStandInARow)
{
    for (const int cacti : {0, 5, 6, 8}) {
        SCOPED_TRACE(cacti);
        game->objects.clear();
        game->spawnQueue.clear();
        for (int i = 0; i < cacti; ++i)
            addStandIn(kind::Cactus);
        BossNut& nut = add<BossNut>(90.f);
        nut.update(DT);
        nut.state = BossNut::Open;  // keep the opening's own cactus step out of the count
        game->spawnQueue.clear();
        run(nut, BossNut::CACTUS_INTERVAL + 2 * DT);
        const auto asked = requestsOf(kind::Cactus);
        if (cacti > static_cast<int>(BossNut::CACTUS_LIMIT)) {
            EXPECT_TRUE(asked.empty());
            EXPECT_GE(nut.cactusTimer, BossNut::CACTUS_INTERVAL);  // it tries again every frame
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_LE(std::fabs(angleBetween(asked[0].angle - 180.f, 90.f)), BossNut::CACTUS_SPREAD);
            EXPECT_EQ(asked[0].value, nut.radius);
            EXPECT_LE(nut.cactusTimer, 4 * DT);
        }
    }
}

TEST_F(BossParts, VineHeadChargesOnlyTowardsItsLean)
{
    struct Case {
        bool leanLeft;
        float playerSide;  // degrees from the head
        bool charges;
    } cases[] = {{true, -40.f, true}, {true, 40.f, false}, {false, 40.f, true}, {false, -40.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "leanLeft " << c.leanLeft << " side " << c.playerSide);
        game->objects.clear();
        game->spawnQueue.clear();
        addStandIn(kind::BossNut);
        BossVineHead& head = add<BossVineHead>(180.f + 200.f, c.leanLeft);
        EXPECT_NEAR(angleBetween(head.polar().first, 200.f), 0.f, 1e-3f);
        run(head, BossVineHead::RISE_TIME + 0.1f);
        // The rise leans the way it will charge.
        EXPECT_EQ(angleBetween(head.polar().first, 200.f) < 0.f, c.leanLeft);
        addPlayer(head.polar().first + c.playerSide);
        run(head, 1.f, [&] { return head.state == BossVineHead::Charging; });
        game->spawnQueue.clear();
        const PolarPair before = head.polar();
        run(head, 1.f, [&] { return head.state == BossVineHead::Resting; });
        const float moved = angleBetween(head.polar().first, before.first);
        if (c.charges) {
            EXPECT_GT(std::fabs(moved), 10.f);
            EXPECT_EQ(moved < 0.f, c.leanLeft);
            EXPECT_GT(requestsOf(kind::BossStem).size(), 10u);
        } else {
            EXPECT_EQ(moved, 0.f);
            EXPECT_TRUE(requestsOf(kind::BossStem).empty());
        }

        // It rests, then withers with every stem and hands over to a head with the same lean.
        tick();  // the stems it laid are built
        game->spawnQueue.clear();
        run(head, 2.f, [&] { return head.removed; });
        EXPECT_TRUE(head.removed);
        for (const auto& o : game->objects) {
            if (o->kind == kind::BossStem) {
                EXPECT_TRUE(o->removed || o->dying);
            }
        }
        const auto next = requestsOf(kind::BossVineHead);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].payload == kind::NoPayload, c.leanLeft);
    }
}

TEST_F(BossParts, StemsFollowAVineHeadAcrossTheTopOfThePlanet)
{
    // Polar angles jump from 270 to -90 at the top: the stems must stay on the path.
    addStandIn(kind::BossNut);
    BossVineHead& head = add<BossVineHead>(180.f + 268.f, false);
    run(head, BossVineHead::RISE_TIME - DT);
    const auto stems = requestsOf(kind::BossStem);
    ASSERT_GT(stems.size(), 5u);
    for (const SpawnRequest& stem : stems)
        EXPECT_LT(std::fabs(angleBetween(stem.angle - 180.f, 270.f)), 8.f) << stem.angle;
    EXPECT_GT(angleBetween(head.polar().first, 270.f), 0.f);  // it did cross
}

TEST_F(BossParts, TentacleHeadSurvivesStompsUntilRisenThenDiesWithItsChain)
{
    Player& player = addPlayer(300.f);
    TentacleHead& head = add<TentacleHead>(180.f + 20.f);
    EXPECT_TRUE(head.firstHead);
    TentacleHead& other = add<TentacleHead>(0.f);
    EXPECT_FALSE(other.firstHead);  // the second head hops the other way

    head.update(DT);
    ASSERT_EQ(head.children().size(), TentacleHead::CHAIN_LENGTH);
    run(head, 0.4f);
    ASSERT_EQ(head.state, TentacleSegment::Hopping);
    player.health = 3;
    stomp(player, head);  // spiked while hopping: the player is hurt, the head stays
    EXPECT_FALSE(player.stomped);
    EXPECT_EQ(player.hurtDamage, 1u);
    head.pop();
    EXPECT_FALSE(head.dying);

    // 3 hops of 1 s, 4 small hops of 0.5 s, then the rise to 80 px.
    const float toRise = run(head, 6.f, [&] { return head.state == TentacleSegment::Rising; });
    EXPECT_NEAR(toRise, 5.f - 0.4f - DT, 3 * DT);
    run(head, 1.f, [&] { return !head.stompProof; });
    EXPECT_NEAR(head.radius, game->planetRadius() + TentacleSegment::RISE_HEIGHT, 3.f);
    // Every segment has started hopping: they hurt whatever the head does.
    for (Thing* link : head.children())
        EXPECT_TRUE(link->stompProof);

    // Risen, it faces straight out from the planet like any part standing there.
    const Dolly& upright = add<Dolly>(head.polar().first);
    const float turn = head.sprite.getRotation() + head.drawRotation() - upright.sprite.getRotation();
    EXPECT_NEAR(std::remainder(turn, 360.f), 0.f, 0.5f);

    // Stomped risen, the head dies without the pop and the kill step: the bounce and the combo
    // are the player's reward.
    ASSERT_TRUE(game->audio);
    game->audio->setListener(&player);
    stomp(player, head);
    EXPECT_TRUE(player.stomped);
    EXPECT_TRUE(head.dying);
    EXPECT_EQ(player.combo, 1u);
    EXPECT_EQ(player.score, 0u);
    EXPECT_EQ(game->stats->kills, 0u);
    EXPECT_EQ(game->audio->attachedCount(), 0u);
    ASSERT_EQ(head.segments.size(), TentacleHead::CHAIN_LENGTH);
    for (const auto& link : head.segments)
        EXPECT_TRUE(link->dying);
    run(head, 3.f, [&] { return head.removed; });
    EXPECT_TRUE(head.removed);
    EXPECT_TRUE(head.children().empty());  // every segment finished dying too
}

TEST_F(BossParts, TentacleHeadSinksAndGrowsANewChain)
{
    TentacleHead& head = add<TentacleHead>(180.f + 20.f);
    head.update(DT);
    run(head, 10.f, [&] { return head.state == TentacleSegment::Sinking; });
    ASSERT_EQ(head.state, TentacleSegment::Sinking);
    // While sinking it is no longer spiked but cannot be killed: stomps bounce.
    EXPECT_FALSE(head.stompProof);
    head.pop();
    EXPECT_FALSE(head.dying);
    // The risen chain stands as a column under the head, the lower links lower.
    EXPECT_GT(head.segments[0]->radius, head.segments[5]->radius);

    run(head, 2.f, [&] { return head.state == TentacleSegment::Hopping; });
    EXPECT_EQ(head.state, TentacleSegment::Hopping);
    EXPECT_LE(head.radius, game->planetRadius());
    ASSERT_EQ(head.segments.size(), TentacleHead::CHAIN_LENGTH);
    // A fresh chain: every link waits its turn to follow the head again.
    for (const auto& link : head.segments) {
        EXPECT_LT(link->timer, 0.f);
        EXPECT_EQ(link->state, TentacleSegment::Hopping);
    }
}

TEST_F(BossParts, DolliesOutliveTheBossOnlyInAHardRun)
{
    for (const float level : {1.f, 2.f}) {
        SCOPED_TRACE(level);
        game->objects.clear();
        game->hardMode = level > 1.f;
        auto mode = WaveMode::makePrototype(game);
        float chosen = level;
        mode->setLevel(chosen);
        game->mode = std::move(mode);
        Thing& nut = addStandIn(kind::BossNut);
        Dolly& dolly = add<Dolly>(180.f + 10.f);
        EXPECT_LT(dolly.radius, game->planetRadius());
        run(dolly, 1.f);
        const float risen = dolly.radius;
        EXPECT_NEAR(risen - (game->planetRadius() - dolly.frameHeight() / 2.f), Dolly::RISE_SPEED, 1.f);
        EXPECT_EQ(dolly.hitOffset, 0.f);

        nut.removed = true;  // the boss is gone
        run(dolly, 0.5f);
        if (level < Dolly::HARD_LEVEL) {
            EXPECT_TRUE(dolly.dying || dolly.removed);
            continue;
        }
        EXPECT_FALSE(dolly.dying);
        EXPECT_GT(dolly.radius, risen);
        const float limit = 2.f * game->planetRadius() + Dolly::GONE_ABOVE;
        run(dolly, 20.f, [&] { return dolly.dying; });
        EXPECT_TRUE(dolly.dying);
        EXPECT_GT(dolly.radius, limit);
        EXPECT_LT(dolly.radius, limit + 1.f);
    }
}

TEST_F(BossParts, DollyIsAHarmlessPlatform)
{
    Player& player = addPlayer(0.f);
    addStandIn(kind::TentacleHead);
    Dolly& dolly = add<Dolly>(180.f + 0.f);
    run(dolly, 1.f);
    // Touched from the side: no damage.
    placeAt(player, 0.f, dolly.radius);
    player.radialVel = 50.f;
    player.hurtDamage = 0;
    player.collide(&dolly);
    EXPECT_EQ(player.hurtDamage, 0u);
    // Landed on: the player bounces and the dolly breaks, without a kill.
    const uint32_t kills = game->stats->kills;
    stomp(player, dolly);
    EXPECT_TRUE(player.stomped);
    EXPECT_TRUE(dolly.dying);
    EXPECT_EQ(game->stats->kills, kills);
}

TEST_F(BossParts, NutGroupGoesWithTheNutEvenMidCharge)
{
    addPlayer(0.f);
    add(std::make_unique<BossNut>(game, 60.f));
    ticks(1.25f + 0.5f + 0.2f);  // the vine heads are charging
    ASSERT_NE(first<BossVineHead>(), nullptr);
    EXPECT_EQ(first<BossVineHead>()->state, BossVineHead::Charging);
    EXPECT_GT(countOf(kind::BossStem), 0u);
    ASSERT_EQ(countOf(NUT_GROUP) > 0, true);

    first<BossNut>()->die();
    ticks(0.5f);
    EXPECT_EQ(countOf(NUT_GROUP), 0u);
    EXPECT_EQ(countOf(kind::BossNut), 0u);
    for (const SpawnRequest& r : game->spawnQueue)
        EXPECT_EQ(r.kind & NUT_GROUP, 0u) << r.kind;
}

TEST_F(BossParts, RunOverTakesTheVinesButNotTheNut)
{
    Player& player = addPlayer(0.f);
    add(std::make_unique<BossNut>(game, 60.f));
    ticks(1.f);
    ASSERT_GT(countOf(kind::BossStem), 0u);
    player.health = 0;  // the player died during the fight
    game->state = SessionState::RunOver;
    ticks(0.5f);
    EXPECT_EQ(countOf(kind::BossVineHead | kind::BossStem), 0u);
    EXPECT_EQ(countOf(kind::BossNut), 1u);
    EXPECT_EQ(countOf(kind::Bramble), 6u);
    ticks(3.f);  // the nut keeps its clock; nothing asks for vines that would wither at once forever
    EXPECT_EQ(countOf(kind::BossVineHead | kind::BossStem), 0u);
}

TEST_F(BossPartsDrawing, VineHeadAndPlayerShowThroughTheStemLayer)
{
    // The stems' layer is laid over the whole scene: it must leave the spear and the player clear.
    for (sf::RenderTexture* layer : {&game->canvas->sceneTexture, &game->canvas->layerTexture, &game->canvas->silhouetteTexture})
        if (layer->getSize().x == 0)
            layer->create(game->settings.windowWidth, game->settings.windowHeight);
    addStandIn(kind::BossNut);
    const float R = game->planetRadius();
    BossVineHead& head = add<BossVineHead>(180.f + 90.f, false);
    const auto [headAngle, headRadius] = head.polar();
    for (const PolarPair& at : {PolarPair{headAngle + 180.f, headRadius}, PolarPair{60.f + 180.f, R + 5.f},
                                PolarPair{75.f + 180.f, R + 8.f}})
        game->spawnQueue.push_back({kind::BossStem, at.first, at.second, kind::NoPayload, nullptr});
    tick(0.f);
    ASSERT_EQ(countOf(kind::BossStem), 3u);
    Player& player = addPlayer(60.f);  // in the stem at 60 (added after the tick, so not hurt by it)

    game->camera.view.setCenter(head.sprite.getPosition());
    game->camera.view.setSize(480.f, 270.f);
    game->draw();
    game->canvas->silhouetteTexture.display();
    const sf::Image layer = game->canvas->silhouetteTexture.getTexture().copyToImage();
    // The layer's alpha under a point of a sprite's own frame.
    const auto alphaAt = [&](const Thing& thing, sf::Vector2f inFrame) {
        const sf::Vector2f at = thing.sprite.getTransform().transformPoint(inFrame);
        const sf::Vector2i p = game->canvas->silhouetteTexture.mapCoordsToPixel(at, game->camera.view);
        return layer.getPixel(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)).a;
    };
    EXPECT_EQ(alphaAt(head, {8.f, 8.f}), 0);
    EXPECT_EQ(alphaAt(player, {12.f, 7.f}), 0);  // the hero stands on its frame's centre row
    Thing* lone = nullptr;  // the stem with nothing in front of it
    for (const auto& o : game->objects)
        if (o->kind == kind::BossStem && std::fabs(angleBetween(o->polar().first, 75.f)) < 1.f)
            lone = o.get();
    ASSERT_NE(lone, nullptr);
    EXPECT_GT(alphaAt(*lone, {4.f, 4.f}), 0);
}
