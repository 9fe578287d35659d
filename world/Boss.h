#pragma once
// The boss: an armoured nut that opens every few seconds and takes four hits while open, its
// entourage (thorny brambles, a root, spear-headed vines that charge and leave stems behind),
// then two tentacle heads that hop round the planet dragging a chain of segments, and the leaf
// platforms ("dollies") that rise while the tentacles live. Every part is an ordinary world
// object; parts only ask for parts through the session's spawn queue.
#include "world/Thing.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace boss {
// Whether a living (not removed) object of one of these kinds is in the session's list.
bool present(const Session& game, Kind mask);
} // namespace boss

// The boss's heart. Closed it shrugs stomps off; every 2 s it opens, and a stomp on the open nut
// costs it one of its four hits and closes it again. It asks for its entourage on its first frame
// and for a cactus every 5 s (and whenever it opens) while fewer than six stand in a row.
class BossNut : public Thing {
public:
    enum State : uint32_t { Closed = 0, Open = 3 };
    static constexpr uint32_t HITS = 4;
    static constexpr float OPEN_AFTER = 2.f;          // seconds closed before it opens
    static constexpr float CACTUS_INTERVAL = 5.f;
    static constexpr uint32_t CACTUS_LIMIT = 5;       // no cactus while more than this stand in a row
    static constexpr float CACTUS_SPREAD = 30.f;      // degrees either side of the nut
    static constexpr uint32_t CLOSED_COMBO_CAP = 10;  // a stomp on the closed nut caps the combo here
    static constexpr float OPEN_HIT_SIZE = 23.5f;
    static constexpr float BRAMBLE_STEP = 17.f;       // degrees between brambles
    static constexpr int BRAMBLES_PER_SIDE = 3;
    static constexpr float VINE_OFFSET = 10.f;        // degrees from the nut to each vine head

    // Stands upright at polar angle `angle` (the request's angle), floating above the root.
    BossNut(Session* game, float angle);
    // First frame: the entourage. Then the opening clock and the cactus clock.
    void update(float dt) override;
    // Open: one hit (the fourth kills it: kill step, "Plant/NPC_Pop", a shake, gone at once).
    // Closed: the player's combo is capped at 10. Either way, if it lives on, "Plant/NPC_Invincible"
    // and it closes with its opening clock restarted.
    void pop() override;
    // Asks for a cactus within 30 degrees unless more than five cacti stand in a row in the list.
    void cactusStep();

    uint32_t state = Closed;
    float timer = 0.f;
    uint32_t health = HITS;
    bool spawned = false;
    float cactusTimer = 0.f;

private:
    void close();
    const Animation* idleAnim = nullptr;
    const Animation* openAnim = nullptr;
    const Animation* openIdleAnim = nullptr;
};

// A thorny snare beside the nut: it sprouts out of the ground (its hit shape rising with it),
// cannot be stomped, and withers with the nut.
class Bramble : public Thing {
public:
    static constexpr float SPROUT_TIME = 0.56f;  // the hit shape rises one frame height in this time

    // Stands at angle - 180.
    Bramble(Session* game, float angle);
    void update(float dt) override;
    // Stomps bounce off without harm to it.
    void pop() override {}

    bool sprouting = true;
};

// The nut's root under it: stompable for the combo but unharmed, hurts from the side, goes with
// the nut (at once when it comes after the nut has gone).
class BossRoot : public Thing {
public:
    // Stands at polar angle `angle`.
    BossRoot(Session* game, float angle);
    void update(float dt) override;
    void pop() override {}
};

// A spear-headed vine: it rises leaning to one side for 1.25 s, aims at the player for 0.5 s,
// charges for 0.4 s (only when the player is on its lean side), rests 1.65 s and then withers
// with every stem, handing over to a new head that leans the same way. It lays a stem for every
// pixel-and-degree it travels.
class BossVineHead : public Thing {
public:
    enum State : uint32_t { Rising = 0, Aiming = 1, Charging = 2, Resting = 3 };
    static constexpr float RISE_TIME = 1.25f;
    static constexpr float AIM_TIME = 0.5f;
    static constexpr float CHARGE_TIME = 0.4f;
    static constexpr float REST_TIME = 1.65f;
    static constexpr float RISE_SPEED = 10.f;
    static constexpr float CHARGE_ANGULAR = 1.75f;  // times the aimed angle difference, per second
    static constexpr float CHARGE_RADIAL = 1.1f;    // times the aimed height difference, per second
    static constexpr float STEM_SPACING = 1.f;

    // Stands at angle - 180, a frame height above the ground. `leanLeft`: it rises towards smaller
    // angles and charges only at a player on that side.
    BossVineHead(Session* game, float angle, bool leanLeft);
    // Withers at once without a nut or once the run is over.
    void update(float dt) override;
    // Its tilt towards where it rises or aims.
    float drawRotation() const override { return drawTilt; }

    uint32_t state = Rising;
    bool leanLeft = false;
    float timer = 0.f;
    float trail = 0.f;     // distance travelled not yet covered by stems
    float drawTilt = 0.f;
    float baseAngle = 0.f; // the request's angle, where its successor comes
    float dirX = 0.f;      // degrees along the rim
    float dirY = 0.f;      // pixels outward

private:
    // Requests stems along the path from (a0, r0) to the current place.
    void layStems(float a0, float r0);
    void rest();
};

// A blob of the vine head's stem: hurts from the side, goes with the nut or when the run is over.
// The session draws it into the silhouette layer.
class BossStem : public Thing {
public:
    // Stands at place.first - 180 (the request carries the polar angle + 180).
    BossStem(Session* game, PolarPair place);
    void update(float dt) override;
    void pop() override {}
};

