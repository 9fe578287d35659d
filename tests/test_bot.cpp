// The playtest bot's decisions on built situations: it plays through the input reader exactly as
// keys would, so each test runs the bot and the session together frame by frame.
#include "menus/ScreenFlow.h"
#include "playtest/PlaytestBot.h"
#include "test_player_world.h"
#include "world/Creatures.h"
#include "world/Plants.h"
#include "world/Projectiles.h"

#include <cstdlib>
#include <functional>
#include <new>
#include <set>
#include <vector>

namespace {
// Rules that plant nothing, so a test's world holds only what it builds.
class QuietMode : public GameMode {
public:
    explicit QuietMode(GameStuff* game) : GameMode(game) {}
    void update(float) override {}
};
}

class BotTest : public PlayerWorld {
protected:
    void SetUp() override { freshWorld(); }
    // An empty world and a new bot at the keys (for cases played one after another).
    void freshWorld()
    {
        PlayerWorld::SetUp();
        game().mode = std::make_unique<QuietMode>(&game());
        bot = PlaytestBot();
        game().input.devices = bot.devices();
    }

    // Frames of the bot deciding and the session updating, until `done` or the time runs out.
    void play(float seconds, const std::function<bool()>& done = [] { return false; })
    {
        for (float t = 0.f; t < seconds && !done(); t += DT) {
            bot.act(game(), Screen::Game, nullptr, DT);
            game().update(DT);
        }
    }
    // The same frames with nobody at the keys.
    void idle(float seconds)
    {
        for (float t = 0.f; t < seconds; t += DT)
            game().update(DT);
    }
    // A player standing at `angle` with its real hit size.
    Player& standingPlayer(float angle = 0.f)
    {
        Player& player = addPlayer(angle);
        player.hitSize = player.frameHeight() / 2.f;
        return player;
    }

    PlaytestBot bot;
};

TEST_F(BotTest, RunsTowardsAPlantAheadAndLandsOnIt)
{
    for (float side : {1.f, -1.f}) {
        SCOPED_TRACE(side);
        freshWorld();
        Player& player = standingPlayer();
        // The acorn's request angle is half a turn from where it stands.
        game().addObject(std::make_unique<Acorn>(&game(), 180.f + 25.f * side, ground()));

        const BotIntent first = bot.decidePlay(game(), DT);
        EXPECT_EQ(first.horizontal, side > 0.f ? 1 : -1);

        play(4.f, [] { return game().stats->kills > 0; });
        EXPECT_EQ(game().stats->kills, 1u) << "the acorn was not stomped";
        EXPECT_EQ(player.health, 3u);
    }
}

TEST_F(BotTest, GetsOutOfTheWayOfShots)
{
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"a ground shot rolling at the player",
         [] {
             auto shot = std::make_unique<ProjectileH>(&game(), PolarPair{0.f, 0.f});
             placeAt(*shot, 14.f, ground() + ProjectileH::LIFT);
             shot->forward = false;  // rolls towards smaller angles, at the player
             game().addObject(std::move(shot));
         }},
        // From a high orbit: time to see its speed and run clear of it from a standstill.
        {"a shot falling straight onto the player",
         [] {
             auto shot = std::make_unique<ProjectileTemper>(&game(), PolarPair{0.f, ground() + 80.f}, 0.f);
             placeAt(*shot, 0.f, ground() + 80.f);
             game().addObject(std::move(shot));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nobody at the keys: the shot hits, so the situation is a real threat.
        freshWorld();
        Player& still = standingPlayer();
        c.build();
        idle(1.5f);
        EXPECT_LT(still.health, 3u) << "the built shot never reaches a player who stands still";

        freshWorld();
        Player& player = standingPlayer();
        c.build();
        play(1.5f);
        EXPECT_EQ(player.health, 3u);
        EXPECT_LE(player.blinkTime, 0.f) << "the bot was hit";
    }
}

