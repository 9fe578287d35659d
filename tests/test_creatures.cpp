// The seed, the polyle, the plume and the temper: what a random seed may grow, the seed's fall,
// burrow and knocks, the plume's burst and clink, the polyle's far-side exit, and a crowded
// world run through the session's own frame update.
#include "test_creatures_world.h"

#include "world/Randomness.h"
#include "platform/GameStats.h"
#include "world/Creatures.h"
#include "world/Plants.h"
#include "world/Projectiles.h"

#include <algorithm>
#include <set>

// Fixes the clock seed override so the seed's draws repeat, clears seedPlantsSeeded so a test can
// see whether choosing a plant sets it, and installs the seed's spawn, burrow and rumble
// animations with their frame counts and frame times.
class CreatureSeed : public CreatureWorld {
protected:
    void SetUp() override
    {
        CreatureWorld::SetUp();
        setClockSeedOverride(true, 20261212u);
        game().randomness().seedPlantsSeeded = false;
        useAnimation("projectile/seed_spawn", 2, 0.05);
        useAnimation("projectile/seed_burrow", 4, 0.1);
        useAnimation("projectile/seed_rumble", 2, 0.1, 16, true);
    }
    // Undoes the override before the base teardown, the reverse of SetUp's order, so it does not
    // carry into later tests.
    void TearDown() override
    {
        setClockSeedOverride(false);
        CreatureWorld::TearDown();
    }
    // Calls choosePlant `draws` times and keeps only the distinct kinds; the 600 draws used below
    // give every allowed kind room to appear at least once.
    std::set<Kind> grown(Seed& seed, int draws)
    {
        std::set<Kind> kinds;
        for (int i = 0; i < draws; ++i)
            kinds.insert(seed.choosePlant());
        return kinds;
    }
};

// Progress widens the pool in steps. At 0 only acorns grow, scrub joins by 0.1 and bulb by 0.2,
// then polyle, temper and plume by 0.5, and cactus only at 1.0.
TEST_F(CreatureSeed, RandomSeedGrowsOnlyThePlantsTheProgressHasReached)
{
    struct Case {
        double progress;
        std::set<Kind> plants;
    } cases[] = {
        {0.0, {kind::Acorn}},
        {0.1, {kind::Acorn, kind::Scrub}},
        {0.2, {kind::Acorn, kind::Scrub, kind::Bulb}},
        {0.5, {kind::Acorn, kind::Scrub, kind::Bulb, kind::Polyle, kind::Temper, kind::Plume}},
        {1.0, {kind::Acorn, kind::Scrub, kind::Bulb, kind::Polyle, kind::Temper, kind::Plume, kind::Cactus}},
    };
    Seed& seed = add<Seed>(0.f, 125.f, kind::Seed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        game().mode->progress = c.progress;
        EXPECT_EQ(grown(seed, 600), c.plants);
    }
    // Choosing a plant sets the flag that SetUp cleared.
    EXPECT_TRUE(game().randomness().seedPlantsSeeded);
}

TEST_F(CreatureSeed, NoRandomPlumeWithEightEntriesFromTheFirstPlume)
{
    game().mode->progress = 1.0;
    Seed& seed = add<Seed>(0.f, 125.f, kind::Seed);
    addStandIn(kind::Plume);
    for (int i = 0; i < 6; ++i)
        addStandIn(kind::Hidden);
    EXPECT_EQ(grown(seed, 600).count(kind::Plume), 1u) << "7 entries from the first plume";
    addStandIn(kind::Hidden);
    const std::set<Kind> crowded = grown(seed, 600);
    EXPECT_EQ(crowded.count(kind::Plume), 0u) << "8 entries from the first plume";
    EXPECT_EQ(crowded.size(), 6u);
}

