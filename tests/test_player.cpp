// The player: stomps and their bounce, hits and the combo shield, death, jumps, the drill.
#include "test_player_world.h"

#include "app/ScriptedInput.h"
#include "platform/GameStats.h"
#include "world/Bullet.h"

#include <algorithm>
#include <sstream>

namespace {
// A projectile that records being struck.
class TestBullet : public Thing, public Bullet {
public:
    // hits counts how often the player strikes this projectile, and a contact is expected to
    // strike it exactly once.
    explicit TestBullet(GameStuff* game) : Thing(game) {}
    void hit() override { ++hits; }
    int hits = 0;
};
} // namespace

class PlayerTest : public PlayerWorld {
protected:
    // A player falling onto a creature standing right below it.
    Player& fallingOnto(Kind creature, float speed = -400.f)
    {
        // The creature is added before the player, so it is the list's front entry.
        addCreature(creature);
        Player& player = addPlayer(0.f, 12.f, Player::Falling);
        // A negative radial velocity moves inward, down onto the creature.
        player.radialVel = speed;
        return player;
    }
};

TEST_F(PlayerTest, StompBounceDependsOnTheComboReached)
{
    struct Case {
        uint32_t comboBefore;
        float bounce;
    };
    // Combo 0 bounces at 295 and combo 4 at 370, and each stomp adds one to the combo.
    for (const Case c : {Case{0, 295.f}, Case{4, 370.f}}) {
        // Each case builds a fresh world and tears it down, so objects from one case never reach
        // the next.
        SetUp();
        Player& player = fallingOnto(kind::Acorn);
        player.combo = c.comboBefore;
        Thing* acorn = game().objects.front().get();
        player.update(DT);
        EXPECT_TRUE(acorn->removed) << "combo " << c.comboBefore;
        EXPECT_EQ(player.combo, c.comboBefore + 1);
        EXPECT_FLOAT_EQ(player.radialVel, c.bounce) << "combo " << c.comboBefore;
        EXPECT_TRUE(player.stomped);
        // A stomp opens a 0.2 s grace in which hits are ignored, and health stays at 3.
        EXPECT_FLOAT_EQ(player.stompGrace, 0.2f);
        EXPECT_EQ(player.health, 3u);
        TearDown();
    }
}

TEST_F(PlayerTest, TwoStompsInOneFrameCountOnceForTheCombo)
{
    // Both creatures lie under the player, so one update stomps both of them.
    Thing& first = addCreature(kind::Acorn);
    Thing& second = addCreature(kind::Scrub);
    Player& player = addPlayer(0.f, 12.f, Player::Falling);
    player.radialVel = -400.f;
    player.update(DT);
    EXPECT_TRUE(first.removed);
    EXPECT_TRUE(second.removed);
    // Two kills in one frame raise the combo by only one, and bestCombo follows it.
    EXPECT_EQ(player.combo, 1u);
    EXPECT_EQ(game().stats->kills, 2u);
    EXPECT_EQ(player.score, 20u);  // both kills at combo 0 and 1: 10 each
    EXPECT_EQ(game().stats->bestCombo, 1u);
}

TEST_F(PlayerTest, TheNewestObjectInTheListIsTestedToo)
{
    Player& player = addPlayer(0.f, 12.f, Player::Falling);
    player.radialVel = -400.f;
    // Appended after the player, as the newest entry of the list.
    auto acorn = std::make_unique<Thing>(&game());
    acorn->kind = kind::Acorn;
    acorn->hitSize = CREATURE_HIT_SIZE;
    placeAt(*acorn, 0.f, ground());
    Thing* last = acorn.get();
    game().objects.push_back(std::move(acorn));
    player.update(DT);
    EXPECT_TRUE(last->removed);
    EXPECT_EQ(player.combo, 1u);
}