// Situations that used to hold the bot for good (runs timed out on them): it must clear them.
TEST_F(BotTest, ClearsWhatOnceHeldItUp)
{
    struct Case {
        const char* name;
        std::vector<float> scrubs;  // angles of grown scrubs, firing at the player
        float plumeAngle;           // a plume floating high up (NaN: none)
    };
    // The player stands beyond the reach of the shots, which roll out 51 degrees from a scrub:
    // waiting there is safe, so only going through them clears the row.
    const Case cases[] = {
        {"two scrubs far ahead", {75.f, 81.f}, NAN},
        {"a row of five behind", {-66.f, -74.f, -82.f, -90.f, -98.f}, NAN},
        {"four spread wide", {72.f, 86.f, 100.f, 114.f}, NAN},
        {"a high plume close by", {}, -16.f},
        {"a high plume beyond a scrub", {-70.f}, -95.f},
    };
    constexpr float GROW_TIME = 7.f;
    constexpr float PLUME_TOP = 60.f;
    constexpr float CLEAR_TIME = 25.f;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        freshWorld();
        game().randomness().world.seed(static_cast<uint32_t>(k));
        game().randomness().coin.seed(static_cast<uint32_t>(k));  // the scrubs' first facing
        Player& player = standingPlayer();
        for (float angle : c.scrubs)  // a plant's request angle is half a turn from where it stands
            game().addObject(std::make_unique<Scrub>(&game(), 180.f + angle));
        Plume* plume = nullptr;
        if (!std::isnan(c.plumeAngle)) {
            auto made = std::make_unique<Plume>(&game(), 180.f + c.plumeAngle);
            plume = made.get();
            game().addObject(std::move(made));
        }
        // Grown up, firing and the plume risen to its height, with nobody at the keys.
        idle(GROW_TIME);
        if (plume)
            placeAt(*plume, c.plumeAngle, ground() + PLUME_TOP);  // as high as plumes float
        if (player.health != 3u) {
            ADD_FAILURE() << "the built plants reach a player who stands still";
            continue;
        }

        // Plants still to stomp, looked up in the world (stomped ones are dropped from it). A
        // stomped plume is done with: its fumes come after, and the bot must keep out of them.
        const auto left = [] {
            size_t n = 0;
            for (const auto& o : game().objects) {
                const auto* p = dynamic_cast<const Plume*>(o.get());
                const bool live = !o->removed && !o->dying && (!p || p->state != Plume::Bloated);
                n += live && (o->kind == kind::Scrub || o->kind == kind::Plume) ? 1 : 0;
            }
            return n;
        };
        play(CLEAR_TIME, [&] { return left() == 0 || player.health == 0; });
        EXPECT_EQ(left(), 0u) << "plants left after " << CLEAR_TIME << " s";
        play(2.f);  // the fumes, if any
        EXPECT_GE(player.health, 2u) << "more than one hit on the way";
    }
}

TEST_F(BotTest, DrillsWhenChargedAndNotBefore)
{
    Player& player = standingPlayer();
    player.drillCharge = PlaytestBot::DRILL_CHARGE - 1;
    EXPECT_FALSE(bot.decidePlay(game(), DT).drill);

    player.drillCharge = PlaytestBot::DRILL_CHARGE;
    EXPECT_TRUE(bot.decidePlay(game(), DT).drill);
    play(DT);
    EXPECT_EQ(player.moveState, Player::DrillRise);
}

// A newcomer has not found the drill: the novice never drills, however charged.
TEST_F(BotTest, NoviceNeverDrills)
{
    Player& player = standingPlayer();
    player.drillCharge = PlaytestBot::DRILL_CHARGE * 2;
    bot = PlaytestBot(false, BotSkill::Novice);
    EXPECT_FALSE(bot.decidePlay(game(), DT).drill);
}

