#include "playtest/PlaytestBot.h"

#include "menus/ScreenFlow.h"
#include "menus/TitleMenu.h"
#include "platform/GameStats.h"
#include "session/GameStuff.h"
#include "session/HudLayout.h"
#include "world/Boss.h"
#include "world/Creatures.h"
#include "world/Player.h"
#include "world/Plants.h"
#include "world/Projectiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace {
using Key = sf::Keyboard::Key;
constexpr Key LEFT = sf::Keyboard::Left;
constexpr Key RIGHT = sf::Keyboard::Right;
constexpr Key JUMP = sf::Keyboard::Z;
constexpr Key CONFIRM = sf::Keyboard::Return;
constexpr Key DRILL = sf::Keyboard::Down;

// Menus: a tap is one frame held, then released for a few frames so the next press reads as new.
constexpr int TAP_GAP = 6;
// Seconds of the game-over panel the bot looks at before it leaves.
constexpr float PANEL_READ_TIME = 1.f;
constexpr int32_t PANEL_MENU_BUTTON = 0;

// Look-ahead of a plan: fine steps for the near part, coarser ones for the rest, which only
// has to tell a way through from a wall of shots.
constexpr float STEP = 1.f / 30.f;
constexpr float COARSE_STEP = 1.f / 15.f;
constexpr int FINE_STEPS = 15;    // 0.5 s
constexpr int COARSE_STEPS = 11;  // 0.73 s more
constexpr int STEPS = FINE_STEPS + COARSE_STEPS;
constexpr float HORIZON = FINE_STEPS * STEP + COARSE_STEPS * COARSE_STEP;
// Delayed first presses tried besides pressing now: the press that clears a shot is timed.
constexpr float PRESS_DELAYS[] = {0.15f, 0.3f};
// Steps share their lists of reachable objects in blocks, short at first, where the reachable arc
// grows fastest relative to its size.
constexpr int BLOCK_ENDS[] = {3, 6, 10, 15, 20, STEPS};
constexpr auto BLOCK_OF_STEP = [] {
    std::array<int, STEPS> of{};
    for (int k = 0, b = 0; k < STEPS; ++k) {
        if (k == BLOCK_ENDS[b])
            ++b;
        of[static_cast<size_t>(k)] = b;
    }
    return of;
}();
constexpr float ABSENT = 1e9f;  // the radius of an object that is not there at a step

// The bot's model of the player's motion (the player's own numbers, kept here as the bot's
// belief about them: the bot must not lean on the player's internals beyond what it sees).
constexpr float JUMP_SPEED = 375.f;
constexpr float DOUBLE_JUMP_SPEED = 300.f, DOUBLE_JUMP_SPEED_COMBO = 350.f;
constexpr uint32_t STRONG_COMBO = 5;
constexpr float RISE_GRAVITY = 1450.f, FALL_GRAVITY = 1400.f;
constexpr float ACCEL_FORWARD = 200.f, ACCEL_REVERSING = 580.f, FRICTION = 60.f, STOP_SPEED = 5.15f;
constexpr float TOP_SLOW = 40.f, TOP_FAST = 80.f, TOP_FASTEST = 160.f;
constexpr float ACCEL_SLOW = 1.f, ACCEL_FAST = 1.1f, ACCEL_FASTEST = 1.45f;
constexpr uint32_t FAST_COMBO = 3;
constexpr float BOUNCE = 295.f, BOUNCE_BONUS = 75.f;
constexpr float STOMP_GRACE = 0.2f;
// The frame of a press moves the player at the full new speed before gravity takes any of it,
// which puts a jump's top higher than the smooth arc by half a frame's climb.
constexpr float PRESS_FRAME_LIFT = 0.5f / 60.f;
constexpr float JUMP_COOLDOWN = 0.1f;
constexpr uint32_t SHIELD_COMBO = 5;
constexpr uint32_t QUICK_BLINK_COMBO = 6;
constexpr float BLINK_AFTER_HIT = 1.75f, BLINK_AFTER_HIT_COMBO = 1.45f;
constexpr float KNOCK_AIRBORNE = 15.f, KNOCK_SPIN = 1.3f;
constexpr float TOUCH_ANGLE_FACTOR = 0.45f;
constexpr uint32_t FULL_HEALTH = 3;

