#include "session/GameOverPanel.h"

#include "assets/TextureStore.h"
#include "session/HudLayout.h"
#include "session/RunRules.h"
#include "world/Session.h"

#include <algorithm>
#include <string>

namespace {
constexpr int32_t CHOICE_MENU = 0, CHOICE_RESTART = 1, CHOICE_LEADERBOARD = 2;

void startAnimation(Thing& thing, const char* animation)
{
    thing.setAnimationNamed(animation);
    thing.stepAnimation(0.f);
}
} // namespace

GameOverPanel::GameOverPanel(Session& session, const TextureStore& store, const sf::Font& font, float s,
                             sf::Vector2f window)
    : xpTip(&session), killPop(&session), comboPop(&session), timePop(&session), pictures(store)
{
    for (sf::Text* text : {&bestComboText, &killsText, &timeText, &xpText}) {
        *text = sf::Text("00000", font);
        text->setScale(-1.f, 1.f);
    }
    pictures.loadPicture(restartTexture, "im/menu/bt_go_restart.png");
    pictures.loadPicture(restartHoverTexture, "im/menu/bt_go_restart_hov.png");
    pictures.loadPicture(menuTexture, "im/menu/bt_go_menu.png");
    pictures.loadPicture(menuHoverTexture, "im/menu/bt_go_menu_hov.png");
    pictures.loadPicture(leaderboardTexture, "im/menu/bt_go_leaderboard.png");
    pictures.loadPicture(leaderboardHoverTexture, "im/menu/bt_go_leaderboard_hov.png");
    show(restartButton, restartHoverTexture, true);
    show(menuButton, menuTexture, true);
    show(leaderboardButton, leaderboardTexture, true);
    for (sf::Sprite* button : {&restartButton, &menuButton, &leaderboardButton}) {
        button->setScale(-s, s);
        const sf::FloatRect local = button->getLocalBounds();
        button->setOrigin(local.width / 2.f, local.height / 2.f);
        button->setPosition(window.x / 2.f, window.y / 2.f);
    }
}

void GameOverPanel::startRun(float s, sf::Vector2f window)
{
    pictures.loadPicture(xpEmptyTexture, "im/game/quillbarrow/hud/bar_xp_empty.png");
    pictures.loadPicture(xpFullTexture, "im/game/quillbarrow/hud/bar_xp_full.png");
    show(xpEmpty, xpEmptyTexture, true);
    show(xpFull, xpFullTexture, true);
    startAnimation(comboPop, "hud/ico_combo_pop");
    startAnimation(killPop, "hud/ico_kill_pop");
    startAnimation(timePop, "hud/ico_time_pop");
    startAnimation(xpTip, "hud/bar_xp_tip");

    const float row = window.y / hud::BUTTON_ROW;
    for (sf::Sprite* button : {&menuButton, &restartButton, &leaderboardButton})
        button->setScale(-s, s);
    menuButton.setPosition(window.x / 2.f + window.x / hud::BUTTON_SPREAD, row);
    restartButton.setPosition(window.x / 2.f, row);
    leaderboardButton.setPosition(window.x / 2.f - window.x / hud::BUTTON_SPREAD, row);
}

void GameOverPanel::layOut(float s)
{
    for (sf::Text* text : {&bestComboText, &killsText, &timeText, &xpText}) {
        text->setCharacterSize(static_cast<unsigned>(hud::PANEL_TEXT_SIZE * s));
        text->setScale(-1.f, 1.f);
    }
    bestComboText.setPosition(hud::BEST_COMBO_X * s, hud::PANEL_TEXT_Y * s);
    killsText.setPosition(hud::KILLS_X * s, hud::PANEL_TEXT_Y * s);
    timeText.setPosition(hud::TIME_X * s, hud::PANEL_TEXT_Y * s);

    xpEmpty.setScale(-s, s);
    const sf::FloatRect xpLocal = xpEmpty.getLocalBounds();
    xpEmpty.setOrigin(xpLocal.width / 2.f, xpLocal.height / 2.f);
    xpEmpty.setPosition(hud::XP_BAR_X * s, hud::XP_BAR_Y * s);
    xpTip.sprite.setScale(-s, s);
    xpTip.sprite.setPosition(hud::XP_TIP_X * s, hud::XP_BAR_Y * s);

    for (Thing* pop : {&comboPop, &killPop, &timePop})
        pop->sprite.setScale(s, s);
    comboPop.sprite.setPosition(hud::COMBO_POP_X * s, hud::POP_Y * s);
    killPop.sprite.setPosition(hud::KILL_POP_X * s, hud::POP_Y * s);
    timePop.sprite.setPosition(hud::TIME_POP_X * s, hud::POP_Y * s);
}

