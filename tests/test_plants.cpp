// The walking and shooting plants: crowding pace, the scrub's turn-or-fire choice, the cactus's
// once-per-cycle missile and its burrow clearance, the acorn's walk, and the kill counters.
#include "test_creatures_world.h"

#include "platform/GameStats.h"
#include "world/Plants.h"

#include <set>

class Plant : public CreatureWorld {};

TEST_F(Plant, BulbFiringSlowsWithTheEntriesCountedFromTheFirstBulb)
{
    // Entries from the first bulb to the end of the list -> seconds to the next volley at a
    // delay of 2 s: full pace up to 7, a fifth of it from 37 on, linear between.
    struct Case {
        uint32_t entries;
        float seconds;
    } cases[] = {{7, 2.f}, {8, 2.f / (1.f - 0.8f / 30.f)}, {22, 2.f / 0.6f}, {37, 10.f}, {60, 10.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        game().objects.clear();
        addStandIn(kind::Dust);  // before the bulb: never counted
        Bulb& bulb = add<Bulb>(0.f);
        for (uint32_t i = 1; i < c.entries; ++i)
            addStandIn(kind::Hidden);
        ASSERT_EQ(bulb.countFromFirstOfKind(), c.entries);
        bulb.state = Bulb::Walking;
        bulb.fireTimer = 0.f;
        bulb.fireDelay = 2.f;
        const float dt = 0.001f;
        const float took = runUntil(bulb, [&] { return bulb.state == Bulb::Firing; }, 30.f, dt);
        EXPECT_NEAR(took, c.seconds, 0.01f);
    }
}

TEST_F(Plant, BulbVolleyIsFiveShotsOnTheFirstFramePastSixThenItWalksOn)
{
    useAnimation("plant/bulb_sprout", 3, 0.05);
    useAnimation("plant/bulb_fire", 10, 0.05);
    Bulb& bulb = add<Bulb>(40.f);
    runUntil(bulb, [&] { return bulb.state == Bulb::Walking; }, 1.f);
    EXPECT_TRUE(requestsOf(kind::Projectile).empty());  // the sprout never fires
    EXPECT_EQ(bulb.hitOffset, 0.f);
    bulb.fireDelay = 0.01f;
    runUntil(bulb, [&] { return bulb.state == Bulb::Firing; }, 1.f);
    runUntil(bulb, [&] { return !requestsOf(kind::Projectile).empty(); }, 1.f);
    EXPECT_EQ(bulb.frame, 7u);
    runUntil(bulb, [&] { return bulb.state == Bulb::Walking; }, 2.f);
    const auto shots = requestsOf(kind::Projectile);
    ASSERT_EQ(shots.size(), 5u);
    for (const SpawnRequest& shot : shots) {
        EXPECT_FLOAT_EQ(shot.value, 0.f);
        EXPECT_NEAR(angleBetween(shot.angle - 180.f, angleOf(bulb)), 0.f, 1.f);
    }
    EXPECT_FALSE(bulb.fired);  // ready for the next volley
}

TEST_F(Plant, ScrubTurnsTowardsThePlayerOrFiresAtOnce)
{
    // facing true looks towards larger angles; the player stands at the scrub's angle + offset.
    struct Case {
        bool facing;
        float offset;
        SessionState state;
        uint32_t expect;
    } cases[] = {
        {false, 30.f, SessionState::Playing, Scrub::Turning},
        {false, -30.f, SessionState::Playing, Scrub::Firing},
        {true, -30.f, SessionState::Playing, Scrub::Turning},
        {true, 30.f, SessionState::Playing, Scrub::Firing},
        {true, -170.f, SessionState::Playing, Scrub::Turning},
        {false, 30.f, SessionState::RunOver, Scrub::Firing},  // nobody to face: it just fires
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.facing) + " " + std::to_string(c.offset));
        game().objects.clear();
        game().state = c.state;
        Scrub& scrub = add<Scrub>(100.f);
        addPlayer(angleOf(scrub) + c.offset);
        scrub.state = Scrub::Idle;
        scrub.facing = c.facing;
        scrub.waitDelay = 0.5f;
        runUntil(scrub, [&] { return scrub.state != Scrub::Idle; }, 1.f);
        EXPECT_EQ(scrub.state, c.expect);
    }
}