// Plan scores.
constexpr float TARGET_VALUE = 100.f;
constexpr float OPEN_NUT_VALUE = 300.f;  // the boss nut can only be hurt while open
constexpr float CLOSED_NUT_VALUE = -50.f; // a stomp keeps it shut for longer and caps the combo
constexpr float OBSTACLE_VALUE = 10.f;
constexpr float HARMLESS_VALUE = 25.f;  // seeds and dollies: a bounce and a combo step
constexpr float KIT_VALUE = 250.f;      // a kit while hurt
constexpr float KIT_VALUE_FULL = 10.f;
constexpr float HIT_COST = 1000.f;      // with one hit to spare
constexpr float DEATH_COST = 5000.f;
// At full health a hit is worth risking to get at plants that guard themselves (scrubs in a row).
constexpr float HIT_COST_HEALTHY = 300.f;
constexpr float SHIELDED_HIT_COST = 150.f;  // the combo absorbs it but ends
constexpr float LANDING_COST_PER_COMBO = 6.f;
constexpr float GOAL_WEIGHT = 1.f;  // per degree left to the goal at the plan's closest approach
constexpr float GOAL_TIME = 10.f;   // degrees a second of the plan's time counts as
// Above this height (px) a plant needs a double jump, which reaches it from a run-up this far
// (degrees) at a speed of at least this much (degrees a second).
constexpr float SINGLE_JUMP_TOP = 48.f;
constexpr float RUN_UP = 34.f;
constexpr float RUN_UP_SPEED = 30.f;
constexpr float LATE_DISCOUNT = 0.5f;
// Keeping the direction of the last frame: plans that score alike must not make it dither.
constexpr float KEEP_DIRECTION_BONUS = 4.f;
// Patience: after this long without a kill a hit grows cheaper, down to the floors below, so a
// row of scrubs whose shots leave no clean way through is crossed by taking one hit and using
// the blink after it.
constexpr float PATIENCE = 3.f;
constexpr float PATIENCE_SPAN = 10.f;
constexpr float HEALTHY_FLOOR = 0.15f;
constexpr float HURT_FLOOR = 0.3f;
// The cloud a plume bursts into: 18 fumes of about this hit size, scattered this far (degrees
// and pixels) round the plume, that hurt for this long.
constexpr float FUME_SIZE = 6.f;
constexpr float FUME_SPREAD = 5.f;
constexpr float FUME_HURTS = 2.5f;
// Shots get a slightly wider berth than the touch test.
constexpr float HAZARD_ANGLE_MARGIN = 1.f;
constexpr float HAZARD_RADIUS_MARGIN = 2.f;
constexpr uint64_t TRACK_KEEP_FRAMES = 2;
constexpr uint64_t TRACK_PRUNE_EVERY = 60;

// Objects worth stomping, the harmless ones that only give a bounce, and the boss's bodies
// that do nothing when stomped but hurt from the side.
constexpr Kind STOMP_KINDS = kind::PlantMask;
constexpr Kind HARMLESS_KINDS = kind::Seed | kind::Dolly;
constexpr Kind OBSTACLE_KINDS = kind::BossRoot | kind::BossStem;

float wrap180(float a)
{
    a = std::fmod(a + 180.f, 360.f);
    if (a < 0.f)
        a += 360.f;
    return a - 180.f;
}

// The same for angles already within a turn or two of the range (the hot loop's differences).
float wrapNear(float a)
{
    while (a > 180.f)
        a -= 360.f;
    while (a < -180.f)
        a += 360.f;
    return a;
}
} // namespace

const char* botSkillName(BotSkill skill) { return skill == BotSkill::Novice ? "novice" : "default"; }

std::optional<BotSkill> botSkillNamed(const std::string& name)
{
    if (name == "default")
        return BotSkill::Default;
    if (name == "novice")
        return BotSkill::Novice;
    return std::nullopt;
}

PlaytestBot::PlaytestBot(bool hard, BotSkill skill) : wantHard(hard), skill(skill) {}

void PlaytestBot::startRun(uint32_t seed) { hands.reset(seed); }

void NoviceHands::reset(uint32_t seed)
{
    timing.seed(seed);
    forget();
}

void NoviceHands::forget()
{
    decisions.clear();
    presses.clear();
    decidedJump = false;
    holdUntil = 0;
}

BotIntent NoviceHands::keys(const BotIntent& now)
{
    ++frame;
    BotIntent decided = now;
    // A newcomer who decides to jump keeps the key down until the jump can have shown.
    if (decided.jump && !decidedJump)
        holdUntil = frame + MIN_HOLD;
    if (frame < holdUntil)
        decided.jump = true;
    if (decided.jump && !decidedJump) {
        pressShift = REACTION_FRAMES + std::uniform_int_distribution<int>(-JUMP_JITTER, JUMP_JITTER)(timing);
        uint64_t from = frame + static_cast<uint64_t>(pressShift);
        if (!presses.empty())
            from = std::max(from, presses.back().to + 1);  // the key comes up between two presses
        presses.push_back(Press{from, UINT64_MAX});
    } else if (!decided.jump && decidedJump && !presses.empty()) {
        presses.back().to = std::max(presses.back().from + 1, frame + static_cast<uint64_t>(pressShift));
    }
    decidedJump = decided.jump;

    decisions.push_back(decided);
    BotIntent late;  // nothing held until the first decision arrives
    if (decisions.size() > static_cast<size_t>(REACTION_FRAMES)) {
        late = decisions.front();
        decisions.pop_front();
    }
    while (!presses.empty() && presses.front().to <= frame)
        presses.pop_front();
    late.jump = !presses.empty() && presses.front().from <= frame;
    return late;
}

InputDevices PlaytestBot::devices()
{
    InputDevices d = InputDevices::none();  // the bot plays on the keyboard alone
    d.keyHeld = [this](sf::Keyboard::Key key) { return keyHeld(key); };
    return d;
}

bool PlaytestBot::keyHeld(sf::Keyboard::Key key) const
{
    return std::find(held.begin(), held.end(), key) != held.end();
}

