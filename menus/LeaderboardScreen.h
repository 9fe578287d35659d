#pragma once
// The leaderboard screen: one of three downloaded views of the "Endless" board (friends,
// around the player, global top ten), flipped with left and right, left with confirm or back.
// It draws straight onto its target (the window), unmirrored, in the window's default view, laid
// out on the stage: a board with column headers, a separator under them and one line per row,
// the player's own row on a bar; a line of its own for an empty view or a missing service.
#include "assets/Picture.h"
#include "session/Stage.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>
#include "platform/OnlineService.h"

#include <functional>
#include <string>

class GameStuff;
struct LeaderboardRow;

class LeaderboardScreen {
public:
    static constexpr int32_t VIEW_COUNT = 3;
    static constexpr const char* NOT_AVAILABLE = "Connect to the leaderboard server first.";
    static constexpr const char* NO_SCORES = "No scores yet \xE2\x80\x94 play a run!";
    // The leaderboard server's state, under the board (or in place of it while there is none).
    static constexpr const char* CONNECTING = "Connecting to the leaderboard server...";
    static constexpr const char* OFFLINE = "Offline: the last scores seen. New ones wait to be sent.";
    // Offline with no view kept yet: there are no "last scores" to speak of.
    static constexpr const char* UNREACHABLE = "Offline: the server can't be reached. Scores wait to be sent.";
    static constexpr const char* SERVER_ERROR = "The leaderboard server has a problem. Scores wait to be sent.";
    // The line for the online service's state; null when there is nothing to say.
    static const char* linkLine(OnlineService::Link link);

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


    // Places everything on the stage of the session's window; the screen does it itself when the
    // window changes.
    void layOut();

    // Window pixels: the board's panel round `rowCount` rows, the headers' line, the line of row
    // `index` (0 to 9), and the panel that holds the empty view's or the missing service's line.
    sf::FloatRect boardArea(int rowCount) const;
    sf::FloatRect headerArea() const;
    sf::FloatRect rowArea(int index) const;
    sf::FloatRect messageArea() const;

    // One column of a row as drawn: its text, cut to fit between `left` and `right` (window
    // pixels), and which end it keeps to.
    struct Cell {
        sf::String text;
        float left = 0.f, right = 0.f;
        bool alignRight = false;
    };
    static constexpr int COLUMN_COUNT = 6;
    // The columns of `row`: rank, name, score, kills, best combo, run time; and their headers.
    // Both set the row text size on `text`, which measures them.
    std::array<Cell, COLUMN_COUNT> rowCells(const LeaderboardRow& row);
    std::array<Cell, COLUMN_COUNT> headerCells();
    // The columns' cells holding these texts, each cut to fit its column.
    std::array<Cell, COLUMN_COUNT> cellsOf(const std::array<std::string, COLUMN_COUNT>& values);
    // `cell` as drawn with `text`'s style on the line whose top is `lineTop` (window pixels).
    sf::Text placed(const Cell& cell, float lineTop) const;
    // `value` (UTF-8) as `text` draws it within `width` pixels: control characters show as "?",
    // and a text too wide is cut and ends in an ellipsis.
    static sf::String fitToWidth(const sf::Text& text, const std::string& value, float width);

    int32_t view = 0;  // 0 friends, 1 around the player, 2 global top ten
    GameStuff* game = nullptr;
    Stage stage;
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
    void showTitle();
    void drawMessage(sf::RenderTarget& into, const char* line);
    void drawBoard(sf::RenderTarget& into, const LeaderboardRow* rows, int32_t count);
    void drawLine(sf::RenderTarget& into, const std::array<Cell, COLUMN_COUNT>& cells, float lineTop);
    void setCell(sf::Text& shown, const Cell& cell, float lineTop) const;
};
