#pragma once
// Short-lived visual effects of the world and the sky objects (clouds and the moon).
// Most effects have kinds below the collidable range; the fume is a hazard inside it. The hurt
// burst and the combo banner come from the player's own actions: their kinds sit above the
// player's, where its collision and drill leave them alone.
#include "assets/Picture.h"
#include "world/Thing.h"

#include <SFML/Graphics/Texture.hpp>

class Player;

// A one-pass animation (dust puffs, trails, impacts, the hurt burst), removed when it ends.
class FXDeath : public Thing {
public:
    FXDeath(Session* game, const Animation* animation, PolarPair place, Kind effectKind);
};

// Jump and double-jump dust at the player's feet, mirrored with the player.
class FxJump : public Thing {
public:
    FxJump(Session* game, const Animation* animation, PolarPair place, const Player* player);
};

// Turn dust: a little lower than the feet, removed on its last frame.
class FxTurn : public Thing {
public:
    FxTurn(Session* game, const Animation* animation, PolarPair place, const Player* player);
    void update(float dt) override;
};

// Walking dust, like the turn dust.
class FxWalk : public FxTurn {
public:
    FxWalk(Session* game, const Animation* animation, PolarPair place, const Player* player);
};

// Shrapnel that lingers for a while.
class FXGlass : public Thing {
public:
    static constexpr float LIFE = 2.25f;
    FXGlass(Session* game, PolarPair place);
    void update(float dt) override;
    float age = 0.f;
};

// The drill's shock wave on the rim (also what an unknown request becomes).
class FXSmash : public Thing {
public:
    static constexpr float LIFE = 0.5f;
    FXSmash(Session* game, float angle, bool flag);
    void update(float dt) override;
    float drawRotation() const override { return 180.f; }
    float age = 0.f;
};

// An after-image of the player during a combo, flashing with the combo shader.
class FXTrail : public Thing {
public:
    static constexpr float LIFE_PER_COMBO = 0.0125f;
    FXTrail(Session* game, const Player* player, float runTime);
    void update(float dt) override;
    float combo = 0.f;
    float runTime = 0.f;
    float age = 0.f;
};

// The combo banner that rises beside the player every five stomps.
class FXCombo : public Thing {
public:
    explicit FXCombo(Session* game);
    void update(float dt) override;
    // The banner letter for a combo count: a at 5, b at 10 ... k at 55, then e to i in turn.
    static char letterFor(uint32_t combo);
    float rise = -2.5f;
};

// The plume's burst cloud, removed on its last frame.
class FxPlumeDeath : public Thing {
public:
    FxPlumeDeath(Session* game, const Animation* animation, PolarPair place);
    void update(float dt) override;
};

// A puff of the plume's poison: it drifts, spins, shrinks and hurts on touch.
class FxFume : public Thing {
public:
    static constexpr float BASE_LIFE = 6.f;
    // `game` is never null: the fume's scatter is drawn from its engines.
    FxFume(Session* game, const Animation* animation, PolarPair place);
    void update(float dt) override;
    float drawRotation() const override { return spin; }
    float age = 0.f;
    float drift = 0.f;
    float life = BASE_LIFE;
    float spin = 0.f;
};

// A cloud of the sky, drifting round the planet; its kind is its variant (1 big, 2 small).
class Cloud : public Thing {
public:
    Cloud(Session* game, float angle, float radius, const Picture& picture, Kind variant);
    void update(float dt) override;
};

// The moon creeps slowly the other way.
class Moon : public Cloud {
public:
    Moon(Session* game, float angle, float radius, const Picture& picture);
    void update(float dt) override;
};