// The novice's keys through the reader: the same chase as the default bot's, a quarter second late.
TEST_F(BotTest, NoviceRunsForAPlantAQuarterSecondLate)
{
    for (BotSkill skill : {BotSkill::Default, BotSkill::Novice}) {
        SCOPED_TRACE(botSkillName(skill));
        freshWorld();
        bot = PlaytestBot(false, skill);
        bot.startRun(1);
        Player& player = standingPlayer();
        game().addObject(std::make_unique<Acorn>(&game(), 180.f + 30.f, ground()));
        int firstLeft = -1;
        for (int frame = 0; frame < 60 && firstLeft < 0; ++frame) {
            bot.act(game(), Screen::Game, nullptr, DT);
            if (bot.keyHeld(sf::Keyboard::Left))
                firstLeft = frame;
            game().update(DT);
        }
        EXPECT_EQ(firstLeft, skill == BotSkill::Novice ? NoviceHands::REACTION_FRAMES : 0);
        play(6.f, [] { return game().stats->kills > 0; });
        EXPECT_EQ(game().stats->kills, 1u) << "the acorn was not stomped";
        EXPECT_EQ(player.health, 3u);
    }
}

namespace {
// The frames in which the hands hold each key, for a script of decisions by frame.
struct HeldFrames {
    std::vector<int> jump, left;
};
HeldFrames handsPlay(NoviceHands& hands, const std::function<BotIntent(int)>& decide, int frames)
{
    HeldFrames held;
    for (int f = 0; f < frames; ++f) {
        const BotIntent keys = hands.keys(decide(f));
        if (keys.jump)
            held.jump.push_back(f);
        if (keys.horizontal > 0)
            held.left.push_back(f);
    }
    return held;
}
}

TEST(NoviceHands, KeysFollowDecisionsLateWithJitteredPressesHeldTillTheyShow)
{
    constexpr int R = NoviceHands::REACTION_FRAMES, J = NoviceHands::JUMP_JITTER;
    // Left from frame 2 to 9; a one-frame press at 0 and another at 40.
    const auto decide = [](int f) {
        BotIntent d;
        d.horizontal = f >= 2 && f < 10 ? 1 : 0;
        d.jump = f == 0 || f == 40;
        return d;
    };
    std::set<int> starts;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        NoviceHands hands;
        hands.reset(seed);
        const HeldFrames held = handsPlay(hands, decide, 120);
        // Left exactly late, for as long as decided.
        ASSERT_EQ(held.left.size(), 8u);
        EXPECT_EQ(held.left.front(), 2 + R);
        EXPECT_EQ(held.left.back(), 9 + R);
        // Two presses, each held MIN_HOLD frames in a row and starting within the jitter.
        ASSERT_EQ(held.jump.size(), 2u * NoviceHands::MIN_HOLD);
        const int first = held.jump.front();
        const int second = held.jump[NoviceHands::MIN_HOLD];
        EXPECT_EQ(held.jump[NoviceHands::MIN_HOLD - 1], first + NoviceHands::MIN_HOLD - 1);
        EXPECT_EQ(held.jump.back(), second + NoviceHands::MIN_HOLD - 1);
        EXPECT_GE(first, R - J);
        EXPECT_LE(first, R + J);
        EXPECT_GE(second, 40 + R - J);
        EXPECT_LE(second, 40 + R + J);
        starts.insert(first);

        // The same seed, the same presses.
        hands.reset(seed);
        EXPECT_EQ(handsPlay(hands, decide, 120).jump, held.jump);
    }
    EXPECT_GE(starts.size(), 4u) << "the presses are not jittered";
}

TEST(NoviceHands, ThePressesOfAQuickDecisionStreamStayApart)
{
    // Presses decided back to back, each after the shortest hold: the key still comes up between
    // two presses whatever the jitter, so each reaches the game as a press of its own.
    const auto decide = [](int f) {
        BotIntent d;
        d.jump = f % (NoviceHands::MIN_HOLD + 1) == 0;
        return d;
    };
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        NoviceHands hands;
        hands.reset(seed);
        const std::vector<int> jump = handsPlay(hands, decide, 200).jump;
        int presses = 0;
        for (size_t i = 0; i < jump.size(); ++i)
            presses += i == 0 || jump[i] != jump[i - 1] + 1;
        EXPECT_GE(presses, 200 / (NoviceHands::MIN_HOLD + 1) - 2) << "seed " << seed;
    }
}