TEST_F(PlayerTest, ThePlayersOwnEffectsAreNeitherStompedNorBlasted)
{
    // Everything the player's own actions put into the world, built as the session builds it
    // and laid right under a falling player (where the hurt burst appears after a hit in the air).
    const Kind effects[] = {kind::HurtBurst, kind::ComboBanner, kind::Trail,     kind::JumpDust,
                            kind::DoubleJumpDust, kind::Dust,   kind::WalkDust,  kind::ImpactDustBig,
                            kind::Smash};
    // Each effect gets a fresh world and is built through buildFromRequest, as the session builds
    // it.
    for (const Kind request : effects) {
        SetUp();
        Player& player = addPlayer(0.f, 12.f, Player::Falling);
        player.radialVel = -400.f;
        std::unique_ptr<Thing> built =
            game().buildFromRequest(SpawnRequest{request, 180.f, ground(), kind::NoPayload, nullptr});
        ASSERT_TRUE(built);
        Thing& effect = *built;
        placeAt(effect, 0.f, ground());
        game().addObject(std::move(built));
        player.update(DT);
        // Asserting contact first makes the checks below meaningful. std::hex prints the kind
        // value in failure messages.
        ASSERT_TRUE(touches(player, effect)) << std::hex << request;
        EXPECT_FALSE(player.stomped) << std::hex << request;
        EXPECT_FALSE(effect.removed || effect.dying) << std::hex << request;
        EXPECT_EQ(player.hurtDamage, 0u) << std::hex << request;
        // The drill blast must skip the effect too: no removal, combo, score or kill.
        player.drillBlast();
        EXPECT_FALSE(effect.removed || effect.dying) << std::hex << request;
        EXPECT_EQ(player.combo, 0u) << std::hex << request;
        EXPECT_EQ(player.score, 0u) << std::hex << request;
        EXPECT_EQ(game().stats->kills, 0u) << std::hex << request;
        TearDown();
    }
}

TEST_F(PlayerTest, HitsByCombo)
{
    struct Case {
        uint32_t combo, health;
        uint32_t healthAfter;
        float blink;
    };
    // At combo 6 the blink is 1.45 s instead of 1.75 s.
    const Case cases[] = {
        {6, 3, 3, 1.45f},  // the combo shields: no health lost, the combo ends
        {0, 3, 2, 1.75f},
        {5, 2, 1, 1.75f},  // 5 is not yet a shield
    };
    for (const Case& c : cases) {
        SetUp();
        addCreature(kind::Scrub);
        Player& player = addPlayer();
        player.combo = c.combo;
        // The drill charge starts equal to the combo, so its reset to 0 on a hit can be seen.
        player.drillCharge = c.combo;
        player.health = c.health;
        player.update(DT);
        EXPECT_EQ(player.health, c.healthAfter) << "combo " << c.combo;
        EXPECT_EQ(player.combo, 0u);
        EXPECT_EQ(player.drillCharge, 0u);
        EXPECT_NEAR(player.blinkTime, c.blink, 1e-4f) << "combo " << c.combo;
        // The blink starts with the sprite transparent.
        EXPECT_EQ(player.sprite.getColor(), sf::Color::Transparent);
        EXPECT_FLOAT_EQ(player.radialVel, 175.f);  // knocked up from the ground
        TearDown();
    }
}

TEST_F(PlayerTest, BlinkingOrStompGraceIgnoresHits)
{
    addCreature(kind::Scrub);
    Player& player = addPlayer();
    // A 0.5 s blink ignores the hit, and then, with no blink, a 0.15 s stomp grace ignores it too.
    player.blinkTime = 0.5f;
    player.update(DT);
    EXPECT_EQ(player.health, 3u);

    player.blinkTime = 0.f;
    player.stompGrace = 0.15f;
    player.update(DT);
    EXPECT_EQ(player.health, 3u);
}

TEST_F(PlayerTest, HarmlessThingsAndBulletsOnContact)
{
    // A health kit touched at full health takes nothing.
    addCreature(kind::HealthKit);
    Player& player = addPlayer();
    player.update(DT);
    EXPECT_EQ(player.health, 3u);

    auto bullet = std::make_unique<TestBullet>(&game());
    bullet->kind = kind::Projectile;
    // With stompProof set, the contact strikes the bullet once and costs one health point, from 3
    // to 2.
    bullet->stompProof = true;
    bullet->hitSize = CREATURE_HIT_SIZE;
    placeAt(*bullet, 0.f, ground());
    TestBullet& shot = *bullet;
    game().addObject(std::move(bullet));
    player.update(DT);
    EXPECT_EQ(shot.hits, 1);
    EXPECT_EQ(player.health, 2u);
}

TEST_F(PlayerTest, TheThirdHitKillsRecordsTheKillerAndTheBodyDrifts)
{
    addCreature(kind::Missile);
    Player& player = addPlayer();
    player.health = 1;
    player.update(DT);
    EXPECT_EQ(player.health, 0u);
    EXPECT_EQ(game().settings.deaths[6], 1u);  // cactus and missile share a group
    EXPECT_TRUE(game().settings.changed);

    const float before = player.radius;
    const float angle = player.polar().first;
    // Zero angular speed isolates the drift: half a second moves the body 12.5 outward (25 per
    // second) at a fixed angle, playing dieAnim.
    player.angularVel = 0.f;
    player.update(0.5f);
    EXPECT_NEAR(player.radius - before, 12.5f, 1e-3f);
    EXPECT_NEAR(player.polar().first, angle, 1e-3f);
    EXPECT_EQ(player.anim, player.dieAnim);
}

