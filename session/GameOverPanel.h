#pragma once
// GameOverPanel: what stands over the world once a run has ended. A see-through panel on the
// stage with a heading, the run's score (and whether it is a new best), the kills, best combo and
// time as they pop in one after the other, the wave reached, the experience bar filling, the
// player's leaderboard rank, and under it the three buttons (menu, restart, leaderboard). The
// session's rules decide what it shows; it only shows it.
#include "assets/Picture.h"
#include "session/Stage.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>
#include <string>

class Session;
class TextureStore;

// What the panel says about the run that ended.
struct RunResults {
    uint32_t score = 0;
    uint32_t best = 0;      // the best score kept before this run
    bool newBest = false;
    uint32_t bestCombo = 0;
    uint32_t kills = 0;
    float runTime = 0.f;
    std::string waves;      // "Reached wave 7", "All 20 waves cleared"
};

class GameOverPanel {
public:
    // `pictures` and `font` are the session's, which outlive the panel.
    GameOverPanel(Session& session, const TextureStore& pictures, const sf::Font& font);
    GameOverPanel(const GameOverPanel&) = delete;
    GameOverPanel& operator=(const GameOverPanel&) = delete;

    // A new run: the experience pictures and the pops from their start.
    void startRun();
    // Everything in its place on `stage` (the scene's size). The scene is shown mirrored left to
    // right, so what stands at stage x is drawn at the scene's width minus that.
    void layOut(const Stage& stage);
    // Highlights the button of `choice` (0 menu, 1 restart, 2 leaderboard).
    void showChoice(int32_t choice);
    // The pops come in one after the other as the panel's timer runs.
    void stepPops(float timer, float dt);
    void showResults(const RunResults& results);
    // The rank line; empty while the rank is on its way.
    void showRank(const std::string& line);
    // The experience bar filled to `fraction`, `shown` of `need` written under it.
    void showXp(float fraction, int shown, uint32_t need);
    // The bar's tip; it flashes once the bar has filled to an unlock.
    void stepXpTip(float dt, bool unlockShown);
    // `timer`: seconds since the run ended; `withResults`: the run awarded experience (a story or
    // hard run); `leaderboard`: the online service is there, so its button is lit.
    void draw(sf::RenderTarget& scene, float timer, bool withResults, bool leaderboard);

    // The panel's lines, in stage pixels as the player sees them: each text stays inside its
    // line's box and no two boxes meet. The buttons stand below the panel.
    enum Line { Heading, Score, Best, Stats, Waves, XpBar, Xp, Rank, LINE_COUNT };
    static sf::FloatRect lineBox(Line line);
    static sf::FloatRect panelBox();
    static sf::FloatRect buttonBox(int32_t choice);
    // The text sizes, in window pixels, kept on the font's 16-pixel grid so its pixels stay
    // square: the large lines 16 stage pixels, the small ones 8 rounded up to the grid.
    static unsigned largeTextSize(float scale);
    static unsigned smallTextSize(float scale);

    // The panel's objects, for the session to let go of before it is destroyed.
    std::array<Thing*, 4> things() { return {&xpTip, &killPop, &comboPop, &timePop}; }

    sf::Text headingText, scoreText, bestText, wavesText, rankText;
    sf::Text bestComboText, killsText, timeText, xpText;
    Thing xpTip, killPop, comboPop, timePop;
    Picture xpEmptyTexture, xpFullTexture;
    sf::Sprite xpEmpty, xpFull;
    Picture restartTexture, restartHoverTexture, menuTexture, menuHoverTexture;
    Picture leaderboardTexture, leaderboardHoverTexture;
    sf::Sprite restartButton, menuButton, leaderboardButton;
    sf::RectangleShape backdrop;

private:
    // Puts `text` with its left (align 0), middle (0.5) or right (1) at stage x and its middle on
    // `line`'s centre.
    void place(sf::Text& text, float x, Line line, float align);
    sf::Vector2f onScene(float x, float y) const;
    void placeTexts();

    const TextureStore& pictures;
    Stage stage;
};
