#pragma once
// GameStuff: the game session. One per process, built by the entry point; it owns the world
// (every Thing), the spawn queue, the current game mode and its rules thread, the HUD and the
// game-over panel, the picture stores, the render textures, the sound handles, the save
// record, the statistics, the leaderboard screen, the input reader and the camera.
#include "session/Camera.h"
#include "session/InputState.h"
#include "assets/TextureStore.h"
#include "platform/OnlineService.h"
#include "platform/Options.h"
#include "platform/SaveData.h"
#include "session/GameOverPanel.h"
#include "session/Hud.h"
#include "session/SpriteBatch.h"
#include "session/Stage.h"
#include "world/Session.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class GameMode;
class WaveMode;
class GameStats;
class Player;
class SessionAudio;

// Everything the entry point hands the session when it builds it.
struct SessionSetup {
    OnlineService* online = nullptr;      // may be null (no online service at all)
    std::string saveFolder = "save";      // relative to the working directory
    std::string settingsFolder;           // settings.json's folder; empty: beside the save
    // False for a session without a window (the simulation, most tests): it reads its pictures
    // for their sizes only and makes no texture, shader or measured text, so it needs no display.
    bool drawing = true;
    // False for a session nobody hears (the simulation): no sound device; its sounds' time moves
    // only as far as the owner renders them (audio->system()->render), so they keep the game's time.
    bool heard = true;
    // The window the player asked for on the command line, in place of the saved one.
    std::optional<sf::Vector2u> windowSize;
    bool fullscreen = false;
};

class GameStuff : public Session {
public:
    static constexpr float NORMAL_PLANET_RADIUS = 100.f;
    static constexpr float HARD_PLANET_RADIUS = 87.f;
    static constexpr size_t TITLE_PROP_COUNT = 10;

    explicit GameStuff(const SessionSetup& setup = {});
    ~GameStuff();
    GameStuff(const GameStuff&) = delete;
    GameStuff& operator=(const GameStuff&) = delete;

    // What the player sees over the world while it updates: the run itself, the pause menu over
    // the stilled run, or a menu screen over the ambient world.
    enum class Shown { Run, Pause, Menu };

    // Frame work, called by the screen flow and the program.
    void update(float dt, Shown shown = Shown::Run);
    // Draws the world and the HUD into the scene texture. The sky's parallax only turns while
    // the window has the focus.
    void draw(bool windowFocused = true);
    void startRun(bool hard);
    // The online service started: achievements and the leaderboard are there.
    bool onlineAvailable() const;
    // The player's volumes (0 to 100; a music volume of 0 is music off), heard at once.
    void setVolumes(int music, int effects);

    // ---- What world objects and the wave rules read and ask (see world/Session.h) ----
    float planetRadius() const override { return hardMode ? HARD_PLANET_RADIUS : NORMAL_PLANET_RADIUS; }
    bool hardRun() const override { return hardMode; }
    bool invincible() const override { return options.invincible; }
    bool softFlashes() const override { return !options.flashes; }
    SessionState runState() const override { return state; }
    const Animation* findAnimation(const std::string& name) const override;
    bool isFallback(const Animation* animation) const override { return animation == assets.error(); }
    const std::vector<std::unique_ptr<Thing>>& worldObjects() const override { return objects; }
    Player* findPlayer() const override;
    Thing* findFirstOfKinds(Kind mask) const override;
    // While a run is starting the rules thread owns the new mode, so these answer from the last frame.
    float modeLevel() const override;
    double modeProgress() const override;
    float modeSeedSpeed() const override;
    const Controls& controls() const override { return input; }
    Randomness& randomness() override { return engines; }
    void spawn(const SpawnRequest& request) override { spawnQueue.push_back(request); }
    void playSound(const std::string& event, const std::string& parameter, float value) override;
    void attachSound(const std::string& event, Thing* emitter, const std::string& parameter,
                     const float* valueSource) override;
    void detachSounds(const Thing* emitter) override;
    void orphanSounds(const Thing* emitter) override;
    void onKill() override;
    void creatureKilled(int creature) override;
    void playerKilledBy(Kind byKind) override;
    void comboReached(uint32_t combo) override;
    void unlockAchievement(const char* id) override;
    void kitCaught() override;
    void kitMissed() override;
    void shake() override { camera.shake(); }
    void rumble() override { input.rumble(); }
    void playerLanded() override;
    void drillStarted() override;
    void drillDiving(sf::Vector2f offset, float angle, std::function<void()> onFarSide) override;
    void drillEmerged() override;
    void bossComing() override;
    void bossBeaten() override;
    void storyWon() override;
    void hardWaveReached() override;

    // The camera as a new one, its view taken from the scene texture (once the program has made
    // it) or else from the saved window size.
    void resetCamera() { camera = Camera(this, &settings, canvas ? &canvas->sceneTexture : nullptr); }
    // The session was built to be drawn (see SessionSetup::drawing): it has a canvas.
    bool drawing() const { return canvas != nullptr; }