TEST_F(Plant, ScrubBuiltFacingAwayTurnsBeforeItsFirstShot)
{
    useAnimation("plant/scrub_turn", 3, 0.05);
    Scrub& scrub = add<Scrub>(200.f);
    addPlayer(angleOf(scrub) + 45.f);
    scrub.facing = false;
    scrub.sprite.setScale(-1.f, 1.f);

    // The sprout lasts 0.43 s and never fires.
    const float sprout = runUntil(scrub, [&] { return scrub.state != Scrub::Sprouting; }, 1.f, 0.001f);
    EXPECT_NEAR(sprout, 0.43f, 0.002f);
    EXPECT_TRUE(requestsOf(kind::ProjectileH).empty());

    runUntil(scrub, [&] { return scrub.state != Scrub::Idle; }, 2.f);
    ASSERT_EQ(scrub.state, Scrub::Turning);
    runUntil(scrub, [&] { return scrub.state != Scrub::Turning; }, 2.f);
    EXPECT_TRUE(scrub.facing);
    EXPECT_GT(scrub.sprite.getScale().x, 0.f);
    EXPECT_TRUE(requestsOf(kind::ProjectileH).empty());

    runUntil(scrub, [&] { return scrub.state == Scrub::Firing; }, 2.f);
    const float toShot = runUntil(scrub, [&] { return !requestsOf(kind::ProjectileH).empty(); }, 2.f, 0.001f);
    EXPECT_NEAR(toShot, 0.625f - 0.3125f, 0.003f);
    runUntil(scrub, [&] { return scrub.state == Scrub::Idle; }, 2.f);
    const auto shots = requestsOf(kind::ProjectileH);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].value, 1.f);
    EXPECT_NEAR(angleBetween(shots[0].angle - 180.f, angleOf(scrub)), 0.f, 0.01f);
}

TEST_F(Plant, CactusFiresOneMissileOnTheFirstFramePastNineOncePerCycle)
{
    useAnimation("plant/peash_fire", 14, 0.05);
    useAnimation("plant/peash_resprout", 4, 0.05);
    Cactus& cactus = add<Cactus>(10.f);
    const float dt = 0.01f;
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const float idle = runUntil(cactus, [&] { return cactus.state == Cactus::Firing; }, 20.f, dt);
        if (cycle == 2) {
            EXPECT_NEAR(idle, 3 * 0.05f + 5.5f, 0.03f);  // to the resprout's last frame, then the wait
        }
        const size_t before = requestsOf(kind::Missile).size();
        uint32_t firedOn = 0;
        for (int steps = 0; cactus.state == Cactus::Firing && steps < 10000; ++steps) {
            cactus.update(dt);
            if (requestsOf(kind::Missile).size() > before && firedOn == 0)
                firedOn = cactus.frame;
        }
        EXPECT_EQ(firedOn, 10u);
        const auto missiles = requestsOf(kind::Missile);
        ASSERT_EQ(missiles.size(), before + 1);
        EXPECT_FLOAT_EQ(missiles.back().value, cactus.radius);
        EXPECT_EQ(cactus.state, Cactus::Sprouting);  // burrowed away
    }
}

TEST_F(Plant, CactusBurrowsToAPlaceAtLeast25DegreesFromThePlayer)
{
    Cactus& cactus = add<Cactus>(90.f);
    const float here = angleOf(cactus);
    for (float offset : {0.f, 10.f, -24.f, 40.f, 89.f, -90.f, 180.f}) {
        SCOPED_TRACE(offset);
        const float player = here + offset;
        for (int i = 0; i < 400; ++i) {
            const float d = cactus.drawJump(&player);
            EXPECT_GE(d, -90.f);
            EXPECT_LT(d, 90.f);
            EXPECT_GE(std::fabs(angleBetween(here + d, player)), 25.f - 1e-3f);
        }
    }
    // Without a player any place in reach will do.
    for (int i = 0; i < 50; ++i) {
        const float d = cactus.drawJump(nullptr);
        EXPECT_GE(d, -90.f);
        EXPECT_LT(d, 90.f);
    }
}

