#pragma once
// PlaytestBot: an input source that plays the game through the same InputState a person uses.
// It answers the reader's key questions from its own set of held keys and marks keyboard
// activity whenever that set changes, exactly as real key events would. Each frame, before the
// session update, it looks at the screen and the world and decides which keys to hold: on the
// intro and the title it confirms Start (toggling the mode selector to hard when asked), in play
// it chases plants and stomps them, chains combos with double jumps, drills when charged, dodges
// shots and fumes and collects health kits, and on the game-over panel it waits for the panel,
// moves to the menu button and leaves.
//
// Play decisions come from a look-ahead of a little over a second: control plans (left, still,
// right; no press, a press now or a little later, with hops on every landing) are played forward
// on a simple model of the player's motion against the nearby objects moving in straight lines
// (with the shots scrubs are about to fire and the fumes a stomped plume will burst into), and
// the best-scoring plan is taken. A plan that takes a hit runs on through the blink after it,
// and the longer the bot goes without a kill the cheaper a hit gets, so a row of scrubs guarding
// each other is crossed rather than waited out. The plan is chosen again every frame.
//
// The novice plays with the same eyes and plans but a newcomer's hands (NoviceHands): its keys
// follow its decisions about a quarter of a second late, each jump press a few frames earlier or
// later than that, and it never drills.
#include "session/InputState.h"
#include "world/Kinds.h"

#include <SFML/Window/Keyboard.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

class GameStuff;
class Player;
class Thing;
class TitleMenu;
enum class Screen : int32_t;

// The controls the bot wants in one frame of play.
struct BotIntent {
    int horizontal = 0;  // +1 holds Left (the polar angle grows), -1 holds Right
    bool jump = false;
    bool drill = false;
    bool operator==(const BotIntent& o) const
    {
        return horizontal == o.horizontal && jump == o.jump && drill == o.drill;
    }
};

// How well the bot plays: the default bot reacts at once; the novice plays like a newcomer.
enum class BotSkill : uint8_t { Default, Novice };
const char* botSkillName(BotSkill skill);
// "default" or "novice"; nothing for any other name.
std::optional<BotSkill> botSkillNamed(const std::string& name);

// A newcomer's hands between the bot's decisions and the keys. The keys follow the decisions
// REACTION_FRAMES late (250 ms at 60 frames a second); each jump press comes up to JUMP_JITTER
// frames earlier or later than that, drawn from an engine seeded per run, and a decided press is
// held at least MIN_HOLD frames, until it can have shown in the jump.
class NoviceHands {
public:
    static constexpr int REACTION_FRAMES = 15;
    static constexpr int JUMP_JITTER = 5;
    static constexpr int MIN_HOLD = REACTION_FRAMES + JUMP_JITTER + 1;

    // Forgets the keys on their way and reseeds the timing.
    void reset(uint32_t seed);
    void forget();
    // The keys held in this frame, given this frame's decision; one call a frame.
    BotIntent keys(const BotIntent& decided);

private:
    // A jump press as frames of holding the key: [from, to), `to` open until the decision lets go.
    struct Press {
        uint64_t from = 0;
        uint64_t to = UINT64_MAX;
    };
    uint64_t frame = 0;
    std::deque<BotIntent> decisions;  // of the last REACTION_FRAMES frames
    std::deque<Press> presses;
    bool decidedJump = false;
    uint64_t holdUntil = 0;  // the frame until which a decided press is held
    int pressShift = 0;      // frames from the decision to the key, for the current press
    std::mt19937 timing;
};

class PlaytestBot {
public:
    static constexpr uint32_t DRILL_CHARGE = 25;  // the player's drill needs this many stomps

    // `hard`: on the title, switch the mode selector to hard before starting.
    explicit PlaytestBot(bool hard = false, BotSkill skill = BotSkill::Default);

    // A new run: forgets the keys still on their way and reseeds the novice's timing, so a run
    // plays the same for the same seed.
    void startRun(uint32_t seed);

    // The device answers to plug into the session's InputState (keyboard only, no controller).
    // The answers read this bot, which must outlive the input reader that holds them.
    InputDevices devices();

    // One frame's decision, made before that frame's update. `title` may be null when the
    // title screen is never shown (tests of play alone).
    void act(GameStuff& game, Screen screen, const TitleMenu* title, float dt);

    // The play decision on the world as it stands; dt is the frame time the world runs at.
    BotIntent decidePlay(const GameStuff& game, float dt);

    bool keyHeld(sf::Keyboard::Key key) const;
    // Releases every key (marks activity when one was held).
    void releaseAll(GameStuff& game);

