#include "app/PlaytestBot.h"

#include "app/ProcessState.h"
#include "menus/TitleMenu.h"
#include "session/GameStuff.h"
#include "session/HudLayout.h"
#include "world/Boss.h"
#include "world/Player.h"

#include <algorithm>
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

// A plan can only meet objects this far round the rim either way (the fastest run for its
// length, with room for the objects' own motion); the goal is chosen from the whole planet.
constexpr float PLAN_REACH = 140.f;
// Look-ahead of a plan and its step.
constexpr float HORIZON = 0.7f;
constexpr float STEP = 1.f / 30.f;
constexpr int STEPS = static_cast<int>(HORIZON / STEP + 0.5f);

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
constexpr float JUMP_COOLDOWN = 0.1f;
constexpr uint32_t SHIELD_COMBO = 5;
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
constexpr float HIT_COST = 1000.f;
// At full health a hit is worth risking to get at plants that guard themselves (scrubs in a row).
constexpr float HIT_COST_HEALTHY = 300.f;
constexpr float SHIELDED_HIT_COST = 150.f;  // the combo absorbs it but ends
constexpr float LANDING_COST_PER_COMBO = 6.f;
constexpr float GOAL_WEIGHT = 1.f;  // per degree left to the goal at the end of a plan
constexpr float LATE_DISCOUNT = 0.5f;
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
} // namespace

PlaytestBot::PlaytestBot(bool hard) : wantHard(hard) {}