void PlaytestBot::setKeys(GameStuff& game, const std::vector<sf::Keyboard::Key>& keys)
{
    std::vector<sf::Keyboard::Key> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    if (sorted == held)
        return;
    held = std::move(sorted);
    game.input.keyboardActivity = true;  // as a key event would
}

void PlaytestBot::releaseAll(GameStuff& game) { setKeys(game, {}); }

void PlaytestBot::tap(GameStuff& game, sf::Keyboard::Key key)
{
    if (!held.empty()) {
        releaseAll(game);
        return;
    }
    if (tapCooldown > 0)
        return;
    setKeys(game, {key});
    tapCooldown = TAP_GAP;
}

void PlaytestBot::act(GameStuff& game, Screen screen, const TitleMenu* title, float dt)
{
    ++frameCount;
    if (tapCooldown > 0)
        --tapCooldown;
    switch (screen) {
    case Screen::Intro:
        tap(game, CONFIRM);
        return;
    case Screen::Title:
        actTitle(game, title);
        return;
    case Screen::Game:
        break;
    default:
        releaseAll(game);
        return;
    }
    if (game.state != SessionState::Playing)
        hands.forget();
    if (game.state == SessionState::RunOver) {
        actGameOver(game);
        return;
    }
    if (game.state != SessionState::Playing) {
        releaseAll(game);
        return;
    }
    BotIntent intent = decidePlay(game, dt);
    if (skill == BotSkill::Novice)
        intent = hands.keys(intent);
    std::vector<sf::Keyboard::Key> keys;
    if (intent.horizontal > 0)
        keys.push_back(LEFT);
    else if (intent.horizontal < 0)
        keys.push_back(RIGHT);
    if (intent.jump)
        keys.push_back(JUMP);
    if (intent.drill)
        keys.push_back(DRILL);
    setKeys(game, keys);
}

void PlaytestBot::actTitle(GameStuff& game, const TitleMenu* title)
{
    // The mode selector is there only once the hard mode is unlocked.
    if (title && game.settings.endlessUnlocked && title->hard != wantHard) {
        tap(game, LEFT);
        return;
    }
    tap(game, CONFIRM);
}

void PlaytestBot::actGameOver(GameStuff& game)
{
    if (game.gameOverTimer < hud::PANEL_APPEARS + PANEL_READ_TIME) {
        releaseAll(game);
        return;
    }
    // Positive horizontal (Left) moves the choice towards the menu button.
    tap(game, game.gameOverChoice != PANEL_MENU_BUTTON ? LEFT : CONFIRM);
}