// One link of a tentacle's chain, owned by its head. It hops three times (1 s each), hops small
// four times (0.5 s each), rises into a column under the head, holds 3.5 s and sinks. Once it has
// started hopping it always hurts.
class TentacleSegment : public Thing {
public:
    enum State : uint32_t { Hopping = 0, SmallHops = 1, Rising = 2, Sinking = 3 };
    static constexpr float HOP_TIME = 1.f;
    static constexpr uint32_t HOPS = 3;
    static constexpr float HOP_HEIGHT = 55.f;
    static constexpr float SMALL_HOP_TIME = 0.5f;
    static constexpr uint32_t SMALL_HOPS = 4;
    static constexpr float SMALL_HOP_HEIGHT = 27.5f;
    static constexpr float HOP_DRIFT = 30.f;      // degrees per second sideways while hopping
    static constexpr float RISE_HEIGHT = 80.f;    // above the ground, the head's hold height
    static constexpr float RISE_SPEED = 160.f;
    static constexpr float SINK_SPEED = 100.f;
    static constexpr float HOLD_TIME = 3.5f;
    static constexpr float LINK_DELAY = 0.165f;   // each link follows this much later
    static constexpr float LINK_OVERLAP = 0.8f;   // of a frame height, between links of the risen column

    // Stands at angle - 180 on the ground. `firstHead`: the chain hops towards smaller angles.
    TentacleSegment(Session* game, float angle, bool firstHead);
    // Waits while its timer is negative, then animates and takes its state's step.
    void update(float dt) override;
    // Stomps bounce off without harm to it.
    void pop() override {}
    // Drawn turned by its tilt.
    float drawRotation() const override { return drawTilt; }

    // The four steps of the cycle. Each advances `timer` and moves the part; each may pass to the
    // next state. hop and smallHop make the part stomp-proof for good.
    virtual void hop(float dt);
    virtual void smallHop(float dt);
    // Rises to its place in the column, then holds for 3.5 s before sinking.
    virtual void rise(float dt);
    // Sinks back to the ground and stays there.
    virtual void sink(float dt);

    float phase = 0.f;   // 0.165 per link from the head: its delay and its place in the column
    float timer = 0.f;
    uint32_t hops = 0;
    float drawTilt = 0.f;
    bool firstHead = false;
    uint32_t state = Hopping;

protected:
    // Places the part `height` above the centre and drifts it sideways.
    void hopTo(float height, float dt);
    // The state's step.
    void step(float dt);
};

// The head of a tentacle and owner of its chain of ten segments. It leads the hops, rises to
// stand 80 px up with its eye open (the only time it can be stomped), and on sinking back to the
// ground it drops its chain and grows a new one. Its segments live outside the session's list:
// children() hands them to the player's collision and to the drawing.
class TentacleHead : public TentacleSegment {
public:
    static constexpr size_t CHAIN_LENGTH = 10;
    static constexpr float REBUILD_AFTER = 2.5f;   // seconds of hold before it may regrow on the ground
    static constexpr float HALF_TURN_DRAWN = 180.f;

    // Stands at angle - 180; the first head in the world hops towards smaller angles.
    TentacleHead(Session* game, float angle);
    // Grows a chain when it has none, takes its own step, then steps every segment. The chain is
    // only ever replaced here, never during another object's update.
    void update(float dt) override;
    // While rising or risen: it and all its segments die, with no pop sound and no kill step.
    // Otherwise nothing happens (the player still bounces).
    void pop() override;
    // Its own death animation and every segment's.
    void updateDying(float dt) override;
    // Its tilt, turned round while its phase is below 2 (always, for a head).
    float drawRotation() const override;
    // Its segments that have not finished dying, nearest the head first.
    std::vector<Thing*> children() override;

    // Rises to 80 px, opens and becomes stompable; after 3.5 s it closes and starts to sink.
    void rise(float dt) override;
    // Sinks to the ground; once there, drops its chain, grows a new one and starts hopping again.
    void sink(float dt) override;

    std::vector<std::unique_ptr<TentacleSegment>> segments;

private:
    void buildChain();
    const Animation* idleAnim = nullptr;
    const Animation* openAnim = nullptr;
};

// A leaf platform rising out of the ground: harmless, bounced on for the combo (a stomp breaks
// it). In a normal run it withers once no tentacle head or nut is left; in a hard run it keeps
// rising until it is well clear of the planet.
class Dolly : public Thing {
public:
    static constexpr float RISE_SPEED = 27.f;
    static constexpr float HARD_LEVEL = 1.5f;   // from this level on dollies outlive the boss
    static constexpr float GONE_ABOVE = 100.f;  // gone once beyond 2R plus this

    // Stands at polar angle `angle`, half its height under the ground.
    Dolly(Session* game, float angle);
    void update(float dt) override;
    // A shake, "Plant/NPC_Pop" and its death (no kill step).
    void pop() override;
};

// An armoured shell that opens 2 s after it closed and closes 0.5 s after a hit on it. Nothing
// asks for one, but the dispatch can build it.
class BossNutShell : public Thing {
public:
    enum State : uint32_t { Closed = 0, Open = 1, Hit = 2 };
    static constexpr float OPEN_AFTER = 2.f;
    static constexpr float CLOSE_AFTER_HIT = 0.5f;

    // Stands at place.first - 180, half its height above place.second.
    BossNutShell(Session* game, PolarPair place);
    void update(float dt) override;
    // "Plant/NPC_Invincible"; a hit on the open shell shuts it out of collisions until it closes.
    void pop() override;

    uint32_t state = Closed;
    float timer = 0.f;

private:
    const Animation* idleAnim = nullptr;
    const Animation* openAnim = nullptr;
};
