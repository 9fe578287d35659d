#pragma once
// Hud: what the run shows over the world — the hit-point counter, the score, the combo, the drill
// badge and the progress bar in the corner, and the shield and the drill arrow at the player.
// It reads a snapshot of the run each frame and never reaches back into the rules.
#include "assets/Picture.h"
#include "session/Stage.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>

class Session;
class TextureStore;

// Draws a sprite with a temporary extra rotation (and horizontal flip), restored exactly; the
// scene's drawing shares it.
void drawTurned(sf::RenderTarget& target, sf::Sprite& sprite, float extra, const sf::RenderStates& states,
                bool flip = false);

// What the HUD shows in one frame, taken from the run by the session.
struct HudSnapshot {
    bool player = false;  // a player is in the run; without one the HUD stands still
    uint32_t score = 0;
    uint32_t combo = 0;
    int32_t health = 0;
    uint32_t drillCharge = 0;
    PolarPair playerPlace{0.f, 0.f};  // where the shield and the drill arrow stand
    float playerRadius = 0.f;
    double progress = 0.0;         // the run's progress through the waves, 0 to 1
    bool showsProgress = false;    // the run has waves to show (a story or hard run)
    bool runOver = false;          // the game-over panel stands over the HUD
    bool assisted = false;         // an assist is on: the run posts no score
};

class Hud {
public:
    static constexpr int32_t START_HEALTH = 3;

    // Loads the HUD's pictures from `pictures` (which outlives it) and its fonts; `scale` is the
    // HUD scale (scene pixels per logical pixel).
    Hud(Session& session, const TextureStore& pictures, float scale);
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // A new run: every counter shows the new player's numbers from its first frame, so no heal or
    // shield break is played for what the last run left behind.
    void startRun(float scale, sf::Vector2f scene);
    void layOut(float scale, sf::Vector2f scene);
    // One frame: the shield and the hit-point counter play what changed, the texts follow.
    void update(const HudSnapshot& run, float scale, float dt);
    // The progress bar's tip while a run is on.
    void stepProgressTip(float dt) { progressTip.update(dt); }

    // The looks that the run's events give the shield and the progress tip.
    void showDrillStarted();
    void showDrillEmerged();
    void showBossComing();

    // The shield and the drill arrow, drawn in the world at the player (the scene's view).
    void drawAtPlayer(sf::RenderTarget& scene, const HudSnapshot& run, bool passingThrough);
    // The corner pieces, in the target's default view.
    void drawCorner(sf::RenderTarget& scene, const HudSnapshot& run, float scale);

    // The HUD's objects, for the session to let go of before it is destroyed.
    std::array<Thing*, 5> things() { return {&hpCounter, &comboBadge, &progressTip, &shieldFx, &comboArrow}; }

    int32_t shownHp = START_HEALTH;
    int32_t shownCombo = 0;
    sf::Font comboFont, scoreFont;
    sf::Text scoreText, comboText;
    sf::Text assistMark;  // under the combo while an assisted run goes on
    Thing hpCounter, comboBadge, progressTip, shieldFx, comboArrow;
    Picture progressEmptyTexture, progressFullTexture, progressCursorTexture;
    sf::Sprite progressEmpty, progressFull, progressCursor;

private:
    void placeHpCounter();
    Stage stage;  // where the corner pieces were laid out last
    const TextureStore& pictures;
    uint32_t runCombo = 0;  // the combo of the frame being updated
    void placeProgress(double progress, float scale);
};