void PlaytestBot::look(const GameStuff& game, const Player& player, float dt)
{
    seen.clear();
    const float playerAngle = player.polar().first;
    const float ground = game.planetRadius();
    const auto fumeCloud = [&](const Thing* plume, float from, bool dormant) {
        Seen cloud;
        cloud.angle = wrap180(plume->polar().first - playerAngle);
        cloud.centre = plume->radius + plume->hitOffset;
        cloud.size = FUME_SIZE;
        cloud.spreadAngle = FUME_SPREAD;
        cloud.spreadRadius = FUME_SPREAD;
        cloud.from = from;
        cloud.until = from + FUME_HURTS;
        cloud.role = Hazard;
        cloud.dormant = dormant;
        seen.push_back(cloud);
    };
    const auto consider = [&](const Thing* o) {
        if (o == &player || o->removed || o->dying || o->kind < kind::FirstCollidable)
            return;
        const auto* plume = o->kind == kind::Plume ? dynamic_cast<const Plume*>(o) : nullptr;
        if (plume && plume->state == Plume::Bloated) {
            // Swelling: it bursts into a cloud of fumes where it floats once the bloat has played.
            float left = Plume::BURST_DELAY - plume->burstTimer;
            if (plume->anim)
                for (size_t f = plume->frame; f + 1 < plume->anim->frames.size(); ++f)
                    left += static_cast<float>(plume->anim->frames[f].duration);
            fumeCloud(plume, std::max(0.f, left), false);
        }
        if (!o->collidable)
            return;
        Role role;
        float value = 0.f;
        if (o->kind == kind::HealthKit) {
            role = Kit;
            value = player.health < FULL_HEALTH ? KIT_VALUE : KIT_VALUE_FULL;
        } else if (o->stompProof || o->kind == kind::Fume) {
            role = Hazard;
        } else if (o->kind & HARMLESS_KINDS) {
            role = Harmless;
            value = HARMLESS_VALUE;
        } else if (plume && plume->state == Plume::Bloated) {
            role = Harmless;  // a stomp only clinks on it, but still bounces
            value = HARMLESS_VALUE;
        } else if (o->kind & STOMP_KINDS) {
            role = Target;
            value = TARGET_VALUE;
        } else if (o->kind == kind::BossNut) {
            const auto* nut = dynamic_cast<const BossNut*>(o);
            const bool open = nut && nut->state == BossNut::Open;
            role = open ? Target : Obstacle;
            value = open ? OPEN_NUT_VALUE : CLOSED_NUT_VALUE;
        } else if (o->kind & OBSTACLE_KINDS) {
            role = Obstacle;
            value = OBSTACLE_VALUE;
        } else {
            return;  // effects of high kinds: banners, bursts
        }
        const float angle = wrap180(o->polar().first - playerAngle);
        Seen s;
        s.angle = angle;
        s.centre = o->radius + o->hitOffset;
        s.size = o->hitSize;
        s.role = role;
        s.value = value;
        const float absolute = o->polar().first;
        // The same address may hold a new object since the last frame: only the same object
        // (by its serial) gives a velocity.
        auto found = tracks.find(o);
        if (found != tracks.end() && found->second.frame + 1 == frameCount && found->second.serial == o->serial &&
            dt > 0.f) {
            s.angleVel = wrap180(absolute - found->second.angle) / dt;
            s.radialVel = (s.centre - found->second.centre) / dt;
        }
        tracks[o] = Track{absolute, s.centre, frameCount, o->serial};
        if (o->kind == kind::ProjectileH) {
            // A rolling shot runs out after a fixed roll, which a player soon learns.
            if (const auto* shot = dynamic_cast<const ProjectileH*>(o)) {
                s.until = ProjectileH::LIFE - shot->age;
                s.angleVel = shot->forward ? shot->speed : -shot->speed;
            }
        }
        if (plume && plume->state == Plume::Floating && plume->bloatAnim) {
            for (size_t f = 0; f + 1 < plume->bloatAnim->frames.size(); ++f)
                s.burst += static_cast<float>(plume->bloatAnim->frames[f].duration);
            s.burst += Plume::BURST_DELAY;
        }
        seen.push_back(s);
        if (s.burst > 0.f)
            fumeCloud(plume, 0.f, true);  // woken by a stomp in a plan
        if (o->kind == kind::Scrub) {
            // A scrub in its firing pose is about to send a shot: the pose shows which way.
            const auto* scrub = dynamic_cast<const Scrub*>(o);
            if (scrub && scrub->state == Scrub::Firing && !scrub->fired) {
                Seen shot;
                shot.angle = wrapNear(angle + (scrub->facing ? ProjectileH::FORWARD_START : ProjectileH::BACKWARD_START));
                shot.centre = ground + ProjectileH::LIFT;
                shot.size = ProjectileH::HIT_SIZE;
                shot.angleVel = scrub->facing ? ProjectileH::ROLL_SPEED : -ProjectileH::ROLL_SPEED;
                shot.from = std::max(0.f, scrub->fireCountdown - Scrub::SHOT_AT);
                shot.until = shot.from + ProjectileH::LIFE;
                shot.angle = wrapNear(shot.angle - shot.angleVel * shot.from);  // as if it had been rolling
                shot.role = Hazard;
                seen.push_back(shot);
            }
        }
    };
    for (const auto& object : game.objects) {
        if (object->kind == kind::TentacleHead)
            for (const Thing* child : object->children())
                consider(child);
        consider(object.get());
    }
    if (frameCount % TRACK_PRUNE_EVERY == 0)
        for (auto it = tracks.begin(); it != tracks.end();)
            it = it->second.frame + TRACK_KEEP_FRAMES < frameCount ? tracks.erase(it) : std::next(it);
}

int PlaytestBot::goalIndex(const Player& player) const
{
    // Hurt: the nearest kit. Otherwise the nearest plant, or else the boss's bodies (to wait by
    // the closed nut). -1 when there is nothing to go for.
    static constexpr Role ORDER[] = {Kit, Target, Obstacle};
    int best = -1;
    float bestGap = 0.f;
    const bool hurt = player.health < FULL_HEALTH;
    for (size_t pass = hurt ? 0 : 1; pass < std::size(ORDER) && best < 0; ++pass) {
        const Role wanted = ORDER[pass];
        for (size_t i = 0; i < seen.size(); ++i) {
            const Seen& s = seen[i];
            const float gap = std::fabs(s.angle + s.angleVel * HORIZON);
            if (s.role == wanted && (best < 0 || gap < bestGap)) {
                best = static_cast<int>(i);
                bestGap = gap;
            }
        }
    }
    return best;
}

