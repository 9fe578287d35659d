#pragma once
// GameOverPanel: what stands over the world once a run has ended — the three buttons (menu,
// restart, leaderboard), the run's best combo, kills and time as they pop in one after the other,
// and the experience bar filling. The session's rules decide what it shows; it only shows it.
#include "assets/Picture.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>

class Session;
class TextureStore;

class GameOverPanel {
public:
    // `pictures` and `font` are the session's, which outlive the panel.
    GameOverPanel(Session& session, const TextureStore& pictures, const sf::Font& font, float scale,
                  sf::Vector2f window);
    GameOverPanel(const GameOverPanel&) = delete;
    GameOverPanel& operator=(const GameOverPanel&) = delete;

    // A new run: the experience pictures and the pops from their start, the buttons in their row.
    void startRun(float scale, sf::Vector2f window);
    void layOut(float scale);
    // Highlights the button of `choice` (0 menu, 1 restart, 2 leaderboard).
    void showChoice(int32_t choice);
    // The pops come in one after the other as the panel's timer runs.
    void stepPops(float timer, float dt);
    void showResults(uint32_t bestCombo, float runTime, uint32_t kills);
    // The experience bar filled to `fraction`, `shown` of `need` written under it.
    void showXp(float fraction, int shown, uint32_t need, float scale, sf::Vector2f scene);
    // The bar's tip; it flashes once the bar has filled to an unlock.
    void stepXpTip(float dt, bool unlockShown);
    // `timer`: seconds since the run ended; `withResults`: the run awarded experience (a story or
    // hard run); `leaderboard`: the online service is there, so its button is lit.
    void draw(sf::RenderTarget& scene, float timer, bool withResults, bool leaderboard);

    // The panel's objects, for the session to let go of before it is destroyed.
    std::array<Thing*, 4> things() { return {&xpTip, &killPop, &comboPop, &timePop}; }

    sf::Text bestComboText, killsText, timeText, xpText;
    Thing xpTip, killPop, comboPop, timePop;
    Picture xpEmptyTexture, xpFullTexture;
    sf::Sprite xpEmpty, xpFull;
    Picture restartTexture, restartHoverTexture, menuTexture, menuHoverTexture;
    Picture leaderboardTexture, leaderboardHoverTexture;
    sf::Sprite restartButton, menuButton, leaderboardButton;

private:
    const TextureStore& pictures;
};
