// The player's HUD (hit points, score, combo, drill badge, progress bar) and the game-over panel
// (buttons, run statistics, XP bar), drawn into the scene texture with its default view.
#include "session/GameStuff.h"

#include "session/HudLayout.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <algorithm>

namespace {
constexpr uint32_t DRILL_READY_CHARGE = 24;

// The progress bar's moving parts follow the mode's progress every frame.
void placeProgress(GameStuff& game, float s)
{
    const float p = std::clamp(static_cast<float>(game.modeProgress()), 0.f, 1.f);
    const sf::FloatRect empty = game.progressEmpty.getGlobalBounds();
    const sf::Vector2u fullSize = game.progressFullTexture.getSize();
    game.progressFull.setScale(-s, s);
    game.progressFull.setTextureRect(
        sf::IntRect(0, 0, static_cast<int>(static_cast<float>(fullSize.x) * p), static_cast<int>(fullSize.y)));
    game.progressFull.setPosition(empty.left + empty.width, hud::PROGRESS_Y * s);
    game.progressCursor.setScale(s, s);
    const float right = empty.left + empty.width;
    const float x = (1.f - p) * (right - s / 2.f) + p * (empty.left + s / 2.f);
    game.progressCursor.setPosition(x, empty.top + empty.height);
}
} // namespace

void GameStuff::drawHud()
{
    Player* player = findPlayer();
    const sf::View hudView = sceneTexture.getDefaultView();
    if (state != SessionState::RunOver) {
        sceneTexture.setView(hudView);
        sceneTexture.draw(hpCounter.sprite);
        sceneTexture.draw(scoreText);
        sceneTexture.draw(comboText);
    }
    if (player && player->drillCharge > DRILL_READY_CHARGE) {
        // The badge stands at HUD coordinates, so it needs the HUD view even after the run ended.
        sceneTexture.setView(hudView);
        sceneTexture.draw(comboBadge.sprite);
    }
    if (mode && mode->awardsXp) {
        sceneTexture.setView(hudView);
        placeProgress(*this, hudScale());
        sceneTexture.draw(progressTip.sprite);
        sceneTexture.draw(progressEmpty);
        sceneTexture.draw(progressFull);
        sceneTexture.draw(progressCursor);
    }
}

void GameStuff::drawGameOverPanel()
{
    if (state != SessionState::RunOver || gameOverTimer < hud::PANEL_APPEARS)
        return;
    sceneTexture.setView(sceneTexture.getDefaultView());
    sceneTexture.draw(restartButton);
    sceneTexture.draw(menuButton);
    leaderboardButton.setColor(onlineAvailable() ? sf::Color::White : sf::Color(hud::GREY, hud::GREY, hud::GREY));
    sceneTexture.draw(leaderboardButton);
    if (!mode || !mode->awardsXp)
        return;
    sceneTexture.draw(killPop.sprite);
    sceneTexture.draw(killsText);
    if (gameOverTimer >= hud::COMBO_APPEARS)
        sceneTexture.draw(comboPop.sprite);
    sceneTexture.draw(bestComboText);
    if (gameOverTimer >= hud::TIME_APPEARS) {
        sceneTexture.draw(timeText);
        sceneTexture.draw(timePop.sprite);
        sceneTexture.draw(xpText);
    }
    sceneTexture.draw(xpEmpty);
    sceneTexture.draw(xpFull);
    sceneTexture.draw(xpTip.sprite);
}