void PlaytestBot::keepNear(const Player& player)
{
    // Only what can come within touch during a plan: the farthest the player can run in it,
    // the object's own motion and both reaches.
    const float top = player.combo > FAST_COMBO ? TOP_FASTEST : player.combo == FAST_COMBO ? TOP_FAST : TOP_SLOW;
    const float run = std::max(top, std::fabs(player.angularVel)) * KNOCK_SPIN * HORIZON;
    nearby.clear();
    reachAngle.clear();
    reachRadius.clear();
    cloudOf.clear();
    firstActive.clear();
    for (uint32_t i = 0; i < seen.size(); ++i) {
        const Seen& o = seen[i];
        const bool hazard = o.role == Hazard;
        // Shots get a slightly wider berth than the touch test: their paths are guesses.
        const float reach = player.hitSize + o.size;
        const float angular = TOUCH_ANGLE_FACTOR * reach + o.spreadAngle + (hazard ? HAZARD_ANGLE_MARGIN : 0.f);
        if (std::fabs(o.angle) > run + std::fabs(o.angleVel) * HORIZON + angular)
            continue;
        if (o.dormant && (cloudOf.empty() || nearby.back() + 1 != i))
            continue;  // its plume is out of reach
        if (o.dormant)
            cloudOf.back() = static_cast<int32_t>(nearby.size());
        nearby.push_back(i);
        reachAngle.push_back(angular);
        reachRadius.push_back(reach + o.spreadRadius + (hazard ? HAZARD_RADIUS_MARGIN : 0.f));
        cloudOf.push_back(-1);
        firstActive.push_back(o.dormant ? INFINITY : 0.f);
    }
    const size_t n = nearby.size();
    stepAngle.resize(n * STEPS);
    stepCentre.resize(n * STEPS);
    // Where a plan can have turned to by each step, for each direction held: never beyond its
    // top speed, nor its starting speed knocked once (a hit's blink outlasts the look-ahead, so
    // a plan takes one knock at most), and holding a direction it never runs the other way
    // faster than it started. The arc only grows with time, so the arc of a block's last step
    // holds those of its other steps; what stays farther round than its reach from that arc
    // all through the block, or is not there in it, can't touch the plan in the block, and the
    // block's lists leave it out. The slack covers rounding; an object that may cross the far
    // side of the planet, or an arc that nears it, keeps every object in.
    const float knocked = KNOCK_SPIN * player.angularVel;
    const float slowest[DIRECTIONS] = {-TOP_FASTEST, -std::fabs(knocked), std::min(0.f, knocked)};
    const float fastest[DIRECTIONS] = {std::max(0.f, knocked), std::fabs(knocked), TOP_FASTEST};
    constexpr float BOUND_SLACK = 1.001f, ANGLE_SLACK = 0.01f, FAR_SIDE = 170.f;
    static_assert(std::size(BLOCK_ENDS) == BLOCKS, "one end per block");
    float stepTime[STEPS];
    float t = 0.f;
    for (int k = 0; k < STEPS; ++k) {
        t += k < FINE_STEPS ? STEP : COARSE_STEP;
        stepTime[k] = t;
        for (size_t j = 0; j < n; ++j) {
            const Seen& o = seen[nearby[j]];
            const bool there = t >= o.from && t <= o.until;
            stepAngle[k * n + j] = wrapNear(o.angle + o.angleVel * t);
            stepCentre[k * n + j] = there ? o.centre + o.radialVel * t : ABSENT;
        }
    }
    for (int d = 0; d < DIRECTIONS; ++d)
        blockCandidates[d].clear();
    for (int b = 0; b < BLOCKS; ++b) {
        const float first = stepTime[b > 0 ? BLOCK_ENDS[b - 1] : 0], last = stepTime[BLOCK_ENDS[b] - 1];
        float from[DIRECTIONS], to[DIRECTIONS];
        bool everywhere[DIRECTIONS];
        for (int d = 0; d < DIRECTIONS; ++d) {
            from[d] = slowest[d] * last * BOUND_SLACK - ANGLE_SLACK;
            to[d] = fastest[d] * last * BOUND_SLACK + ANGLE_SLACK;
            everywhere[d] = from[d] <= -FAR_SIDE || to[d] >= FAR_SIDE;
        }
        for (size_t j = 0; j < n; ++j) {
            const Seen& o = seen[nearby[j]];
            if (o.until < first || o.from > last)
                continue;
            const float reach = reachAngle[j] + ANGLE_SLACK;
            const float atFirst = o.angle + o.angleVel * first, atLast = o.angle + o.angleVel * last;
            const float low = std::min(atFirst, atLast) - reach, high = std::max(atFirst, atLast) + reach;
            const bool crosses = low < -180.f || high > 180.f;
            for (int d = 0; d < DIRECTIONS; ++d)
                if (everywhere[d] || crosses || (high >= from[d] && low <= to[d]))
                    blockCandidates[d].push_back(static_cast<uint32_t>(j));
        }
        for (int d = 0; d < DIRECTIONS; ++d)
            blockCandidatesEnd[d][static_cast<size_t>(b)] = static_cast<uint32_t>(blockCandidates[d].size());
    }
}

void PlaytestBot::updatePatience(const GameStuff& game, float dt)
{
    const uint32_t kills = game.stats ? game.stats->kills : 0;
    const bool anyTarget = std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.role == Target; });
    if (kills != lastKills || !anyTarget)
        stalled = 0.f;
    else
        stalled += dt;
    lastKills = kills;
}

PlaytestBot::PlanRun PlaytestBot::beginPlan(const Player& player, const Plan& plan, int goal) const
{
    PlanRun run;
    run.radius = player.radius;
    run.speed = player.angularVel;
    run.radialSpeed = player.radialVel;
    run.state = player.moveState;
    run.combo = player.combo;
    run.health = player.health;
    run.blinkUntil = player.blinkTime;
    run.graceUntil = player.stompGrace;
    run.canDouble = player.canDoubleJump;
    run.pressPending = plan.pressAt >= 0.f;
    run.activeFrom = firstActive;
    // The goal counts by the closest the plan comes to it, a little less the later: a plan that
    // runs past it is as good as one that stops on it (the next frame's plan stops).
    const float goalAngle = goal >= 0 ? seen[goal].angle + goalShift : 0.f;
    run.closest = std::fabs(goalAngle);
    return run;
}

