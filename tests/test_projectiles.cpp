// The plants' shots and the health kit: the missile's climb, homing and alive parameter, the
// rolling and falling shots, the temper shot's requester, and collecting or missing a kit.
#include "test_creatures_world.h"

#include "platform/GameStats.h"
#include "world/Creatures.h"
#include "world/Projectiles.h"

// Fixture for the plants' shots and the health kit, built on the creature world so that creatures,
// the player helper and `runUntil` are all available.
class Projectiles : public CreatureWorld {
protected:
    template <class T>
    T& build(const SpawnRequest& request)
    {
        // Builds through the same request factory the session uses, so each test checks what a
        // queued request would really produce.
        std::unique_ptr<Thing> made = game().buildFromRequest(request);
        EXPECT_TRUE(made);
        // The reference is taken before the move, because `made` is empty afterwards. A wrong type
        // makes the reference `dynamic_cast` throw `std::bad_cast` instead of returning a bad
        // object.
        T& ref = dynamic_cast<T&>(*made);
        game().addObject(std::move(made));
        return ref;
    }
};

TEST_F(Projectiles, MissileClimbsToSpeed55In054SecondsAndOnlyThenHomes)
{
    const float r = game().planetRadius();
    // The request asks for 10 above the ground, but the missile starts at 12, so the build adds 2
    // to the requested height.
    Missile& missile = build<Missile>({kind::Missile, 180.f, r + 10.f, kind::NoPayload, nullptr});
    addPlayer(angleOf(missile) + 40.f);
    EXPECT_FLOAT_EQ(missile.radius, r + 12.f);
    // The 1 ms step pins the moment the climb ends. It has not reached 55 at 0.535 s but has by
    // 0.545 s.
    const float dt = 0.001f;
    // A predicate that is never true makes `runUntil` simply run for the whole given time.
    runUntil(missile, [] { return false; }, 0.535f, dt);
    EXPECT_LT(missile.speed, 55.f);
    EXPECT_FLOAT_EQ(missile.dirX, 0.f);  // straight up
    EXPECT_FLOAT_EQ(missile.dirY, 1.f);
    EXPECT_NEAR(missile.drawRotation(), 0.f, 1e-3f);
    runUntil(missile, [] { return false; }, 0.01f, dt);
    EXPECT_FLOAT_EQ(missile.speed, 55.f);
    // The player sits 40 degrees ahead, so once homing starts the missile's direction gains a
    // positive x part. The direction also stays a unit vector.
    runUntil(missile, [] { return false; }, 0.3f, dt);
    EXPECT_GT(missile.dirX, 0.f);  // turning towards the player's side
    EXPECT_NEAR(missile.dirX * missile.dirX + missile.dirY * missile.dirY, 1.f, 1e-4f);
    EXPECT_GT(missile.drawRotation(), 0.f);  // the tip leans the way it turns
    EXPECT_FLOAT_EQ(missile.alive, 0.f);
}

