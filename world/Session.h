#pragma once
// Session: what a world object or the wave rules may read of the game session they live in, and
// what they may ask of it. The session (GameStuff) decides what each request means for the
// statistics, the save record, the HUD, the camera and the controller; objects never touch those.
// A test can build a session and one object and watch what it asks for.
#include "world/Kinds.h"
#include "world/Randomness.h"
#include "world/SessionState.h"
#include "world/SpawnRequest.h"

#include <SFML/System/Vector2.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Animation;
struct Controls;
class Player;
class Thing;

class Session {
public:
    // ---- What objects read ----
    virtual float planetRadius() const = 0;
    // A hard run: the moon's pictures, the smaller planet, the looping waves.
    virtual bool hardRun() const = 0;
    // The player's assist: hits show but take no health.
    virtual bool invincible() const = 0;
    // The player turned flashes off: blinks fade gently instead of strobing.
    virtual bool softFlashes() const = 0;
    virtual SessionState runState() const = 0;
    // The picture set's record for `name` (the moon's first in a hard run); never null.
    virtual const Animation* findAnimation(const std::string& name) const = 0;
    // True for the stand-in record that a missing picture gets.
    virtual bool isFallback(const Animation* animation) const = 0;
    // Every object of the world, sorted by kind. It stays whole while objects update.
    virtual const std::vector<std::unique_ptr<Thing>>& worldObjects() const = 0;
    virtual Player* findPlayer() const = 0;
    virtual Thing* findFirstOfKinds(Kind mask) const = 0;
    // The wave mode's level (1 normal, 2 and up hard), the run's progress and its seed speed.
    virtual float modeLevel() const = 0;
    virtual double modeProgress() const = 0;
    virtual float modeSeedSpeed() const = 0;
    virtual const Controls& controls() const = 0;
    // The named random engines; whoever draws is handed one.
    virtual Randomness& randomness() = 0;

    // ---- What objects ask ----
    // A new object from the next frame on (the spawn queue is drained once per frame).
    virtual void spawn(const SpawnRequest& request) = 0;
    // Sound events: played once (only during play), or attached to an object so that they pan
    // and fade with it; `valueSource`, when given, drives the parameter while attached. Detached
    // sounds stop; the sounds of an object that is gone stay where it was.
    virtual void playSound(const std::string& event, const std::string& parameter = "", float value = 0.f) = 0;
    virtual void attachSound(const std::string& event, Thing* emitter, const std::string& parameter = "",
                             const float* valueSource = nullptr) = 0;
    virtual void detachSounds(const Thing* emitter) = 0;
    virtual void orphanSounds(const Thing* emitter) = 0;
    // A creature was popped: the player's reward and the run's kill count.
    virtual void onKill() = 0;
    // The bestiary's kill counter of a creature (0 acorn ... 6 cactus).
    virtual void creatureKilled(int creature) = 0;
    // The player's last hit point was taken by an object of this kind: the bestiary's deaths.
    virtual void playerKilledBy(Kind byKind) = 0;
    // The combo reached in this run, for its best combo.
    virtual void comboReached(uint32_t combo) = 0;
    virtual void unlockAchievement(const char* id) = 0;
    virtual void kitCaught() = 0;
    virtual void kitMissed() = 0;
    // A jolt of the camera; a short rumble of the controller when it can.
    virtual void shake() = 0;
    virtual void rumble() = 0;
    // The arriving player touched down: the camera leaves its park and follows, with a jolt.
    virtual void playerLanded() = 0;
    // The drill: the shield takes the drill's look; the camera dives through the planet to the
    // far side (`onFarSide` when it arrives); the player comes out and the shield breaks.
    virtual void drillStarted() = 0;
    virtual void drillDiving(sf::Vector2f offset, float angle, std::function<void()> onFarSide) = 0;
    virtual void drillEmerged() = 0;
    // The waves are done and the boss comes: the progress bar's tip fills.
    virtual void bossComing() = 0;
    // The boss was beaten (a hard run loops on), the story was won (the run ends in triumph).
    virtual void bossBeaten() = 0;
    virtual void storyWon() = 0;
    // A wave of the hard difficulty was reached: the hard mode opens, once.
    virtual void hardWaveReached() = 0;

protected:
    ~Session() = default;
};