TEST_F(PlayerTest, AVeryLongComboHealsOnTheNextStomp)
{
    Player& player = fallingOnto(kind::Acorn);
    // At combo 110 a stomp restores one point, from 2 to 3, and the combo still grows.
    player.combo = 110;
    player.health = 2;
    player.update(DT);
    EXPECT_EQ(player.health, 3u);
    EXPECT_EQ(player.combo, 111u);
}

TEST_F(PlayerTest, JumpOnlyOnceTheBounceHasSettled)
{
    struct Case {
        float sinceBounce;
        uint32_t state;
    };
    // 0.05 s after a bounce the press is ignored, while at 0.2 s it jumps.
    for (const Case c : {Case{0.05f, Player::Grounded}, Case{0.2f, Player::Rising}}) {
        SetUp();
        Player& player = addPlayer();
        player.sinceBounce = c.sinceBounce;
        game().input.jump.read(1.f);
        player.update(DT);
        EXPECT_EQ(player.moveState, c.state) << "since bounce " << c.sinceBounce;
        TearDown();
    }
}

TEST_F(PlayerTest, ATapWithinOneFrameJumpsLikeAShortPress)
{
    // Heights of a player who stands, then gets the scripted presses, frame by frame as the game
    // loop feeds them.
    const auto flight = [this](const std::string& script) {
        SetUp();
        ScriptedInput scripted;
        std::istringstream text(script);
        std::string error;
        EXPECT_TRUE(scripted.parse(text, error)) << error;
        const InputDevices before = game().input.devices;
        game().input.devices = scripted.devices();
        game().input.devices.padConnected = [] { return false; };
        Player& player = addPlayer();
        std::vector<float> heights;
        for (long frame = 0; frame < 60; ++frame) {
            // The order for each frame is: forget the last frame's taps, apply this frame's
            // events, update, then record the radius.
            game().input.forgetTaps();
            scripted.apply(frame, game().input);
            game().update(DT);
            heights.push_back(player.radius);
        }
        game().input.devices = before;
        TearDown();
        return heights;
    };
    const std::vector<float> tap = flight("5 press Z\n5 release Z\n");
    EXPECT_GT(*std::max_element(tap.begin(), tap.end()), ground() + 10.f) << "the tap made a jump";
    // A release two frames later gives an identical flight, and Space jumps exactly like Z.
    EXPECT_EQ(tap, flight("5 press Z\n7 release Z\n"));
    EXPECT_EQ(flight("5 press Space\n5 release Space\n"), tap);
}

TEST_F(PlayerTest, ReleasingJumpHighEnoughCutsTheRiseShort)
{
    struct Case {
        float jump;
        uint32_t state;
        float speed;
    };
    // Released above frame height + 5, the rise is cut: speed drops to 0 and then gains one frame
    // of 1450 downward. While held, it keeps 200 less that frame of gravity.
    for (const Case c : {Case{0.f, Player::Falling, -1450.f * DT}, Case{1.f, Player::Rising, 200.f - 1450.f * DT}}) {
        SetUp();
        Player& player = addPlayer(0.f, 0.f, Player::Rising);
        player.radius = ground() + player.frameHeight() + 5.f;
        player.radialVel = 200.f;
        player.jumpHeld = true;
        game().input.jump.value = c.jump;
        player.update(DT);
        EXPECT_EQ(player.moveState, c.state) << "jump " << c.jump;
        EXPECT_NEAR(player.radialVel, c.speed, 1e-3f) << "jump " << c.jump;
        TearDown();
    }
}