TEST_F(BotTest, CatchesAFallingKitWhenHurt)
{
    Player& player = standingPlayer();
    player.health = 2;
    // A kit's request angle is half a turn from where it falls.
    game().addObject(std::make_unique<HealthKit>(&game(), PolarPair{180.f + 15.f, ground() + 60.f}));
    play(6.f, [] { return game().stats->kitsCaught > 0; });
    EXPECT_EQ(game().stats->kitsCaught, 1u);
    EXPECT_EQ(player.health, 3u);
}

TEST_F(BotTest, KeysChangeOnlyWithActivityAndArriveThroughTheReader)
{
    standingPlayer();
    game().addObject(std::make_unique<Acorn>(&game(), 180.f + 30.f, ground()));
    game().input.keyboardActivity = false;
    bot.act(game(), Screen::Game, nullptr, DT);
    EXPECT_TRUE(bot.keyHeld(sf::Keyboard::Left));
    EXPECT_TRUE(game().input.keyboardActivity);
    game().update(DT);
    EXPECT_FLOAT_EQ(game().input.horizontal.value, 1.f);

    // Same keys in the next frame: no event, as with a key simply held down.
    bot.act(game(), Screen::Game, nullptr, DT);
    EXPECT_FALSE(game().input.keyboardActivity);
}

// An object made as another goes may take its very memory (a tentacle rebuilding its chain
// frees and makes its links in one frame; whether an address comes back depends on the heap, which
// other threads touch). The new object must not inherit the old one's track: a speed made up from
// the two places sent the bot after a phantom, and a seed's runs came out differently from one
// machine or load to the next.
TEST_F(BotTest, AnObjectInTheMemoryOfOneJustGoneHasNoSpeedYet)
{
    standingPlayer();
    game().addObject(std::make_unique<Acorn>(&game(), 180.f + 40.f, ground()));
    bot.act(game(), Screen::Game, nullptr, DT);
    ASSERT_TRUE(bot.keyHeld(sf::Keyboard::Left));

    // The acorn goes and a new one stands on the other side, in the same memory.
    Thing* slot = game().findFirstOfKinds(kind::Acorn);
    ASSERT_NE(slot, nullptr);
    slot->~Thing();
    Thing* fresh = new (slot) Acorn(&game(), 180.f - 40.f, ground());
    ASSERT_EQ(fresh, slot);
    bot.act(game(), Screen::Game, nullptr, DT);
    EXPECT_TRUE(bot.keyHeld(sf::Keyboard::Right)) << "the bot did not turn towards the acorn where it stands";
    EXPECT_FALSE(bot.keyHeld(sf::Keyboard::Left));
}

TEST_F(BotTest, LeavesTheGameOverPanelByTheMenuButtonOnceItIsShown)
{
    standingPlayer();
    game().state = SessionState::RunOver;
    game().gameOverTimer = 0.f;
    game().gameOverChoice = 1;  // restart, where the panel starts

    // While the panel is still coming up the bot touches nothing (a press would skip it).
    for (int i = 0; i < 30; ++i) {
        bot.act(game(), Screen::Game, nullptr, DT);
        EXPECT_FALSE(bot.keyHeld(sf::Keyboard::Return));
        game().update(DT);
    }
    EXPECT_EQ(game().state, SessionState::RunOver);

    game().gameOverTimer = 10.f;
    for (int i = 0; i < 120 && game().state == SessionState::RunOver; ++i) {
        bot.act(game(), Screen::Game, nullptr, DT);
        game().update(DT);
    }
    EXPECT_EQ(game().state, SessionState::Idle);
    EXPECT_EQ(game().gameOverChoice, 0);
}