void GameOverPanel::showChoice(int32_t choice)
{
    show(menuButton, choice == CHOICE_MENU ? menuHoverTexture : menuTexture);
    show(restartButton, choice == CHOICE_RESTART ? restartHoverTexture : restartTexture);
    show(leaderboardButton, choice == CHOICE_LEADERBOARD ? leaderboardHoverTexture : leaderboardTexture);
}

void GameOverPanel::stepPops(float timer, float dt)
{
    if (timer >= hud::KILLS_APPEAR)
        killPop.update(dt);
    if (timer >= hud::COMBO_APPEARS)
        comboPop.update(dt);
    if (timer >= hud::TIME_APPEARS)
        timePop.update(dt);
}

void GameOverPanel::showResults(uint32_t bestCombo, float runTime, uint32_t kills)
{
    bestComboText.setString(" " + std::to_string(bestCombo));
    timeText.setString(" " + rules::runTimeLabel(runTime));
    killsText.setString(" " + std::to_string(kills));
}

void GameOverPanel::showXp(float fraction, int shown, uint32_t need, float s, sf::Vector2f scene)
{
    const sf::Vector2u fullSize = xpFullTexture.getSize();
    const int width = std::max(0, static_cast<int>(static_cast<float>(fullSize.x) * fraction));
    xpFull.setTextureRect(sf::IntRect(0, 0, width, static_cast<int>(fullSize.y)));
    xpFull.setScale(-s, s);
    xpFull.setOrigin(0.f, static_cast<float>(fullSize.y) / 2.f);
    const sf::FloatRect empty = xpEmpty.getGlobalBounds();
    xpFull.setPosition(empty.left + empty.width, hud::XP_BAR_Y * s);

    xpText.setString(std::to_string(shown) + "/" + std::to_string(need));
    if (pictures.textures)  // measuring text makes its glyphs' textures
        xpText.setOrigin(xpText.getLocalBounds().width, 0.f);
    xpText.setPosition(hud::XP_TEXT_X * scene.x, hud::XP_TEXT_Y * scene.y + empty.height - hud::XP_TEXT_LIFT);
}

void GameOverPanel::stepXpTip(float dt, bool unlockShown)
{
    if (unlockShown)
        xpTip.setAnimationNamed("hud/bar_xp_tip_unlock");
    xpTip.update(dt);
}

void GameOverPanel::draw(sf::RenderTarget& scene, float timer, bool withResults, bool leaderboard)
{
    if (timer < hud::PANEL_APPEARS)
        return;
    scene.setView(scene.getDefaultView());
    scene.draw(restartButton);
    scene.draw(menuButton);
    leaderboardButton.setColor(leaderboard ? sf::Color::White : sf::Color(hud::GREY, hud::GREY, hud::GREY));
    scene.draw(leaderboardButton);
    if (!withResults)
        return;
    scene.draw(killPop.sprite);
    scene.draw(killsText);
    if (timer >= hud::COMBO_APPEARS)
        scene.draw(comboPop.sprite);
    scene.draw(bestComboText);
    if (timer >= hud::TIME_APPEARS) {
        scene.draw(timeText);
        scene.draw(timePop.sprite);
        scene.draw(xpText);
    }
    scene.draw(xpEmpty);
    scene.draw(xpFull);
    scene.draw(xpTip.sprite);
}