// Each way of dying has to set `alive` from 0 to 1, mark the missile dying and stop it colliding.
TEST_F(Projectiles, MissileAliveParameterTurnsToOneHoweverItDies)
{
    const float r = game().planetRadius();
    struct Case {
        const char* how;
        // Captureless lambdas convert to these plain function pointers, so the table needs no
        // `std::function`.
        void (*kill)(Missile&);
    } cases[] = {
        {"struck", [](Missile& m) { m.hit(); }},
        {"lifetime over", [](Missile& m) { m.age = m.lifetime; m.update(0.01f); }},
        {"hit the ground", [](Missile& m) { m.radius = 0.f; m.update(0.01f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Clearing the objects and attached sounds keeps one case's missile from still flying in
        // the next case.
        game().objects.clear();
        game().audio->clearAttached();
        addPlayer(0.f);
        Missile& missile = build<Missile>({kind::Missile, 90.f, r, kind::NoPayload, nullptr});
        EXPECT_FLOAT_EQ(missile.alive, 0.f);
        c.kill(missile);
        EXPECT_FLOAT_EQ(missile.alive, 1.f);
        EXPECT_TRUE(missile.dying);
        EXPECT_FALSE(missile.collidable);
        // It keeps flying while its death animation plays.
        missile.speed = 55.f;
        const float before = missile.radius;
        missile.updateDying(0.1f);
        EXPECT_NEAR(missile.radius - before, 5.5f, 1e-3f);
        EXPECT_FLOAT_EQ(missile.alive, 1.f);
    }
}

TEST_F(Projectiles, ScrubShotStartsBesideTheScrubAndRolls51Degrees)
{
    // Forward value -> start offset from the scrub, travel.
    struct Case {
        // `value` selects the direction. For example, 1 starts 5 degrees past the scrub and rolls
        // +51, while 0 starts 10 degrees before it and rolls -51.
        float value, start, travel;
    } cases[] = {{1.f, 5.f, 51.f}, {0.f, -10.f, -51.f}};
    const float r = game().planetRadius();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        game().objects.clear();
        const float scrubAt = 123.f;
        // The request carries the scrub's angle plus 180, yet the shot lands beside `scrubAt`, so
        // the build turns the requested angle back half a circle.
        ProjectileH& shot = build<ProjectileH>({kind::ProjectileH, scrubAt + 180.f, c.value, kind::NoPayload, nullptr});
        EXPECT_NEAR(angleBetween(angleOf(shot), scrubAt), c.start, 1e-3f);
        EXPECT_FLOAT_EQ(shot.radius, r + 1.f);
        EXPECT_TRUE(shot.stompProof);
        const float lived = runUntil(shot, [&] { return shot.dying; }, 3.f, 0.01f);
        // The tolerance is one 0.01 s step, plus a margin, around `ProjectileH::LIFE`.
        EXPECT_NEAR(lived, ProjectileH::LIFE, 0.011f);
        EXPECT_NEAR(angleBetween(angleOf(shot), scrubAt), c.start + c.travel, 0.4f);
    }
}

TEST_F(Projectiles, TemperShotWithoutRequesterFallsStraightDown)
{
    const float r = game().planetRadius();
    // With a null requester there is nothing to follow, so the shot gets no angular speed.
    ProjectileTemper& shot = build<ProjectileTemper>({kind::ProjectileTemper, 250.f, r + 50.f, kind::NoPayload, nullptr});
    EXPECT_FLOAT_EQ(shot.angularSpeed, 0.f);
    const float at = angleOf(shot);
    runUntil(shot, [] { return false; }, 0.2f, 0.01f);
    // After 0.2 s of falling at `FALL_SPEED`, the radius has dropped by 0.2 × `FALL_SPEED`, while
    // the angle stays fixed.
    EXPECT_NEAR(shot.radius, r + 50.f - 0.2f * ProjectileTemper::FALL_SPEED, 0.05f);
    EXPECT_FLOAT_EQ(angleOf(shot), at);
    runUntil(shot, [&] { return shot.dying; }, 2.f, 0.01f);
    EXPECT_LE(shot.radius, r);
    EXPECT_FLOAT_EQ(angleOf(shot), at);
    EXPECT_EQ(requestsOf(kind::PipTrail).size(), 1u);  // one per 0.2 s of its 0.34 s fall
}

TEST_F(Projectiles, TemperShotDriftsWithItsTemperOnlyWhileTheTemperIsThere)
{
    useAnimation("plant/temper_spin", 8, 0.05, 16, true);
    Temper& temper = add<Temper>(0.f);
    temper.setAnimation(temper.spinAnim);
    temper.state = Temper::Circling;
    // While circling, the temper queues a shot at each spin pass. Its requests carry the temper
    // itself and a value 3 below the temper's radius.
    runUntil(temper, [] { return false; }, 0.79f, 0.01f);  // two passes of the spin
    const auto shots = requestsOf(kind::ProjectileTemper);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].requester, &temper);
    EXPECT_FLOAT_EQ(shots[0].value, temper.radius - 3.f);

    // Building while the temper is still among the objects makes the shot drift opposite to the
    // temper's speed.
    std::unique_ptr<Thing> drifting = game().buildFromRequest(shots[0]);
    EXPECT_FLOAT_EQ(static_cast<ProjectileTemper&>(*drifting).angularSpeed, -temper.speed);

    game().objects.clear();  // the temper is gone before its request is drained
    // The request still holds the old pointer, but with the temper gone from the objects the built
    // shot falls straight.
    std::unique_ptr<Thing> straight = game().buildFromRequest(shots[1]);
    EXPECT_FLOAT_EQ(static_cast<ProjectileTemper&>(*straight).angularSpeed, 0.f);
}