TEST_F(Plant, AcornKeepsWalkingWhileThePlayerIsInTheAirAndTurnsWhenItLands)
{
    useAnimation("plant/acon_sprout", 2, 0.05);
    useAnimation("plant/acon_backpetal", 3, 0.05);
    Player& player = addPlayer(270.f);
    Acorn& acorn = add<Acorn>(0.f, game().planetRadius());  // stands at 180, the player 90 ahead
    EXPECT_FALSE(acorn.facing);
    runUntil(acorn, [&] { return acorn.state == Acorn::Walking; }, 1.f);
    ASSERT_EQ(acorn.state, Acorn::Walking);
    EXPECT_EQ(acorn.hitOffset, 0.f);

    // Walks the shorter way towards the player: towards larger angles, 36 degrees a second.
    float before = angleOf(acorn);
    runUntil(acorn, [] { return false; }, 0.5f, 0.01f);
    EXPECT_NEAR(angleBetween(angleOf(acorn), before), 18.f, 0.5f);

    // The player jumps over it and is still in the air: no turning.
    player.groundAngle = angleOf(acorn) - 60.f;
    placeAt(player, player.groundAngle, game().planetRadius() + 30.f);
    before = angleOf(acorn);
    runUntil(acorn, [] { return false; }, 0.5f, 0.01f);
    EXPECT_EQ(acorn.state, Acorn::Walking);
    EXPECT_FALSE(acorn.facing);
    EXPECT_NEAR(angleBetween(angleOf(acorn), before), 18.f, 0.5f);

    // Back on the ground on the other side: it shuffles round, then walks the other way.
    placeAt(player, player.groundAngle, game().planetRadius());
    acorn.update(0.01f);
    EXPECT_EQ(acorn.state, Acorn::TurningBack);
    EXPECT_TRUE(acorn.facing);
    runUntil(acorn, [&] { return acorn.state == Acorn::Walking; }, 1.f);
    before = angleOf(acorn);
    runUntil(acorn, [] { return false; }, 0.5f, 0.01f);
    EXPECT_NEAR(angleBetween(angleOf(acorn), before), -18.f, 0.5f);

    // The run is over: it rests where it is.
    game().state = SessionState::RunOver;
    before = angleOf(acorn);
    runUntil(acorn, [] { return false; }, 0.5f, 0.01f);
    EXPECT_EQ(acorn.state, Acorn::Resting);
    EXPECT_FLOAT_EQ(angleOf(acorn), before);
}

TEST_F(Plant, EachKillCountsInItsCreaturesSaveCounter)
{
    // Request kind -> save counter index; the plume rewards the player without a run kill.
    struct Case {
        Kind k;
        int index;
        uint32_t runKills;
    } cases[] = {
        {kind::Acorn, 0, 1}, {kind::Scrub, 1, 1},  {kind::Bulb, 2, 1},  {kind::Polyle, 3, 1},
        {kind::Temper, 4, 1}, {kind::Plume, 5, 0}, {kind::Cactus, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        game().objects.clear();
        for (uint32_t& k : game().settings.kills)
            k = 0;
        game().settings.changed = false;
        addPlayer(0.f);
        std::unique_ptr<Thing> made = game().buildFromRequest(SpawnRequest{c.k, 180.f, 0.f, kind::NoPayload, nullptr});
        ASSERT_TRUE(made);
        EXPECT_EQ(made->kind, c.k);
        Thing& creature = *made;
        game().addObject(std::move(made));
        const uint32_t killsBefore = game().stats->kills;
        creature.pop();
        for (int i = 0; i < SaveData::CREATURES; ++i)
            EXPECT_EQ(game().settings.kills[i], i == c.index ? 1u : 0u) << i;
        EXPECT_TRUE(game().settings.changed);
        EXPECT_EQ(game().stats->kills - killsBefore, c.runKills);
    }
}