InputDevices PlaytestBot::devices()
{
    InputDevices d;
    d.keyHeld = [this](sf::Keyboard::Key key) { return keyHeld(key); };
    d.joystickConnected = [](unsigned) { return false; };
    d.buttonHeld = [](unsigned, unsigned) { return false; };
    d.axisPosition = [](unsigned, sf::Joystick::Axis) { return 0.f; };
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
    if (game.state == SessionState::RunOver) {
        actGameOver(game);
        return;
    }
    if (game.state != SessionState::Playing) {
        releaseAll(game);
        return;
    }
    const BotIntent intent = decidePlay(game, dt);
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
    const auto consider = [&](const Thing* o) {
        if (o == &player || o->removed || o->dying || !o->collidable || o->kind < kind::FirstCollidable)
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
        auto found = tracks.find(o);
        if (found != tracks.end() && found->second.frame + 1 == frameCount && dt > 0.f) {
            s.angleVel = wrap180(absolute - found->second.angle) / dt;
            s.radialVel = (s.centre - found->second.centre) / dt;
        }
        tracks[o] = Track{absolute, s.centre, frameCount};
        seen.push_back(s);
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

float PlaytestBot::goalAngle(const Player& player) const
{
    // Hurt: the nearest kit. Otherwise the nearest plant, or else the boss's bodies (to wait by
    // the closed nut). NaN when there is nothing to go for.
    static constexpr Role ORDER[] = {Kit, Target, Obstacle};
    float best = NAN;
    const bool hurt = player.health < FULL_HEALTH;
    for (size_t pass = hurt ? 0 : 1; pass < std::size(ORDER) && std::isnan(best); ++pass) {
        const Role wanted = ORDER[pass];
        for (const Seen& s : seen) {
            const float ahead = s.angle + s.angleVel * HORIZON;
            if (s.role == wanted && (std::isnan(best) || std::fabs(ahead) < std::fabs(best)))
                best = ahead;
        }
    }
    return best;
}

float PlaytestBot::scorePlan(const GameStuff& game, const Player& player, int horizontal, int presses,
                             float goal) const
{
    const float ground = game.planetRadius();
    const float size = player.hitSize;
    float angle = 0.f, radius = player.radius;
    float speed = player.angularVel, radialSpeed = player.radialVel;
    uint32_t state = player.moveState;
    uint32_t combo = player.combo;
    const float blinkUntil = player.blinkTime;
    float graceUntil = player.stompGrace;
    // A second press comes at the top of the first jump: the double jump reaches high plants.
    bool doubleLeft = presses > 1;
    if (presses > 0) {
        if (state == Player::Grounded) {
            radialSpeed = JUMP_SPEED;
        } else {
            radialSpeed = combo >= STRONG_COMBO ? DOUBLE_JUMP_SPEED_COMBO : DOUBLE_JUMP_SPEED;
        }
        state = Player::Rising;
    }

    float score = 0.f;
    std::vector<char> used(seen.size(), 0);
    for (int k = 1; k <= STEPS; ++k) {
        const float t = k * STEP;
        const float top = combo > FAST_COMBO ? TOP_FASTEST : combo == FAST_COMBO ? TOP_FAST : TOP_SLOW;
        const float factor = combo > FAST_COMBO ? ACCEL_FASTEST : combo == FAST_COMBO ? ACCEL_FAST : ACCEL_SLOW;
        if (horizontal != 0) {
            const bool reversing = speed * horizontal < 0.f;
            speed += horizontal * (reversing ? ACCEL_REVERSING : ACCEL_FORWARD) * STEP * factor;
            speed = std::clamp(speed, -top, top);
        } else {
            speed -= (speed > 0.f ? FRICTION : -FRICTION) * STEP;
            if (std::fabs(speed) < STOP_SPEED)
                speed = 0.f;
        }
        if (state == Player::Rising) {
            radialSpeed -= RISE_GRAVITY * STEP;
            if (radialSpeed < 0.f && doubleLeft) {
                doubleLeft = false;
                radialSpeed = combo >= STRONG_COMBO ? DOUBLE_JUMP_SPEED_COMBO : DOUBLE_JUMP_SPEED;
            } else if (radialSpeed < 0.f) {
                state = Player::Falling;
            }
        } else if (state == Player::Falling) {
            radialSpeed -= FALL_GRAVITY * STEP;
        }
        angle += speed * STEP;
        radius += radialSpeed * STEP;
        if (state != Player::Grounded && radius <= ground && radialSpeed < 0.f) {
            radius = ground;
            radialSpeed = 0.f;
            state = Player::Grounded;
            score -= LANDING_COST_PER_COMBO * static_cast<float>(combo);
            combo = 0;
        }

        const float weight = 1.f - LATE_DISCOUNT * static_cast<float>(k) / STEPS;
        for (size_t i = 0; i < seen.size(); ++i) {
            if (used[i])
                continue;
            const Seen& o = seen[i];
            if (std::fabs(o.angle) > PLAN_REACH)
                continue;
            const float reach = size + o.size;
            const bool hazard = o.role == Hazard;
            const float gap = std::fabs(wrap180(o.angle + o.angleVel * t - angle));
            const float centre = o.centre + o.radialVel * t;
            // Shots get a slightly wider berth than the touch test: their paths are guesses.
            if (gap > TOUCH_ANGLE_FACTOR * reach + (hazard ? HAZARD_ANGLE_MARGIN : 0.f) ||
                std::fabs(radius - centre) > reach + (hazard ? HAZARD_RADIUS_MARGIN : 0.f))
                continue;
            if (!hazard && radius > centre && radialSpeed <= 0.f) {
                used[i] = 1;
                score += o.value * weight;
                ++combo;
                radialSpeed = BOUNCE + (combo >= STRONG_COMBO ? BOUNCE_BONUS : 0.f);
                state = Player::Rising;
                    graceUntil = t + STOMP_GRACE;
                continue;
            }
            if (o.role == Kit || o.role == Harmless || blinkUntil > t || graceUntil > t)
                continue;
            const float cost = combo > SHIELD_COMBO ? SHIELDED_HIT_COST
                               : player.health >= FULL_HEALTH ? HIT_COST_HEALTHY
                                                              : HIT_COST;
            score -= cost * weight;
            return score;
        }
    }
    if (!std::isnan(goal))
        score -= GOAL_WEIGHT * std::fabs(wrap180(goal - angle));
    return score;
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
    if (player->drillCharge >= DRILL_CHARGE) {
        intent.drill = true;
        return intent;
    }

    look(game, *player, dt);
    const float goal = goalAngle(*player);

    // A press only counts when the key was up in the last frame.
    const bool keyWasUp = !player->jumpHeld;
    const bool canPress = keyWasUp && player->sinceBounce > JUMP_COOLDOWN &&
                          (state == Player::Grounded || (state == Player::Falling && player->canDoubleJump));
    // Presses planned now: none, one, or (from the ground) one now and one at the top.
    const int mostPresses = !canPress ? 0 : state == Player::Grounded ? 2 : 1;
    float best = -INFINITY;
    for (int presses = 0; presses <= mostPresses; ++presses)
        for (int horizontal : {0, 1, -1}) {
            const float score = scorePlan(game, *player, horizontal, presses, goal);
            if (score > best) {
                best = score;
                intent.horizontal = horizontal;
                intent.jump = presses > 0;
            }
        }
    // Keep holding through a rise for the full height.
    if (state == Player::Rising && player->jumpHeld)
        intent.jump = true;
    return intent;
}