TEST_F(PlayerTest, DrillStartsOnlyWithEnoughCharge)
{
    struct Case {
        uint32_t charge;
        bool starts;
        uint32_t chargeAfter;
    };
    // A charge of 30 starts the drill and leaves 6, costing 24, while a charge of 24 does not
    // start it.
    for (const Case c : {Case{30, true, 6}, Case{24, false, 24}}) {
        SetUp();
        Player& player = addPlayer();
        player.drillCharge = c.charge;
        player.health = 2;
        game().input.action.value = 1.f;
        player.update(DT);
        EXPECT_EQ(player.moveState == Player::DrillRise, c.starts) << "charge " << c.charge;
        EXPECT_EQ(player.drillCharge, c.chargeAfter);
        // A start requests two Smash effects.
        EXPECT_EQ(countRequests(kind::Smash), c.starts ? 2u : 0u);
        EXPECT_EQ(player.health, c.starts ? 3u : 2u);  // the drill heals one point
        TearDown();
    }
}

TEST_F(PlayerTest, DrillDiveCrossesThePlanetAndTheCameraZoomSettlesAfterwards)
{
    // The creature at 20 is within the dive's reach, and the one at 100 is not.
    Thing& nearby = addCreature(kind::Acorn, 20.f);
    Thing& far = addCreature(kind::Acorn, 100.f);
    Player& player = addPlayer(0.f, 0.f, Player::DrillDive);
    // A negative radius of ground + 150 puts the diving player on the far side of the planet's
    // centre.
    player.radius = -(ground() + 150.f);
    // The camera starts idle, so the move that reaching the far side sets up can be seen.
    game().camera.moving = false;
    player.update(DT);
    EXPECT_TRUE(player.farSideReached);
    EXPECT_TRUE(game().passingThrough);
    EXPECT_FLOAT_EQ(game().camera.moveEndZoom, 3.f);
    EXPECT_TRUE(nearby.removed);  // silently: no kill counted
    EXPECT_FALSE(far.removed);
    EXPECT_EQ(game().stats->kills, 0u);
    EXPECT_EQ(player.combo, 1u);

    // 1.1 s covers the camera's move, after which the player emerges at 500 outward, the zoom
    // target eases to 1.125, and one Smash is requested.
    game().camera.update(1.1f);  // the move arrives and the player emerges on the far side
    EXPECT_EQ(player.moveState, Player::DrillEmerge);
    EXPECT_FALSE(game().passingThrough);
    EXPECT_FALSE(player.farSideReached);
    EXPECT_FLOAT_EQ(player.radialVel, 500.f);
    EXPECT_FLOAT_EQ(game().camera.moveEndZoom, 1.125f);
    EXPECT_FALSE(game().camera.moving);
    EXPECT_EQ(countRequests(kind::Smash), 1u);
}

TEST_F(PlayerTest, DrillBlastCountsEveryCreatureInReachTheDyingToo)
{
    // This creature is already dying, at frame 1 of its death animation.
    Thing& dying = addCreature(kind::Acorn, 10.f);
    dying.deathAnim = game().findAnimation("plant/acon_death");
    dying.dying = true;
    dying.frame = 1;
    Player& player = addPlayer();
    Thing& living = addCreature(kind::Scrub, -10.f);
    Thing& beyond = addCreature(kind::Scrub, 50.f);
    player.drillBlast();
    // The blast counts the dying creature and the living one within reach, giving combo 2. The one
    // at 50 is out of reach.
    EXPECT_EQ(player.combo, 2u);
    EXPECT_EQ(dying.frame, 1u);  // its death goes on, it does not start again
    EXPECT_TRUE(living.removed);
    EXPECT_FALSE(beyond.removed);
}

TEST_F(PlayerTest, AngularVelocityIsTheRimSpeed)
{
    Player& player = addPlayer();
    // The value comes back unchanged for positive, negative and zero speeds.
    for (float speed : {6.f, -40.f, 0.f}) {
        player.angularVel = speed;
        EXPECT_FLOAT_EQ(player.angularVelocity(), speed);
    }
}

TEST_F(PlayerTest, ArrivalTouchesDownAndHandsTheCameraBack)
{
    Player& player = addPlayer(0.f, 0.f, Player::Arriving);
    // One unit above the ground, a single update lands the player and snaps it to ground level.
    player.radius = ground() + 1.f;
    player.update(DT);
    EXPECT_EQ(player.moveState, Player::Grounded);
    EXPECT_FLOAT_EQ(player.radius, ground());
    EXPECT_FALSE(game().camera.moving);
    // Landing stops the camera's move, sets its duration to 0.5 s and requests one big impact
    // dust.
    EXPECT_FLOAT_EQ(game().camera.moveDuration, 0.5f);
    EXPECT_EQ(countRequests(kind::ImpactDustBig), 1u);
}

