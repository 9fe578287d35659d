// The spawn dispatch: which object each request kind builds, and from which of its fields.
#include "session/GameStuff.h"

#include "world/Boss.h"
#include "world/Creatures.h"
#include "world/Effects.h"
#include "world/Plants.h"
#include "world/Player.h"
#include "world/Projectiles.h"

#include <cstdlib>

namespace {
// Both heights are added to planetRadius(): a seed starts 125 above the ground and a health kit
// 120 above it.
constexpr float SEED_START_HEIGHT = 125.f;   // above the planet's radius
constexpr float HEALTH_KIT_HEIGHT = 120.f;
}

std::unique_ptr<Thing> GameStuff::buildFromRequest(const SpawnRequest& r)
{
    // Effects, projectiles and boss pieces take r.value as the radius. Clouds and seeds read their
    // height from elsewhere.
    const PolarPair pair{r.angle, r.value};
    const Player* player = findPlayer();
    // Index 1 selects the hard-mode sky pictures and index 0 the normal ones.
    const int set = hardMode ? 1 : 0;
    // Builds a one-shot FXDeath at the request's place with the named animation. The kind it is
    // tagged with is passed separately and is not always the request's kind: PipTrail, PolyleTrail
    // and ImpactClink are all tagged KillPoof.
    auto effect = [&](const char* name, Kind effectKind) -> std::unique_ptr<Thing> {
        return std::make_unique<FXDeath>(this, findAnimation(name), pair, effectKind);
    };

    switch (r.kind) {
    case kind::CloudBig:
        // An empty cloud list returns null, and drainSpawnQueue skips null results, so the request
        // is simply dropped.
        if (assets.sky[set].bigClouds.empty())
            return nullptr;
        // The cloud's angle is turned by 180 degrees. The engine's pick wraps onto the list with a
        // modulo, so pick 7 over 3 clouds takes index 1.
        return std::make_unique<Cloud>(this, r.angle + 180.f, r.value,
                                       assets.sky[set].bigClouds[static_cast<size_t>(bigCloudPick(engines.world)) %
                                                                 assets.sky[set].bigClouds.size()],
                                       kind::CloudBig);
    case kind::CloudSmall:
        if (assets.sky[set].smallClouds.empty())
            return nullptr;
        return std::make_unique<Cloud>(this, r.angle + 180.f, r.value,
                                       assets.sky[set].smallClouds[static_cast<size_t>(smallCloudPick(engines.world)) %
                                                                   assets.sky[set].smallClouds.size()],
                                       kind::CloudSmall);
    case kind::Trail:
        // The player is passed exactly as findPlayer returned it, which is null when no player is
        // in the list.
        return std::make_unique<FXTrail>(this, player, runTime);
    case kind::JumpDust:
        return std::make_unique<FxJump>(this, findAnimation("fx/jump_dust"), pair, player);
    case kind::DoubleJumpDust:
        return std::make_unique<FxJump>(this, findAnimation("fx/jump_double_dust"), pair, player);
    case kind::Dust:
    // This kind shares the turn-dust animation with Dust.
    case kind::TurnDustAlt:
        return std::make_unique<FxTurn>(this, findAnimation("fx/turn_dust"), pair, player);
    case kind::WalkDust:
        return std::make_unique<FxWalk>(this, findAnimation("fx/walk_dust"), pair, player);
    case kind::DirtTrail:
        return effect("fx/dirt_trail", kind::DirtTrail);
    case kind::KillPoof:
        return effect("fx/kill_dustpoof", kind::KillPoof);
    case kind::PipTrail:
        return effect("fx/pip_trail", kind::KillPoof);
    case kind::ImpactDustBig:
        return effect("fx/impact_dust_big", kind::ImpactDustBig);
    case kind::PolyleTrail:
        return effect("fx/polyle_trail", kind::KillPoof);
    case kind::Glass:
        return std::make_unique<FXGlass>(this, pair);
    case kind::PlumeDeath:
        return std::make_unique<FxPlumeDeath>(this, findAnimation("fx/plume_explode"), pair);
    // -- creature rows --
    case kind::Seed:
        // The seed's payload is passed on unchanged.
        return std::make_unique<Seed>(this, r.angle, planetRadius() + SEED_START_HEIGHT, r.payload);
    case kind::Acorn:
        return std::make_unique<Acorn>(this, r.angle, planetRadius());
    case kind::Temper:
        return std::make_unique<Temper>(this, r.angle);
    case kind::Scrub:
        return std::make_unique<Scrub>(this, r.angle);
    case kind::Bulb:
        return std::make_unique<Bulb>(this, r.angle);
    case kind::Cactus:
        return std::make_unique<Cactus>(this, r.angle);
    case kind::Plume:
        return std::make_unique<Plume>(this, r.angle);
    case kind::Polyle:
        return std::make_unique<Polyle>(this, r.angle);
    case kind::Projectile:
        return std::make_unique<Projectile>(this, pair);
    case kind::ProjectileH:
        return std::make_unique<ProjectileH>(this, pair);
    case kind::ProjectileTemper: {
        // The temper may have gone since it asked (killed, or the run restarted): only a
        // requester still in the list is read, and only when it is a temper.
        float angular = 0.f;
        // The requester pointer is only compared against the live list and is never dereferenced
        // unless it matches an entry. If it does not match, or the entry is not a Temper, the
        // projectile gets an angular speed of 0.
        if (r.requester)
            for (const auto& entry : objects)
                if (entry.get() == r.requester) {
                    if (const auto* temper = dynamic_cast<const Temper*>(entry.get()))
                        angular = temper->speed;
                    break;
                }
        return std::make_unique<ProjectileTemper>(this, pair, angular);
    }
    case kind::Missile:
        return std::make_unique<Missile>(this, r.angle);
    case kind::HealthKit:
        return std::make_unique<HealthKit>(this, PolarPair{r.angle, planetRadius() + HEALTH_KIT_HEIGHT});
    // -- boss rows --
    case kind::Dolly:
        return std::make_unique<Dolly>(this, r.angle);
    case kind::BossRoot:
        return std::make_unique<BossRoot>(this, r.angle);
    case kind::TentacleHead:
        return std::make_unique<TentacleHead>(this, r.angle);
    case kind::Bramble:
        return std::make_unique<Bramble>(this, r.angle);
    case kind::BossNut:
        return std::make_unique<BossNut>(this, r.angle);
    case kind::BossStem:
        return std::make_unique<BossStem>(this, pair);
    case kind::BossVineHead:
        // The flag is true when the payload is NoPayload, which is the opposite test from Smash
        // below.
        return std::make_unique<BossVineHead>(this, r.angle, r.payload == kind::NoPayload);
    case kind::BossNutShell:
        return std::make_unique<BossNutShell>(this, pair);
    case kind::ImpactClink:
        return effect("fx/impact_clink", kind::KillPoof);
    case kind::Fume: {
        // Two coin flips pick one of four puffs.
        const bool first = engines.coin.flip();
        const bool second = engines.coin.flip();
        // The first flip picks between the d/c pair and the b/a pair, and the second picks within
        // it. For example, true then false gives fume_c.
        const char* name = first ? (second ? "projectile/fume_d" : "projectile/fume_c")
                                 : (second ? "projectile/fume_b" : "projectile/fume_a");
        return std::make_unique<FxFume>(this, findAnimation(name), pair);
    }
    case kind::HurtBurst:
        return effect("fx/char_explode", kind::HurtBurst);
    case kind::ComboBanner:
        return std::make_unique<FXCombo>(this);
    // Smash and every kind not listed above fall through to FXSmash, so this switch never returns
    // null from here. The flag is true when a payload is present.
    case kind::Smash:
    default:
        return std::make_unique<FXSmash>(this, r.angle, r.payload != kind::NoPayload);
    }
}