void PlaytestBot::playPlan(PlanRun& run, float ground, const Plan& plan, const Costs& costs, int goal, int untilStep,
                           bool stopAfterLanding) const
{
    if (run.ended)
        return;
    // The run's state in locals while it plays, written back when it stops.
    float angle = run.angle, radius = run.radius;
    float speed = run.speed, radialSpeed = run.radialSpeed;
    uint32_t state = run.state;
    uint32_t combo = run.combo;
    uint32_t health = run.health;
    float blinkUntil = run.blinkUntil;
    float graceUntil = run.graceUntil;
    bool canDouble = run.canDouble;
    bool pressPending = run.pressPending;
    bool doublePending = run.doublePending;  // the planned press at the top of the first jump
    bool hopNext = run.hopNext;              // landed: press again
    float score = run.score;
    float closest = run.closest;
    float t = run.t;
    std::vector<float>& activeFrom = run.activeFrom;
    const auto doubleSpeed = [&] { return combo >= STRONG_COMBO ? DOUBLE_JUMP_SPEED_COMBO : DOUBLE_JUMP_SPEED; };

    const size_t n = nearby.size();
    const Seen* goalSeen = goal >= 0 ? &seen[goal] : nullptr;
    const float goalAngle = goalSeen ? goalSeen->angle + goalShift : 0.f;
    const std::vector<uint32_t>& candidates = blockCandidates[plan.horizontal + 1];
    const auto& ends = blockCandidatesEnd[plan.horizontal + 1];
    int k = run.step;
    for (; k < untilStep; ++k) {
        // Presses, at the start of a step.
        if (pressPending && t + 1e-4f >= plan.pressAt) {
            if (state == Player::Grounded) {
                radialSpeed = JUMP_SPEED;
                radius += radialSpeed * PRESS_FRAME_LIFT;
                state = Player::Rising;
                pressPending = false;
                doublePending = plan.doubleJump;
            } else if (state == Player::Falling && canDouble) {
                radialSpeed = doubleSpeed();
                radius += radialSpeed * PRESS_FRAME_LIFT;
                state = Player::Rising;
                canDouble = false;
                pressPending = false;
            }
        } else if (hopNext && state == Player::Grounded) {
            radialSpeed = JUMP_SPEED;
            radius += radialSpeed * PRESS_FRAME_LIFT;
            state = Player::Rising;
            hopNext = false;
        }

        const float dt = k < FINE_STEPS ? STEP : COARSE_STEP;
        t += dt;
        const float top = combo > FAST_COMBO ? TOP_FASTEST : combo == FAST_COMBO ? TOP_FAST : TOP_SLOW;
        const float factor = combo > FAST_COMBO ? ACCEL_FASTEST : combo == FAST_COMBO ? ACCEL_FAST : ACCEL_SLOW;
        if (plan.horizontal != 0) {
            const bool reversing = speed * plan.horizontal < 0.f;
            speed += plan.horizontal * (reversing ? ACCEL_REVERSING : ACCEL_FORWARD) * dt * factor;
            speed = std::clamp(speed, -top, top);
        } else {
            speed -= (speed > 0.f ? FRICTION : -FRICTION) * dt;
            if (std::fabs(speed) < STOP_SPEED)
                speed = 0.f;
        }
        // Heights by the exact arc (a step of the plan is two to four of the game's frames).
        const float before = radius;
        if (state == Player::Rising) {
            radius += radialSpeed * dt - 0.5f * RISE_GRAVITY * dt * dt;
            radialSpeed -= RISE_GRAVITY * dt;
            if (radialSpeed < 0.f && doublePending && canDouble) {
                doublePending = false;
                canDouble = false;
                radialSpeed = doubleSpeed();
                radius += radialSpeed * PRESS_FRAME_LIFT;
            } else if (radialSpeed < 0.f) {
                state = Player::Falling;
            }
        } else if (state == Player::Falling) {
            radius += radialSpeed * dt - 0.5f * FALL_GRAVITY * dt * dt;
            radialSpeed -= FALL_GRAVITY * dt;
        }
        angle += speed * dt;
        if (goalSeen)
            closest = std::min(closest, std::fabs(wrapNear(goalAngle + goalSeen->angleVel * t - angle)) + GOAL_TIME * t);
        if (state != Player::Grounded && radius <= ground && radialSpeed < 0.f) {
            radius = ground;
            radialSpeed = 0.f;
            state = Player::Grounded;
            canDouble = true;
            doublePending = false;
            hopNext = plan.hop;
            score -= LANDING_COST_PER_COMBO * static_cast<float>(combo);
            combo = 0;
            if (run.landedAt < 0)
                run.landedAt = k;
        }

        const float weight = 1.f - LATE_DISCOUNT * t / HORIZON;
        const float* angles = stepAngle.data() + k * n;
        const float* centres = stepCentre.data() + k * n;
        const int block = BLOCK_OF_STEP[k];
        for (uint32_t c = block > 0 ? ends[static_cast<size_t>(block - 1)] : 0; c < ends[static_cast<size_t>(block)]; ++c) {
            const uint32_t j = candidates[c];
            const float centre = centres[j];
            if (t < activeFrom[j] || std::fabs(radius - centre) > reachRadius[j])
                continue;
            float gap = std::fabs(angles[j] - angle);
            if (gap > 180.f)
                gap = 360.f - gap;
            if (gap > reachAngle[j])
                continue;
            const Seen& o = seen[nearby[j]];
            const bool hazard = o.role == Hazard;
            // As in the game, coming down through its centre within a step still lands on it.
            if (!hazard && (radius > centre || before > centre) && radialSpeed <= 0.f) {
                radius = std::max(radius, centre);
                activeFrom[j] = INFINITY;
                if (cloudOf[j] >= 0)
                    activeFrom[cloudOf[j]] = t + o.burst;
                score += o.value * weight;
                ++combo;
                radialSpeed = BOUNCE + (combo >= STRONG_COMBO ? BOUNCE_BONUS : 0.f);
                state = Player::Rising;
                canDouble = true;
                doublePending = false;
                graceUntil = t + STOMP_GRACE;
                continue;
            }
            if (o.role == Kit || o.role == Harmless || blinkUntil > t || graceUntil > t)
                continue;
            // A hit: its cost, then the blink after it, in which the plan may still run on to a stomp.
            activeFrom[j] = INFINITY;
            if (combo > SHIELD_COMBO) {
                score -= costs.shielded * weight;
            } else if (health <= 1) {
                run.ended = true;
                run.score = score - DEATH_COST;
                run.step = k + 1;
                return;
            } else {
                score -= (health >= FULL_HEALTH ? costs.healthy : costs.hurt) * weight;
                --health;
            }
            blinkUntil = t + (combo >= QUICK_BLINK_COMBO ? BLINK_AFTER_HIT_COMBO : BLINK_AFTER_HIT);
            score -= LANDING_COST_PER_COMBO * static_cast<float>(combo) * weight;  // the hit ends the combo too
            combo = 0;
            if (state == Player::Grounded) {
                state = Player::Rising;
                radialSpeed = JUMP_SPEED;
            } else {
                radialSpeed += KNOCK_AIRBORNE;
            }
            speed *= KNOCK_SPIN;
        }
        if (stopAfterLanding && run.landedAt == k) {
            ++k;
            break;
        }
    }
    run.step = k;
    run.t = t;
    run.angle = angle;
    run.radius = radius;
    run.speed = speed;
    run.radialSpeed = radialSpeed;
    run.state = state;
    run.combo = combo;
    run.health = health;
    run.blinkUntil = blinkUntil;
    run.graceUntil = graceUntil;
    run.canDouble = canDouble;
    run.pressPending = pressPending;
    run.doublePending = doublePending;
    run.hopNext = hopNext;
    run.score = score;
    run.closest = closest;
}