TEST_F(PlayerTest, DoubleJumpAndBufferedJumpInTheAir)
{
    struct Case {
        bool canDoubleJump;
        uint32_t combo;
        float height;  // in frame heights above the ground
        uint32_t state;
        float speed;
        bool buffered;
    };
    // A double jump launches at 300, or 350 at combo 5. At 0.2 frame heights the press is also
    // buffered, and at 2.5 it is not. Without a double jump the player keeps falling and gains
    // 1400 downward per second.
    const Case cases[] = {
        // A double jump near the ground also buffers a jump: the player bounces up on landing.
        {true, 0, 0.2f, Player::Rising, 300.f, true},
        {true, 5, 0.2f, Player::Rising, 350.f, true},
        {true, 0, 2.5f, Player::Rising, 300.f, false},  // high up it is only a double jump
        {false, 0, 0.2f, Player::Falling, -100.f - 1400.f * DT, true},  // no double jump left: the press waits
        {false, 0, 2.5f, Player::Falling, -100.f - 1400.f * DT, false},  // too high to wait for the ground
    };
    for (const Case& c : cases) {
        SetUp();
        Player& player = addPlayer(0.f, 0.f, Player::Falling);
        player.radius = ground() + c.height * player.frameHeight();
        player.radialVel = -100.f;
        player.canDoubleJump = c.canDoubleJump;
        player.combo = c.combo;
        game().input.jump.read(1.f);
        player.update(DT);
        EXPECT_EQ(player.moveState, c.state) << "case " << &c - cases;
        EXPECT_NEAR(player.radialVel, c.speed, 1e-3f) << "case " << &c - cases;
        EXPECT_EQ(player.jumpBuffered, c.buffered) << "case " << &c - cases;
        // A double jump requests its dust, and a press without one requests none.
        EXPECT_EQ(countRequests(kind::DoubleJumpDust), c.canDoubleJump ? 1u : 0u);
        TearDown();
    }
}

TEST_F(PlayerTest, ALowDoubleJumpBouncesAgainOnLanding)
{
    Player& player = addPlayer(0.f, 0.f, Player::Falling);
    player.radius = ground() + 0.2f * player.frameHeight();
    player.radialVel = -100.f;
    game().input.jump.read(1.f);
    player.update(DT);
    ASSERT_EQ(player.moveState, Player::Rising);
    // Jump held: the double jump rises until its speed runs out, then falls back.
    bool landed = false;
    // Up to 120 frames are run, and landing is the frame that leaves Falling.
    for (int i = 0; i < 120 && !landed; ++i) {
        const uint32_t before = player.moveState;
        player.update(DT);
        landed = before == Player::Falling && player.moveState != Player::Falling;
    }
    ASSERT_TRUE(landed);
    EXPECT_EQ(player.moveState, Player::Rising);
    // The buffered jump fires on landing at 375, clears the buffer and requests one JumpDust.
    EXPECT_FLOAT_EQ(player.radialVel, 375.f);
    EXPECT_FALSE(player.jumpBuffered);
    EXPECT_EQ(countRequests(kind::JumpDust), 1u);
}

TEST_F(PlayerTest, TouchdownEndsTheComboAndStartsWhatComesNext)
{
    struct Case {
        bool buffered, victory;
        uint32_t state;
        float blink;
    };
    const Case cases[] = {
        {false, false, Player::Grounded, 0.4f},  // landing from a shielding combo blinks a little
        {true, false, Player::Rising, 0.4f},     // a buffered jump fires at once
        {false, true, Player::VictoryPose, 0.f},
    };
    for (const Case& c : cases) {
        SetUp();
        // Half a unit below the ground, so this update is the touchdown.
        Player& player = addPlayer(0.f, -0.5f, Player::Falling);  // reached the ground this frame
        player.radialVel = -300.f;
        player.combo = 7;
        player.drillCharge = 7;
        player.canDoubleJump = false;
        player.jumpBuffered = c.buffered;
        player.victoryPending = c.victory;
        player.update(DT);
        EXPECT_EQ(player.moveState, c.state) << "case " << &c - cases;
        EXPECT_EQ(player.combo, 0u);
        EXPECT_EQ(player.drillCharge, 0u);
        // Combo 7 leaves a 0.4 s blink, except when the victory pose starts, which leaves none.
        EXPECT_NEAR(player.blinkTime, c.blink, 0.02f) << "case " << &c - cases;
        // Touchdown gives the double jump back, which the victory case does not check.
        if (c.state != Player::VictoryPose) {
            EXPECT_TRUE(player.canDoubleJump);
        }
        TearDown();
    }
}
