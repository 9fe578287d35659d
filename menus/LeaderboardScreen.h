#pragma once
// The leaderboard screen: one of three downloaded views of the "Endless" board (friends,
// around the player, global top ten), flipped with left and right, left with confirm or back.
// It draws straight onto its target (the window), unmirrored, in the window's default view.
#include "assets/Picture.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class GameStuff;
struct LeaderboardRow;

class LeaderboardScreen {
public:
    static constexpr int32_t VIEW_COUNT = 3;
    static constexpr const char* NOT_CONNECTED = "Connect to the leaderboard server first.";

    explicit LeaderboardScreen(GameStuff* game);
    LeaderboardScreen(const LeaderboardScreen&) = delete;
    LeaderboardScreen& operator=(const LeaderboardScreen&) = delete;

    void update(float dt);
    // Draws into `target`; nothing while no target is set.
    void draw();
    void draw(sf::RenderTarget& into);
    void setTarget(sf::RenderTarget* into) { target = into; }
    // "m:ss" with whole minutes and two-digit whole seconds.
    static std::string formatRunTime(float seconds);

    // One column of a row as drawn: its text, cut to end before `right`, and where it starts
    // (pixels, in the target's default view).
    struct Cell {
        sf::String text;
        float left = 0.f, right = 0.f;
    };
    static constexpr int COLUMN_COUNT = 5;
    // The columns of `row`: rank and name, score, kills, best combo, run time. Sets the row text
    // size on `text`, which measures them.
    std::array<Cell, COLUMN_COUNT> rowCells(const LeaderboardRow& row);
    // `value` (UTF-8) as `text` draws it within `width` pixels: control characters show as "?",
    // and a text too wide is cut and ends in an ellipsis.
    static sf::String fitToWidth(const sf::Text& text, const std::string& value, float width);

    int32_t view = 0;  // 0 friends, 1 around the player, 2 global top ten
    GameStuff* game = nullptr;
    float scale = 1.f;  // render width / 320 in whole steps
    sf::RenderTarget* target = nullptr;
    sf::Text text;
    Picture friendIconTexture, statsIconTexture, youStatsIconTexture, separatorTexture;
    Picture titleTextures[3];
    sf::Sprite friendIcon, statsIcon, separator, title;
    Thing arrowLeft, arrowRight;
    bool leaving = false;
    // Where the screen's UI sounds go; empty plays them through the session's sound runtime.
    std::function<void(const std::string&)> uiSound;

private:
    void playSound(const std::string& name);
    void drawRows(sf::RenderTarget& into);
};