TEST_F(CreatureSeed, FallsBurrowsRumblesAndAsksForItsPlant)
{
    const float r = game().planetRadius();
    // The fourth field is the plant the seed grows into, here Bulb.
    std::unique_ptr<Thing> made =
        game().buildFromRequest(SpawnRequest{kind::Seed, 30.f, 0.f, kind::Bulb, nullptr});
    ASSERT_TRUE(made);
    Seed& seed = static_cast<Seed&>(*made);
    game().addObject(std::move(made));
    // A built seed starts high, at twice the planet radius plus 125, and cannot be hit until it
    // starts Falling.
    EXPECT_FLOAT_EQ(seed.radius, 2.f * r + 125.f);
    EXPECT_FALSE(seed.collidable);

    runUntil(seed, [&] { return seed.state == Seed::Falling; }, 1.f);
    EXPECT_TRUE(seed.collidable);
    // The seed stands half a turn from the request angle: 30 becomes -150.
    EXPECT_NEAR(angleBetween(angleOf(seed), 30.f - 180.f), 0.f, 1e-3f);
    const float top = seed.radius;
    // One second of 0.01 s steps measures the plain fall, which should drop FALL_SPEED * speed to
    // within 0.1.
    runUntil(seed, [] { return false; }, 1.f, 0.01f);
    EXPECT_NEAR(top - seed.radius, Seed::FALL_SPEED * seed.speed, 0.1f);

    runUntil(seed, [&] { return seed.state == Seed::Burrowing; }, 30.f, 0.01f);
    EXPECT_FLOAT_EQ(seed.radius, r);
    runUntil(seed, [&] { return seed.state == Seed::Rumbling; }, 1.f, 0.01f);
    EXPECT_FALSE(seed.collidable);
    // runUntil returns the time it ran, so the rumble must last GROW_TIME to within two steps
    // before the seed leaves.
    const float rumble = runUntil(seed, [&] { return seed.removed; }, 3.f, 0.01f);
    EXPECT_NEAR(rumble, Seed::GROW_TIME, 0.02f);
    const auto plants = requestsOf(kind::Bulb);
    ASSERT_EQ(plants.size(), 1u);
    // On leaving, the seed asks for its payload plant at the planet radius and at an angle half a
    // turn from its own.
    EXPECT_FLOAT_EQ(plants[0].value, r);
    EXPECT_NEAR(angleBetween(plants[0].angle - 180.f, angleOf(seed)), 0.f, 1e-3f);
}

TEST_F(CreatureSeed, StompsKnockAFallingSeedOnlyOnceTheLastKnockHasRunOut)
{
    addPlayer(0.f);
    Seed& seed = add<Seed>(90.f, 125.f, kind::Acorn);
    runUntil(seed, [&] { return seed.state == Seed::Falling; }, 1.f);
    const float dt = 0.01f;

    // The first pop on a falling seed asks for one clink, sets knock to KNOCK_TIME and adds
    // KNOCK_SPEED to the fall while knock lasts.
    seed.pop();
    EXPECT_EQ(requestsOf(kind::ImpactClink).size(), 1u);
    EXPECT_FLOAT_EQ(seed.knock, Seed::KNOCK_TIME);
    // Knocked: it falls 75 px/s faster.
    float before = seed.radius;
    runUntil(seed, [] { return false; }, 0.1f, dt);
    EXPECT_NEAR(before - seed.radius, 0.1f * (Seed::FALL_SPEED * seed.speed + Seed::KNOCK_SPEED), 0.5f);

    // A pop while knock is still running changes nothing: there is no clink, and about 0.2 s of
    // knock is left after the 0.1 s just run.
    seed.pop();  // 0.1 s later: shrugged off
    EXPECT_EQ(requestsOf(kind::ImpactClink).size(), 1u);
    EXPECT_NEAR(seed.knock, 0.2f, 0.02f);

    // Once knock reaches zero the fall drops back to the plain rate, and the next pop knocks again
    // with a second clink. Pops never kill a falling seed here.
    runUntil(seed, [&] { return seed.knock <= 0.f; }, 1.f, dt);
    before = seed.radius;
    runUntil(seed, [] { return false; }, 0.1f, dt);
    EXPECT_NEAR(before - seed.radius, 0.1f * Seed::FALL_SPEED * seed.speed, 0.5f);
    seed.pop();  // the knock has run out: knocked again
    EXPECT_EQ(requestsOf(kind::ImpactClink).size(), 2u);
    EXPECT_FLOAT_EQ(seed.knock, Seed::KNOCK_TIME);
    EXPECT_FALSE(seed.dying);
}

TEST_F(CreatureSeed, BurrowingSeedIsKnockedByEveryStompAndBreaksUnderABigCombo)
{
    Player& player = addPlayer(0.f);
    Seed& seed = add<Seed>(90.f, 125.f, kind::Acorn);
    runUntil(seed, [&] { return seed.state == Seed::Burrowing; }, 30.f, 0.01f);
    // While burrowing, every pop knocks. Each raises animSpeed by 0.2 from 1.0, capped at 2.0 (1.2
    // … 2.0, 2.0), makes a clink and adds KNOCK_TIME to knock, so six pops leave 6 * KNOCK_TIME.
    for (double expected : {1.2, 1.4, 1.6, 1.8, 2.0, 2.0}) {
        seed.pop();
        EXPECT_NEAR(seed.animSpeed, expected, 1e-9);
    }
    EXPECT_EQ(requestsOf(kind::ImpactClink).size(), 6u);
    EXPECT_NEAR(seed.knock, 6 * Seed::KNOCK_TIME, 1e-4f);  // the rumble starts that far on

    const uint32_t kills = game().stats->kills;
    // With the player's combo at 10, the next pop breaks the seed instead: it starts dying, counts
    // one kill and makes no clink.
    player.combo = 10;
    seed.pop();
    EXPECT_TRUE(seed.dying);
    EXPECT_FALSE(seed.collidable);
    EXPECT_EQ(game().stats->kills, kills + 1);
    EXPECT_EQ(requestsOf(kind::ImpactClink).size(), 6u);
}