float PlaytestBot::planScore(const PlanRun& run)
{
    return run.ended ? run.score : run.score - GOAL_WEIGHT * run.closest;
}

void PlaytestBot::scorePlans(float ground, const Player& player, const Plan* plans, size_t count, int horizontal,
                             const Costs& costs, int goal, float* scores) const
{
    // The plans without a press now play alike for a while: with or without hops until the
    // first landing, and with a later press until it comes. Those stretches are played once, and
    // each plan goes on from where it parts from the one it follows; every step is the same
    // arithmetic as playing it alone, so the scores are the very same numbers.
    static_assert(PLAN_RUNS == 2 + std::size(PRESS_DELAYS) + 1, "a run to follow, one per parting and a scratch");
    Plan hopping{horizontal, -1.f, false, true};
    std::array<int, std::size(PRESS_DELAYS)> pressStep{};
    for (size_t d = 0; d < std::size(PRESS_DELAYS); ++d) {
        pressStep[d] = STEPS;
        float t = 0.f;
        for (int k = 0; k < STEPS && pressStep[d] == STEPS; ++k) {
            if (t + 1e-4f >= PRESS_DELAYS[d])
                pressStep[d] = k;
            t += k < FINE_STEPS ? STEP : COARSE_STEP;
        }
    }
    PlanRun& hops = planRuns[0];
    hops = beginPlan(player, hopping, goal);
    bool landed = false;
    std::array<bool, std::size(PRESS_DELAYS)> reached{};
    while (!hops.ended && hops.step < STEPS) {
        int until = STEPS;
        for (size_t d = 0; d < std::size(PRESS_DELAYS); ++d)
            if (!reached[d] && hops.step < pressStep[d])
                until = std::min(until, pressStep[d]);
        playPlan(hops, ground, hopping, costs, goal, until, !landed);
        if (!landed && hops.landedAt >= 0) {
            landed = true;
            planRuns[1] = hops;  // just after the first landing
        }
        for (size_t d = 0; d < std::size(PRESS_DELAYS); ++d)
            if (!reached[d] && hops.step == pressStep[d] && !hops.ended) {
                reached[d] = true;
                planRuns[2 + d] = hops;  // at the start of the step of the press
            }
    }
    for (size_t p = 0; p < count; ++p) {
        Plan plan = plans[p];
        plan.horizontal = horizontal;
        if (plan.pressAt < 0.f && plan.hop) {
            scores[p] = planScore(hops);
            continue;
        }
        if (plan.pressAt < 0.f) {
            // No hops: as the hopping plan until its first landing.
            if (!landed) {
                scores[p] = planScore(hops);
                continue;
            }
            PlanRun& run = planRuns[PLAN_RUNS - 1];
            run = planRuns[1];
            run.hopNext = false;
            playPlan(run, ground, plan, costs, goal, STEPS, false);
            scores[p] = planScore(run);
            continue;
        }
        const auto delay = std::find(std::begin(PRESS_DELAYS), std::end(PRESS_DELAYS), plan.pressAt);
        if (plan.hop && delay != std::end(PRESS_DELAYS)) {
            // A later press: as the hopping plan until the step of the press.
            const size_t d = static_cast<size_t>(delay - std::begin(PRESS_DELAYS));
            if (!reached[d]) {
                scores[p] = planScore(hops);  // it ended before, as this one would
                continue;
            }
            PlanRun& run = planRuns[PLAN_RUNS - 1];
            run = planRuns[2 + d];
            run.pressPending = true;
            playPlan(run, ground, plan, costs, goal, STEPS, false);
            scores[p] = planScore(run);
            continue;
        }
        PlanRun& run = planRuns[PLAN_RUNS - 1];
        run = beginPlan(player, plan, goal);
        playPlan(run, ground, plan, costs, goal, STEPS, false);
        scores[p] = planScore(run);
    }
}