    // Lookups and list operations offered to the rules, the menus and the tests.
    size_t addObject(std::unique_ptr<Thing> object);
    // The stage at the saved window size, and its whole-number scale.
    Stage stage() const { return stageFor(sf::Vector2u(settings.windowWidth, settings.windowHeight)); }
    float hudScale() const { return stage().scale; }
    // Builds the object a request names (the spawn dispatch).
    std::unique_ptr<Thing> buildFromRequest(const SpawnRequest& request);

    void buildSky();
    void buildStarField();
    void buildTitleProps();

    // Run control (starting and ending a run).
    void startRulesThread();
    void copyPrototypeMode();
    void newRun(bool hard);
    // The HUD and the panel for the scene's size.
    void layOutHud();

    // ---- Run control ----
    std::thread rulesThread;
    std::unique_ptr<GameMode> mode;
    SessionState state = SessionState::Idle;
    bool hardMode = false;
    float runTime = 0.f;
    uint8_t leaderboardRequest = 0;
    bool runEndProcessed = false;
    float gameOverTimer = 0.f;
    int32_t gameOverChoice = 1;
    uint32_t xpAtStart = 0;
    uint32_t unlocksAtStart = 0;
    // The wave mode every run copies; owned by the entry point.
    const WaveMode* waveModePrototype = nullptr;

    // ---- World ----
    std::vector<std::unique_ptr<Thing>> objects;
    std::vector<SpawnRequest> spawnQueue;
    std::array<Thing, TITLE_PROP_COUNT> titleProps;
    TextureStore assets;  // the two animation stores and the sky textures of both sets
    bool passingThrough = false;  // the drill's dive is inside the planet

    // ---- HUD and game-over panel ----
    sf::Font uiFont;  // the menus' and the panel's font
    // Built once the pictures are loaded and the window's size is known.
    std::unique_ptr<Hud> hud;
    std::unique_ptr<GameOverPanel> panel;

    // ---- Rendering ----
    // What the world is drawn into and with: the scene, the two layers laid over it (fumes, the
    // boss's stems) and the shaders of the combo's effects. Only a session that is drawn has one;
    // the program makes the scene texture once the window exists, a run start the layers.
    struct Canvas {
        sf::RenderTexture sceneTexture, layerTexture, silhouetteTexture;
        sf::Shader comboShader, comboFlashShader, opaqueLumaShader;
        sf::RenderStates comboStates, comboFlashStates, opaqueLumaStates, additiveStates;
        // The world's objects go through these; they keep their vertex arrays from frame to frame.
        SpriteBatch sceneBatch{sceneTexture}, layerBatch{layerTexture}, silhouetteBatch{silhouetteTexture};
    };
    std::unique_ptr<Canvas> canvas;

    // ---- Audio, persistence, platform, input, camera ----
    std::unique_ptr<SessionAudio> audio;
    SaveData settings;
    Options options;  // the player's settings and bindings (settings.json beside the save)
    std::unique_ptr<GameStats> stats;
    Camera camera;
    InputState input;
    OnlineService* online = nullptr;

private:
    void keepMusicFlag();
    void runGameOverSteps(float dt, bool& endFrame);
    // The panel button under the mouse takes the highlight; returns it when clicked, else -1.
    int32_t pointedPanelButton();
    void updateObjects(float dt);
    void snapshotMode();
    void drainSpawnQueue();
    void updateMusicParameters();
    // What the HUD shows of the run this frame.
    HudSnapshot hudSnapshot() const;
    void updatePlayerHud(float dt);
    // The first frame of a run's end: the score against the best, the panel's figures.
    void keepRunResults();
    // What the panel says of the player's leaderboard rank.
    std::string rankLine() const;
    // The end-of-run experience: the run's score added at once, then the bar filling frame by frame.
    void awardRunXp();
    void stepXpBar(float dt);
    void drawObjects(const sf::View& main, const std::array<sf::View, 4>& layers, SpriteBatch& scene,
                     SpriteBatch& layer, SpriteBatch& silhouette);

    float progressMirror = 0.f;
    // What objects last read of the mode, kept for the frames in which the rules thread has it.
    struct ModeSnapshot {
        float level = 1.f;
        double progress = 0.0;
        float seedSpeed = 1.f;
    } modeSnapshot;
    Randomness engines;
    // The sky and the planet, drawn behind every object.
    std::uniform_int_distribution<int32_t> bigCloudPick{0, 2147483647};
    std::uniform_int_distribution<int32_t> smallCloudPick{0, 2147483647};
    Thing cloudLayerA;
    Thing cloudLayerB;
    Thing planet;
    sf::VertexArray starField{sf::Quads};
    std::array<float, 4> parallaxAngles{};
};