class CreaturePlume : public CreatureWorld {};

TEST_F(CreaturePlume, StompBloatsItAndItBurstsIntoEighteenFumesAfterTheBloatPlusAThird)
{
    useAnimation("plant/plume_sprout", 8, 0.05);
    useAnimation("plant/plume_bloat", 5, 0.05);
    Player& player = addPlayer(10.f, 20.f);
    // A plant's request angle is half a turn from where it stands, so 190 puts the plume at 10,
    // where the player is.
    Plume& plume = add<Plume>(190.f);
    runUntil(plume, [&] { return plume.state == Plume::Floating; }, 1.f);
    EXPECT_GT(plume.hitSize, 0.f);

    const uint32_t runKills = game().stats->kills;
    const uint32_t score = player.score;
    // A stomp on a floating plume bloats it, counts it in the plume counter and raises the score,
    // while the run's kills stay unchanged.
    plume.pop();
    EXPECT_EQ(plume.state, Plume::Bloated);
    EXPECT_FALSE(plume.collidable);
    EXPECT_EQ(game().settings.kills[creature::PlumeCounter], 1u);
    EXPECT_EQ(game().stats->kills, runKills);  // rewarded, but not a run kill
    EXPECT_GT(static_cast<uint32_t>(player.score), score);

    const float dt = 0.001f;
    // t accumulates every stretch that runUntil returns, so by the burst check it holds the whole
    // time since the stomp.
    float t = runUntil(plume, [&] { return plume.collidable; }, 1.f, 0.01f);
    EXPECT_NEAR(t, 0.05f, 1e-3f);  // back to colliding after a few frames

    // Stomped again while bloated: only a clink at the player's place.
    plume.pop();
    EXPECT_EQ(plume.state, Plume::Bloated);
    EXPECT_EQ(game().settings.kills[creature::PlumeCounter], 1u);
    const auto clinks = requestsOf(kind::ImpactClink);
    ASSERT_EQ(clinks.size(), 1u);
    EXPECT_NEAR(angleBetween(clinks[0].angle - 180.f, angleOf(player)), 0.f, 1e-3f);
    EXPECT_FLOAT_EQ(clinks[0].value, player.radius);

    // The burst comes BURST_DELAY after the fifth bloat frame starts, and asks for 18 fumes and
    // one death effect.
    t += runUntil(plume, [&] { return plume.removed; }, 2.f, dt);
    EXPECT_NEAR(t, 4 * 0.05f + Plume::BURST_DELAY, 0.012f);  // last bloat frame, then 0.3 s
    EXPECT_EQ(requestsOf(kind::Fume).size(), 18u);
    EXPECT_EQ(requestsOf(kind::PlumeDeath).size(), 1u);
}

class CreaturePolyle : public CreatureWorld {};

TEST_F(CreaturePolyle, DigsThroughThePlanetAndFliesOutUpsideDownOnTheFarSide)
{
    useAnimation("plant/polyle_fly", 3, 0.1, 16, true);
    const float r = game().planetRadius();
    Polyle& polyle = add<Polyle>(200.f);
    const float start = angleOf(polyle);
    polyle.setAnimation(polyle.anims[Polyle::DigAnim]);  // skips the sprout and the spring
    polyle.state = Polyle::Digging;
    const float dt = 0.005f;
    float lowest = polyle.radius;
    // Digging takes the polyle through the centre: its radius runs down to about -r (within one
    // DIG_SPEED * dt step), and it surfaces 180 degrees away, leaving dirt trails.
    runUntil(polyle, [&] {
        lowest = std::min(lowest, polyle.radius);
        return polyle.state != Polyle::Digging;
    }, 5.f, dt);
    ASSERT_EQ(polyle.state, Polyle::Flying);
    EXPECT_LE(lowest, -r + Polyle::DIG_SPEED * dt);
    EXPECT_GT(lowest, -r - Polyle::DIG_SPEED * dt);
    EXPECT_NEAR(std::fabs(angleBetween(angleOf(polyle), start)), 180.f, 1e-2f);
    EXPECT_NEAR(polyle.radius, r, Polyle::DIG_SPEED * dt);
    EXPECT_GE(requestsOf(kind::DirtTrail).size(), 10u);

    // Upside down for the first quarter second of the flight, then stomp-proof.
    float flown = 0.f;
    // Through the first 0.24 s of flight it is drawn upside down and can still be stomped; within
    // the next 0.05 s it turns upright, becomes stompProof and flies with the fly animation.
    while (flown < 0.24f) {
        polyle.update(dt);
        flown += dt;
        EXPECT_FLOAT_EQ(polyle.drawRotation(), 180.f);
        EXPECT_FALSE(polyle.stompProof);
    }
    runUntil(polyle, [&] { return polyle.drawRotation() == 0.f; }, 0.05f, dt);
    EXPECT_TRUE(polyle.stompProof);
    EXPECT_EQ(polyle.anim, game().findAnimation("plant/polyle_fly"));

    // Once falling it can be stomped again, and it settles Idle 8 above the surface.
    runUntil(polyle, [&] { return polyle.state == Polyle::Falling; }, 1.f, dt);
    polyle.update(dt);
    EXPECT_EQ(polyle.drawRotation(), 0.f);
    EXPECT_FALSE(polyle.stompProof);
    EXPECT_GE(requestsOf(kind::PolyleTrail).size(), 10u);
    runUntil(polyle, [&] { return polyle.state == Polyle::Idle; }, 5.f, dt);
    EXPECT_NEAR(polyle.radius, r + 8.f, 1e-3f);
}

