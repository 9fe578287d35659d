#pragma once
// Where the HUD and the game-over panel stand, in units of the HUD scale s (scene pixels per
// logical pixel) unless said otherwise; the panel in stage pixels. Shared by the layout, the per-frame rules and the drawing.
#include <SFML/System/Vector2.hpp>

class GameStuff;

namespace hud {
// The HUD's character sizes, in logical pixels: at scale s each becomes the nearest whole multiple
// of the HUD face's 16 px grid at or above it.
constexpr float SCORE_SIZE = 16.f;
constexpr float COMBO_SIZE = 16.f;
constexpr float ASSIST_SIZE = 8.f;

// The progress bar's left end and top as the player sees them, and how far its tip rises above it.
constexpr float PROGRESS_LEFT = 98.f, PROGRESS_TOP = 4.f;
constexpr float PROGRESS_TIP_LIFT = 1.f;

// The game-over panel shows after this long, its pieces one after the other.
constexpr float PANEL_APPEARS = 4.75f;
constexpr float KILLS_APPEAR = 4.85f;
constexpr float COMBO_APPEARS = 5.25f;
constexpr float TIME_APPEARS = 5.75f;
// Then it takes no input for a moment, so that a jump mashed as the run ended cannot skip it
// before it has been read.
constexpr float PANEL_INPUT_DELAY = 0.6f;

// The game-over panel on the 320 x 180 stage, in stage pixels as the player sees them.
constexpr float PANEL_LEFT = 60.f, PANEL_TOP = 18.f, PANEL_WIDTH = 200.f, PANEL_HEIGHT = 126.f;
constexpr float PANEL_PAD = 4.f;       // between the panel's edge and its lines
// The middles of its lines, top to bottom.
constexpr float HEADING_Y = 29.f, SCORE_Y = 47.f, BEST_Y = 61.f, STATS_Y = 78.f, WAVES_Y = 93.f;
constexpr float XP_BAR_Y = 107.f, XP_TEXT_Y = 120.f, RANK_Y = 133.f;
constexpr float LARGE_LINE = 16.f;     // the height of a line of large text
constexpr float SMALL_LINE = 11.f;     // small text: 8 stage pixels rounded up to the font's grid
constexpr float XP_LINE = 15.f;        // the bar's tip, the tallest piece of its line
// The stats row: kills, best combo, time, each an icon with its number after it.
constexpr float STAT_XS[] = {100.f, 160.f, 220.f};
constexpr float STAT_ICON = -14.f;     // the icon's middle, from the stat's x
constexpr float STAT_NUMBER = -5.f;    // the number's left, from the stat's x
constexpr float STAT_WIDTH = 56.f;     // room for an icon and five characters
// The bar's tip sits on its right end.
constexpr float XP_TIP_X = 215.f;
// The buttons under the panel: menu, restart, leaderboard from left to right.
constexpr float BUTTON_Y = 156.f;
constexpr float BUTTON_XS[] = {80.f, 160.f, 240.f};
constexpr float BUTTON_WIDTH = 76.f, BUTTON_HEIGHT = 14.f;

// Greyed buttons (the platform is missing, the nursery is locked).
constexpr unsigned char GREY = 56;
} // namespace hud

// The scene texture's size; the saved window size before the texture exists (tests, start-up).
sf::Vector2f hudSceneSize(const GameStuff& game);
