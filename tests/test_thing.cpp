// The world object base: placement on the planet, the animation and death steps, collisions.
#include "SessionFixture.h"

#include "assets/Animation.h"
#include "world/Thing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// An animation of `count` frames of `duration` seconds and the given height (frames without
// textures, as in a session without a window).
Animation makeAnimation(size_t count, double duration, bool loop, unsigned height = 16)
{
    Animation animation;
    animation.loop = loop;
    for (size_t i = 0; i < count; ++i) {
        animation.frames.emplace_back();
        animation.frames.back().size = {8, height};
        animation.frames.back().duration = duration;
    }
    return animation;
}
}

TEST(ThingPlacement, SetPolarThenZeroMoveStandsUprightOnTheFarSide)
{
    Thing thing;
    // setPolarAt(270, 100) is expected to put the sprite at (160, 80), turned 180 degrees. The
    // zero move below is expected to put it at (160, 280), which is 200 lower, twice the radius,
    // with the rotation unchanged. So move re-places the sprite even when nothing moves.
    thing.setPolarAt(270.f, 100.f);
    EXPECT_NEAR(thing.sprite.getPosition().x, 160.f, 1e-3);
    EXPECT_NEAR(thing.sprite.getPosition().y, 80.f, 1e-3);
    EXPECT_FLOAT_EQ(thing.rotation(), 180.f);
    thing.move(0.f, 0.f);
    EXPECT_NEAR(thing.sprite.getPosition().x, 160.f, 1e-3);
    EXPECT_NEAR(thing.sprite.getPosition().y, 280.f, 1e-3);
    EXPECT_FLOAT_EQ(thing.rotation(), 180.f);
}

TEST(ThingPlacement, MoveWrapsTheRotation)
{
    Thing thing;
    // Worked wrap: 350 + 400 = 750, which wraps to 30, and the polar angle reads 90 below the
    // rotation at -60. Then 30 - 100 = -70 wraps up to 290.
    thing.sprite.setRotation(350.f);
    thing.move(400.f, 0.f);
    EXPECT_NEAR(thing.rotation(), 30.f, 1e-3);
    EXPECT_NEAR(thing.polar().first, -60.f, 1e-3);
    thing.move(-100.f, 5.f);
    EXPECT_NEAR(thing.rotation(), 290.f, 1e-3);
    EXPECT_FLOAT_EQ(thing.radius, 5.f);
}