BotIntent PlaytestBot::decidePlay(const GameStuff& game, float dt)
{
    BotIntent intent;
    const Player* player = game.findPlayer();
    if (!player || player->health == 0)
        return intent;
    const uint32_t state = player->moveState;
    if (state != Player::Grounded && state != Player::Rising && state != Player::Falling)
        return intent;  // arriving, drilling or posing: hands off
    if (skill != BotSkill::Novice && player->drillCharge >= DRILL_CHARGE) {  // a newcomer has not found the drill
        intent.drill = true;
        return intent;
    }

    look(game, *player, dt);
    keepNear(*player);
    updatePatience(game, dt);
    const int goal = goalIndex(*player);
    // A plant floating above a single jump's reach is only stomped coming in fast from the side
    // with a double jump: from a slow start near it, the bot first backs off for a run-up.
    goalShift = 0.f;
    if (goal >= 0) {
        const Seen& g = seen[goal];
        const float side = g.angle > 0.f ? -1.f : g.angle < 0.f ? 1.f : (player->angularVel >= 0.f ? -1.f : 1.f);
        if (g.role == Target && g.centre - game.planetRadius() > SINGLE_JUMP_TOP && std::fabs(g.angle) < RUN_UP &&
            std::fabs(player->angularVel) < RUN_UP_SPEED)
            goalShift = side * RUN_UP;
    }
    const float impatience = std::clamp((stalled - PATIENCE) / PATIENCE_SPAN, 0.f, 1.f);
    Costs costs;
    costs.healthy = HIT_COST_HEALTHY * (1.f - impatience * (1.f - HEALTHY_FLOOR));
    costs.hurt = HIT_COST * (1.f - impatience * (1.f - HURT_FLOOR));
    costs.shielded = SHIELDED_HIT_COST;

    // A press only counts when the key was up in the last frame.
    const bool keyWasUp = !player->jumpHeld;
    const bool canPress = keyWasUp && player->sinceBounce > JUMP_COOLDOWN &&
                          (state == Player::Grounded || (state == Player::Falling && player->canDoubleJump));
    // No press; presses on landing only; a press now or a little later, each also with a second
    // press at the top (a high plume is reached from the side, not from under it). Every pressing
    // plan presses again on landing: over a stream of shots the hops go on.
    Plan plans[8];
    size_t count = 0;
    plans[count++] = Plan{0, -1.f, false, false};
    plans[count++] = Plan{0, -1.f, false, true};
    if (canPress) {
        plans[count++] = Plan{0, 0.f, false, true};
        if (state == Player::Grounded)
            plans[count++] = Plan{0, 0.f, true, true};
    }
    for (float delay : PRESS_DELAYS)
        for (bool twice : {false, true})
            plans[count++] = Plan{0, delay, twice, true};

    const float ground = game.planetRadius();
    float best = -INFINITY;
    float scores[std::size(plans)];
    for (int horizontal : {0, 1, -1}) {
        scorePlans(ground, *player, plans, count, horizontal, costs, goal, scores);
        for (size_t p = 0; p < count; ++p) {
            const Plan& plan = plans[p];
            float score = scores[p];
            if (horizontal != 0 && horizontal == lastHorizontal)
                score += KEEP_DIRECTION_BONUS;
            if (score > best) {
                best = score;
                intent.horizontal = horizontal;
                intent.jump = plan.pressAt == 0.f;
            }
        }
    }
    lastHorizontal = intent.horizontal;
    // Keep holding through a rise for the full height.
    if (state == Player::Rising && player->jumpHeld)
        intent.jump = true;
    return intent;
}
