#pragma once
// Where the HUD and the game-over panel stand, in units of the HUD scale s (scene pixels per
// logical pixel) unless said otherwise. Shared by the layout, the per-frame rules and the drawing.
#include <SFML/System/Vector2.hpp>

class GameStuff;

namespace hud {
// The HUD's character sizes, in logical pixels: at scale s each becomes the nearest whole multiple
// of the HUD face's 16 px grid at or above it.
constexpr float SCORE_SIZE = 16.f;
constexpr float COMBO_SIZE = 16.f;
constexpr float ASSIST_SIZE = 8.f;
constexpr float PANEL_TEXT_SIZE = 14.f;

// The progress bar's left end and top as the player sees them, and how far its tip rises above it.
constexpr float PROGRESS_LEFT = 98.f, PROGRESS_TOP = 4.f;
constexpr float PROGRESS_TIP_LIFT = 1.f;
constexpr float BEST_COMBO_X = 160.f, KILLS_X = 197.f, TIME_X = 134.f, PANEL_TEXT_Y = 24.f;
constexpr float COMBO_POP_X = 164.f, KILL_POP_X = 200.f, TIME_POP_X = 138.f, POP_Y = 35.f;
constexpr float XP_BAR_X = 160.f, XP_BAR_Y = 108.f;
constexpr float XP_TIP_X = 105.f;
// The XP number: fractions of the scene size, then scene pixels.
constexpr float XP_TEXT_X = 0.33f, XP_TEXT_Y = 0.6f, XP_TEXT_LIFT = 4.f;

// The game-over panel shows after this long, its pieces one after the other.
constexpr float PANEL_APPEARS = 4.75f;
constexpr float KILLS_APPEAR = 4.85f;
constexpr float COMBO_APPEARS = 5.25f;
constexpr float TIME_APPEARS = 5.75f;

// Buttons: fractions of the window size.
constexpr float BUTTON_ROW = 1.25f;  // y = H / 1.25
constexpr float BUTTON_SPREAD = 4.f; // x = W / 2 ± W / 4

// Greyed buttons (the platform is missing, the nursery is locked).
constexpr unsigned char GREY = 56;
} // namespace hud

// The scene texture's size; the saved window size before the texture exists (tests, start-up).
sf::Vector2f hudSceneSize(const GameStuff& game);
