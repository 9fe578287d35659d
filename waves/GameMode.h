#pragma once
// Game modes: the rules of what happens in the world over time. GameMode rains random seeds
// on the title screen; WaveMode plays the wave file's waves, then the boss, and ends or loops
// the run. The session owns one mode and calls update() once per frame on the main thread.
#include "waves/Wave.h"
#include "world/Kinds.h"

#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

class Session;

class GameMode {
public:
    explicit GameMode(Session* game, uint32_t awardsXp = 0);
    GameMode(const GameMode&) = default;
    GameMode& operator=(const GameMode&) = delete;

    // Virtual slots, in this order.

    // The session hands over the run's level once the rules thread has ended
    // (1.0 normal, 2.0 hard). Base: ignored.
    virtual void setLevel(float& level);
    // The level plants scale themselves by. Base: 1.0.
    virtual float level() const;
    // Prepares a new run; `reload` reads the wave file first. Runs on the rules thread at a
    // run start, while the main thread leaves the mode alone. Base: progress back to 0.
    virtual void restart(bool reload);
    // Falling speed for seeds; every Seed reads it once when it is built. Base: 1.0.
    virtual float seedSpeed() const;
    // The rules step, once per frame on the main thread: appends spawn requests to the
    // session's queue and never builds objects itself. Base: ambient seeds and health kits.
    virtual void update(float dt);

    virtual ~GameMode();

    float seedTimer = 0.f;
    double progress = 0.0;  // 0 at a run start; 1 or more once every wave is done
    uint32_t awardsXp = 0;  // the session grants experience at the end of a run only when set
    std::mt19937 rng;
    std::uniform_int_distribution<int32_t> angleDist{0, 359};
    float kitTimer = 0.f;
    Session* game = nullptr;  // the session that owns the mode (not owned)

protected:
    // Appends a request to the session's spawn queue; angles are the target polar angle + 180.
    void request(Kind what, float angle, float value = 0.f, Kind payload = kind::NoPayload);
};

class WaveMode : public GameMode {
public:
    // The prototype every run copies: level 1, picks over [0, 2147483647], awards XP.
    explicit WaveMode(Session* game);
    static std::unique_ptr<WaveMode> makePrototype(Session* game);
    // Copies every field, the engine state and the wave list; never the reload thread,
    // which is joined first so the list is complete.
    WaveMode(const WaveMode& other);
    WaveMode& operator=(const WaveMode&) = delete;
    // Joins the reload thread.
    ~WaveMode() override;

    // Stores the run's level; level() returns it.
    void setLevel(float& level) override;
    float level() const override;
    // Progress and leftover back to 0, the wave file appended when `reload`, the first wave
    // chosen. Joins a running reload first, so the list it reads is complete.
    void restart(bool reload) override;
    // The current wave's seed speed (set by nextWave).
    float seedSpeed() const override;
    // Plants the waves, starts the boss once they are done and the world is clear, runs the
    // boss phases, then ends a normal run or loops a hard one a level higher.
    void update(float dt) override;

    // Appends the wave file's complete waves to waveList; messages go to standard error.
    virtual void loadWaves();
    // Chooses a wave for the current progress, blends and scales it, and loads it as current.
    // Selects none (currentWave -1) when the list is empty or no record covers the progress.
    virtual void nextWave();
    // No waves left, or progress has reached 1.
    virtual bool wavesFinished() const;

    // Waits for the boss phase's reload of the wave file, if one runs.
    void joinReload() const;

    // Progress grows by this for every wave played (summed in doubles, so it drifts a little).
    static constexpr double PROGRESS_PER_WAVE = 0.05;
    // The progress values at which a run chooses its waves: 0, then every sum of
    // PROGRESS_PER_WAVE up to the first at or above 1 (1.0000000000000002, the 21st value).
    static std::vector<double> progressSteps();
    // The wave's difficulty range holds this progress, compared as the choice of a wave does.
    static bool holdsProgress(const Wave& wave, double progress);

    // Phases of a run.
    enum Phase : uint32_t { Waves = 0, BossNut = 1, Tentacles = 2, FinalCheck = 3, Complete = 4 };

    float currentLevel = 1.f;  // 1 normal, 2 hard, +1 after each boss of a hard run
    std::uniform_int_distribution<int32_t> pickDist{0, 2147483647};
    uint32_t gauntletTotal = 0;
    bool gauntletMode = false;  // the current wave is timed
    uint32_t leftoverAllowed = 0;
    int32_t currentWave = 0;  // index into waveList; -1 for none
    std::vector<Wave> waveList;
    uint32_t phase = Waves;
    float dollyTimer = 0.f;
    float bossDelay = 0.f;  // time the world has been clear after the last wave
    float anchorAngle = 0.f;
    float currentSeedSpeed = 0.f;

private:
    void updateWaves(float dt);
    void plantSeed(Wave& wave, float dt);
    void startBoss();
    void updateBossNut(float dt);
    void updateTentacles(float dt);
    void finalCheck(float dt);
    void healthKitRule(float dt);
    void hardModeUnlockCheck();
    void endWave();
    bool hasCurrentWave() const;
    bool anyOfKind(Kind mask) const;
    float playerAngle() const;
    static const WaveMode& joinedSource(const WaveMode& other);

    // Refills waveList for the next loop of a hard run while the boss is fought.
    mutable std::thread reloadThread;
};