TEST_F(Projectiles, BulbShotFliesAnArcAndBurstsOnTheGround)
{
    const float r = game().planetRadius();
    Projectile& shot = build<Projectile>({kind::Projectile, 80.f, 0.f, kind::NoPayload, nullptr});
    EXPECT_FLOAT_EQ(shot.radius, r + Projectile::START_HEIGHT);
    // The spin is drawn from `[-SPREAD, SPREAD)` and is used as the drawn rotation.
    EXPECT_GE(shot.spin, -Projectile::SPREAD);
    EXPECT_LT(shot.spin, Projectile::SPREAD);
    EXPECT_FLOAT_EQ(shot.drawRotation(), shot.spin);
    float highest = shot.radius;
    // The predicate also records the peak radius at each 1 ms step. This lets the test check that
    // the arc rises above 25 and lands between 0.7 s and 1 s.
    const float lived = runUntil(shot, [&] {
        highest = std::max(highest, shot.radius);
        return shot.dying;
    }, 5.f, 0.001f);
    EXPECT_LT(shot.radius, r);
    EXPECT_GT(highest, r + 25.f);
    EXPECT_GT(lived, 0.7f);
    EXPECT_LT(lived, 1.f);
}

TEST_F(Projectiles, HealthKitCollectedHealsBelowFullHealthAndCountsOnce)
{
    struct Case {
        uint32_t health, healed;
    } cases[] = {{3, 3}, {2, 3}, {1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        game().objects.clear();
        Player& player = addPlayer(0.f);
        player.health = c.health;
        HealthKit& kit = build<HealthKit>({kind::HealthKit, 180.f, 0.f, kind::NoPayload, nullptr});
        EXPECT_FLOAT_EQ(kit.radius, game().planetRadius() + 120.f);
        const uint32_t caught = game().stats->kitsCaught;
        const uint32_t runKills = game().stats->kills;
        // Popping counts a caught kit, not a kill, and starts the kit dying.
        kit.pop();
        EXPECT_EQ(static_cast<uint32_t>(player.health), c.healed);
        EXPECT_EQ(game().stats->kitsCaught, caught + 1);
        EXPECT_EQ(game().stats->kills, runKills);
        EXPECT_TRUE(kit.dying);
        // A second pop on a dying kit changes neither health nor the caught count, so a kit can
        // never be counted twice.
        kit.pop();  // already bursting
        EXPECT_EQ(static_cast<uint32_t>(player.health), c.healed);
        EXPECT_EQ(game().stats->kitsCaught, caught + 1);
    }
}

TEST_F(Projectiles, HealthKitFallsFasterLateInARunAndCountsAsMissedOnTheGround)
{
    const float r = game().planetRadius();
    struct Case {
        double progress;
        float speed;
    } cases[] = {{0.0, 17.5f}, {1.0, 30.625f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        game().objects.clear();
        game().mode->progress = c.progress;
        HealthKit& kit = build<HealthKit>({kind::HealthKit, 0.f, 0.f, kind::NoPayload, nullptr});
        runUntil(kit, [] { return false; }, 1.f, 0.01f);
        // The kit starts 120 above the ground, so the distance fallen in one second equals its
        // speed.
        EXPECT_NEAR(r + 120.f - kit.radius, c.speed, 0.05f);
        const uint32_t missed = game().stats->kitsMissed;
        // Reaching the ground counts one missed kit and picks the `hkit_death` animation.
        runUntil(kit, [&] { return kit.dying; }, 10.f, 0.01f);
        EXPECT_EQ(game().stats->kitsMissed, missed + 1);
        EXPECT_EQ(kit.deathAnim, game().findAnimation("projectile/hkit_death"));
    }
}