class CreatureCrowd : public CreatureWorld {};

TEST_F(CreatureCrowd, HundredsOfCreaturesAndShotsLiveThroughTheSessionUpdate)
{
    game().mode->progress = 0.6;
    addPlayer(0.f);
    const Kind creatures[] = {kind::Acorn, kind::Scrub, kind::Bulb, kind::Cactus, kind::Plume, kind::Polyle, kind::Temper};
    const Kind shots[] = {kind::Projectile, kind::ProjectileH, kind::ProjectileTemper, kind::Missile, kind::HealthKit};
    // 540 requests in all: 300 creatures, 200 shots and kits at 150 above, and 40 seeds on one
    // spot. i * 7 % 360 spreads the angles, so i = 52 gives 364 % 360 = 4 degrees.
    for (int i = 0; i < 300; ++i)
        game().spawnQueue.push_back({creatures[i % 7], static_cast<float>(i * 7 % 360), 0.f, kind::NoPayload, nullptr});
    for (int i = 0; i < 200; ++i)
        game().spawnQueue.push_back({shots[i % 5], static_cast<float>(i * 11 % 360), 150.f, kind::NoPayload, nullptr});
    for (int i = 0; i < 40; ++i)  // seeds landing on the same spot
        game().spawnQueue.push_back({kind::Seed, 45.f, 0.f, kind::Seed, nullptr});
    for (int frame = 0; frame < 600; ++frame) {
        game().update(DT);
        if (frame == 300) {
            // A restart sweeps the world away with shots in flight and requests still naming
            // their tempers.
            auto& list = game().objects;
            // Each queued request's last field points at a live temper; the erase below then
            // destroys those tempers while the requests wait for the next frame.
            for (auto& entry : list)
                if (entry->kind == kind::Temper)
                    game().spawnQueue.push_back({kind::ProjectileTemper, 0.f, 150.f, kind::NoPayload, entry.get()});
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](const std::unique_ptr<Thing>& t) { return t->kind != kind::Player; }),
                       list.end());
        }
    }
    // Apart from surviving 600 frames, the only check is that the world stays under 2000 objects.
    EXPECT_LT(game().objects.size(), 2000u);
}

TEST_F(CreatureCrowd, StompsWithoutAPlayerNeverFault)
{
    // The player can be gone (dead mid-stomp) by the time a creature is popped.
    const Kind kinds[] = {kind::Seed,   kind::Acorn, kind::Temper, kind::Scrub,    kind::Bulb,
                          kind::Cactus, kind::Plume, kind::Polyle, kind::HealthKit};
    // Each kind is built alone from a request and popped twice. Apart from the seed, which is only
    // knocked, each must then finish and be removed within 5 s.
    for (Kind k : kinds) {
        SCOPED_TRACE(k);
        game().objects.clear();
        std::unique_ptr<Thing> made = game().buildFromRequest({k, 0.f, 0.f, kind::Seed, nullptr});
        ASSERT_TRUE(made);
        Thing& thing = *made;
        game().addObject(std::move(made));
        thing.pop();
        thing.pop();
        runUntil(thing, [&] { return thing.removed; }, 5.f);
        if (k == kind::Seed)
            EXPECT_FALSE(thing.dying);  // only knocked
        else
            EXPECT_TRUE(thing.removed) << "finished its death or burst";
    }
}