    bool wantHard = false;
    BotSkill skill = BotSkill::Default;

private:
    // Target: stomp it; Harmless: a bounce, never a hurt; Obstacle: a bounce from above but a hurt
    // from the side (the closed boss nut, roots, stems); Hazard: hurts however it is touched.
    enum Role : uint8_t { Target, Harmless, Obstacle, Kit, Hazard };
    struct Seen {
        float angle = 0.f;      // polar angle relative to the player, in [-180, 180]
        float centre = 0.f;     // radius of the hit centre
        float size = 0.f;       // hitSize
        float angleVel = 0.f;   // estimated from the last frame
        float radialVel = 0.f;
        float from = 0.f;       // seconds until it is there (a shot about to leave its scrub)
        float until = 1e9f;     // seconds until it is gone (a rolling shot runs out)
        float burst = 0.f;      // seconds from a stomp on it to its burst into fumes (plumes)
        float spreadAngle = 0.f;   // added to the reaches: a cloud of fumes rather than one body
        float spreadRadius = 0.f;
        bool dormant = false;   // a cloud that is only there once the plume before it is stomped
        Role role = Target;
        float value = 0.f;  // of a stomp on it
    };
    struct Track {
        float angle = 0.f;
        float centre = 0.f;
        uint64_t frame = 0;
        uint64_t serial = 0;  // of the object seen there
    };
    // One control plan: a direction held throughout, and when to press jump.
    struct Plan {
        int horizontal = 0;
        float pressAt = -1.f;     // seconds from now of the first press; negative: none
        bool doubleJump = false;  // a second press at the top of the first jump
        bool hop = false;         // press again on every landing
    };
    // What a hit costs a plan, by the health it would leave.
    struct Costs {
        float healthy = 0.f;   // at full health
        float hurt = 0.f;      // with one hit to spare
        float shielded = 0.f;  // while the combo absorbs it
    };

    void setKeys(GameStuff& game, const std::vector<sf::Keyboard::Key>& keys);
    void tap(GameStuff& game, sf::Keyboard::Key key);
    void actTitle(GameStuff& game, const TitleMenu* title);
    void actGameOver(GameStuff& game);
    void look(const GameStuff& game, const Player& player, float dt);
    void keepNear(const Player& player);
    // A plan played forward step by step; it can stop at a step and go on later, or be copied
    // to go on as another plan that has played alike so far.
    struct PlanRun {
        int step = 0;  // steps played
        float t = 0.f;
        float angle = 0.f, radius = 0.f, speed = 0.f, radialSpeed = 0.f;
        uint32_t state = 0, combo = 0, health = 0;
        float blinkUntil = 0.f, graceUntil = 0.f;
        bool canDouble = false, pressPending = false, doublePending = false, hopNext = false;
        bool ended = false;  // a deadly hit: the score is final
        float score = 0.f;
        float closest = 0.f;  // to the goal
        int landedAt = -1;    // the step of the first landing
        std::vector<float> activeFrom;  // per nearby object: from when it can be met (never once used)
    };
    PlanRun beginPlan(const Player& player, const Plan& plan, int goal) const;
    // Plays steps up to `untilStep` (or to the end of the step of the first landing).
    void playPlan(PlanRun& run, float ground, const Plan& plan, const Costs& costs, int goal, int untilStep,
                  bool stopAfterLanding) const;
    static float planScore(const PlanRun& run);
    // The scores of `count` plans, all holding `horizontal`.
    void scorePlans(float ground, const Player& player, const Plan* plans, size_t count, int horizontal,
                    const Costs& costs, int goal, float* scores) const;
    int goalIndex(const Player& player) const;
    void updatePatience(const GameStuff& game, float dt);

    std::vector<sf::Keyboard::Key> held;
    uint64_t frameCount = 0;
    int tapCooldown = 0;
    std::vector<Seen> seen;
    // What a plan can meet, laid out for its steps: for object j at step k, its angle and the
    // radius of its hit centre at index k * nearby.size() + j (the radius far away while it is
    // not there), and its reaches.
    std::vector<uint32_t> nearby;  // indices into `seen`
    std::vector<float> stepAngle, stepCentre, reachAngle, reachRadius;
    // Per direction held (index horizontal + 1) and block of steps, the nearby objects a plan
    // could touch then (indices into `nearby`, in order): those of block b end at
    // blockCandidatesEnd[d][b] and start where block b - 1's end.
    static constexpr int DIRECTIONS = 3, BLOCKS = 6;
    std::vector<uint32_t> blockCandidates[DIRECTIONS];
    std::array<uint32_t, BLOCKS> blockCandidatesEnd[DIRECTIONS];
    std::vector<int32_t> cloudOf;       // per nearby object: the nearby index of its dormant cloud, or -1
    std::vector<float> firstActive;     // per nearby object: 0, or never for a dormant cloud
    // The hopping plan, where the plan without hops parts from it, where each later press parts
    // from it, and the plan being played.
    static constexpr size_t PLAN_RUNS = 5;
    mutable std::array<PlanRun, PLAN_RUNS> planRuns;
    std::unordered_map<const Thing*, Track> tracks;
    // Seconds of play since the last kill while there was a plant to go for.
    float stalled = 0.f;
    float goalShift = 0.f;  // degrees from the goal to the place the bot heads for
    uint32_t lastKills = 0;
    int lastHorizontal = 0;
    NoviceHands hands;  // used by the novice only
};
