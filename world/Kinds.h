#pragma once
// The 64-bit kind bits: one per world object class. They are the common currency of spawn
// requests, the wave file's creature names, the collision rules, the music and the save counters.
#include <cstdint>

using Kind = uint64_t;

namespace kind {
constexpr Kind Moon = 0x0;
constexpr Kind CloudBig = 0x1;
constexpr Kind CloudSmall = 0x2;
constexpr Kind Trail = 0x4;
constexpr Kind JumpDust = 0x8;          // request only: builds an FxJump
constexpr Kind DoubleJumpDust = 0x10;   // request only: builds an FxJump
constexpr Kind Dust = 0x20;             // FxJump and FxTurn objects; also the turn-dust request
constexpr Kind WalkDust = 0x40;
constexpr Kind DirtTrail = 0x80;
constexpr Kind TurnDustAlt = 0x100;     // request only: builds an FxTurn
constexpr Kind KillPoof = 0x200;
constexpr Kind PipTrail = 0x400;        // request only: builds an FXDeath of kind KillPoof
constexpr Kind Smash = 0x800;
constexpr Kind ImpactDustBig = 0x1000;
constexpr Kind PolyleTrail = 0x2000;    // request only: builds an FXDeath of kind KillPoof
constexpr Kind Glass = 0x4000;
constexpr Kind PlumeDeath = 0x8000;
constexpr Kind Seed = 0x10000;
constexpr Kind Dolly = 0x20000;
constexpr Kind Acorn = 0x40000;
constexpr Kind Temper = 0x80000;
constexpr Kind Scrub = 0x100000;
constexpr Kind Bulb = 0x200000;
constexpr Kind Cactus = 0x400000;
constexpr Kind Plume = 0x800000;
constexpr Kind Polyle = 0x1000000;
constexpr Kind Projectile = 0x2000000;
constexpr Kind ProjectileH = 0x4000000;
constexpr Kind ProjectileTemper = 0x8000000;
constexpr Kind Missile = 0x10000000;
constexpr Kind TentacleSegment = 0x40000000;
constexpr Kind BossRoot = 0x80000000;
constexpr Kind BossPart = 0x100000000;  // counted as the boss in the death counters; no class uses it
constexpr Kind TentacleHead = 0x200000000;
constexpr Kind Bramble = 0x400000000;
constexpr Kind BossNut = 0x800000000;
constexpr Kind BossStem = 0x1000000000;
constexpr Kind BossVineHead = 0x2000000000;
constexpr Kind BossNutShell = 0x20000000000;
constexpr Kind ImpactClink = 0x100000000000000;  // request only: builds an FXDeath of kind KillPoof
constexpr Kind HealthKit = 0x200000000000000;
constexpr Kind Fume = 0x400000000000000;
constexpr Kind Hidden = 0x800000000000000;       // never drawn
constexpr Kind Player = 0x1000000000000000;
constexpr Kind HurtBurst = 0x2000000000000000;
constexpr Kind ComboBanner = 0x4000000000000000;

// Objects of this kind or above take part in the player's collision pass.
constexpr Kind FirstCollidable = Seed;
// What the player can stomp, be hurt by or blast with the drill: seeds, creatures, projectiles,
// boss parts, kits and fumes. The kinds above the player's are effects of its own actions (the
// hurt burst, the combo banner), never a kill.
constexpr bool meetsPlayer(Kind k) { return k >= FirstCollidable && k < Player; }
// Touching these never hurts the player.
constexpr Kind HarmlessMask = HealthKit | Dolly | Seed;
// What the wave rules count as plants.
constexpr Kind PlantMask = 0x241fc0000;
// The payload of a request that carries none.
constexpr Kind NoPayload = Seed;
} // namespace kind