TEST(ThingAnimation, StepTable)
{
    struct Case {
        const char* name;
        size_t frames;
        bool loop;
        double speed;
        float dt;
        uint32_t frameAfter;
        int callbacks;
        double timeLeft;
    };
    // Every frame lasts 0.1 s. The non-looping 0.35 s step runs past all three frames, stops on
    // the last (2) and calls the end callback once. A single looping frame stepped 0.25 s wraps
    // once with 0.15 s left, not twice. Speed 2 makes a frame last 0.05 s, so 0.06 s reaches frame
    // 1 with 0.01 s left. A 0.05 s step stays on frame 0.
    const Case cases[] = {
        {"non-looping end calls once", 3, false, 1.0, 0.35f, 2, 1, -1.0},
        {"looping single frame wraps once", 1, true, 1.0, 0.25f, 0, 1, 0.15},
        {"speed two halves the frame time", 3, true, 2.0, 0.06f, 1, 0, 0.01},
        {"not yet at the end", 3, false, 1.0, 0.05f, 0, 0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Animation animation = makeAnimation(c.frames, 0.1, c.loop);
        Thing thing;
        int calls = 0;
        thing.setAnimation(&animation, [&calls] { ++calls; });
        thing.animSpeed = c.speed;
        thing.stepAnimation(c.dt);
        EXPECT_EQ(thing.frame, c.frameAfter);
        EXPECT_EQ(calls, c.callbacks);
        // A negative timeLeft means the leftover time is not checked for that case.
        if (c.timeLeft >= 0.0) {
            EXPECT_NEAR(thing.animTime, c.timeLeft, 1e-6);
        }
    }
}

TEST(ThingAnimation, NonLoopingEndCallbackRunsOnceAndLoopingKeepsIt)
{
    const Animation once = makeAnimation(3, 0.1, false);
    Thing thing;
    int calls = 0;
    thing.setAnimation(&once, [&calls] { ++calls; });
    thing.stepAnimation(0.35f);
    // The second step past the end must not call again, because the end callback is dropped after
    // running once, as the empty onAnimEnd shows.
    thing.stepAnimation(0.35f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thing.frame, 2u);
    EXPECT_FALSE(thing.onAnimEnd);

    const Animation loop = makeAnimation(1, 0.1, true);
    thing.setAnimation(&loop, [&calls] { ++calls; });
    // A looping one-frame animation wraps and calls on each 0.1 s step and keeps its callback, so
    // two steps add two calls to the earlier one, making three.
    thing.stepAnimation(0.1f);
    thing.stepAnimation(0.1f);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(thing.onAnimEnd);
}

TEST(ThingAnimation, CallbackMaySwitchToAnotherAnimationWithItsOwnCallback)
{
    const Animation first = makeAnimation(2, 0.1, false);
    const Animation second = makeAnimation(2, 0.1, false);
    Thing thing;
    bool secondEnded = false;
    // The first animation's two 0.1 s frames end within 0.25 s, so its callback runs inside
    // stepAnimation and installs the second animation. stepAnimation must not clear onAnimEnd
    // after that callback returns, or it would wipe the new one.
    thing.setAnimation(&first, [&] { thing.setAnimation(&second, [&] { secondEnded = true; }); });
    thing.stepAnimation(0.25f);
    EXPECT_EQ(thing.anim, &second);
    EXPECT_TRUE(thing.onAnimEnd) << "the new callback must survive the old one's end";
    thing.stepAnimation(0.25f);
    EXPECT_TRUE(secondEnded);
}

TEST(ThingAnimation, SameAnimationDoesNotRestartAndNullKeepsTheCurrent)
{
    const Animation walk = makeAnimation(3, 0.1, true);
    Thing thing;
    thing.setAnimation(&walk);
    thing.stepAnimation(0.15f);
    // Setting the animation already playing keeps its frame and time, so the 0.15 s of progress
    // stays on frame 1. A null animation changes nothing, not even the callback passed with it.
    thing.setAnimation(&walk);
    EXPECT_EQ(thing.frame, 1u);
    thing.setAnimation(nullptr, [] {});
    EXPECT_EQ(thing.anim, &walk);
    EXPECT_FALSE(thing.onAnimEnd);
}

TEST(ThingDeath, DeathStepPlaysOnceThenRemoves)
{
    const Animation death = makeAnimation(2, 0.1, true);
    Thing thing;
    // The death animation is flagged looping, yet updateDying plays it once. 0.15 s reaches frame
    // 1. The next 0.1 s passes its end, which removes the thing and leaves it on the last frame
    // instead of wrapping. die also clears collidable at once.
    thing.deathAnim = &death;
    thing.die();
    EXPECT_TRUE(thing.dying);
    EXPECT_FALSE(thing.collidable);
    thing.updateDying(0.15f);
    EXPECT_FALSE(thing.removed);
    EXPECT_EQ(thing.frame, 1u);
    thing.updateDying(0.1f);
    EXPECT_TRUE(thing.removed);
    EXPECT_EQ(thing.frame, 1u);

    Thing vanishing;
    // With no death animation, die removes the thing immediately.
    vanishing.die();
    EXPECT_TRUE(vanishing.removed);
}

TEST(ThingCollision, AcrossTheSeamAndRadially)
{
    Thing player, plant;
    player.hitSize = plant.hitSize = 5.f;
    player.radius = plant.radius = 100.f;
    // The rotations carry the 90 offset between rotation and polar angle seen in
    // MoveWrapsTheRotation. Polar 359 and 1 are two degrees apart across the seam and touch, while
    // 359 and 10 do not. Radii of 111 and 100 are too far apart until the plant's hitOffset of 2
    // is added.
    player.sprite.setRotation(359.f + 90.f);
    plant.sprite.setRotation(1.f + 90.f);
    EXPECT_TRUE(touches(player, plant));
    plant.sprite.setRotation(10.f + 90.f);
    EXPECT_FALSE(touches(player, plant));

    plant.sprite.setRotation(1.f + 90.f);
    player.radius = 111.f;
    EXPECT_FALSE(touches(player, plant));
    plant.hitOffset = 2.f;  // only the other object's offset counts
    EXPECT_TRUE(touches(player, plant));
}

using ThingRandomSize = SessionTest;

TEST_F(ThingRandomSize, FactorStaysInRange)
{
    // The factor is drawn through the session, so this runs on the session fixture. A thousand
    // draws check the half-open range from 0.5 up to but not including 1.25.
    for (int i = 0; i < 1000; ++i) {
        const float f = randomSizeFactor(*game);
        ASSERT_GE(f, 0.5f);
        ASSERT_LT(f, 1.25f);
    }
}
