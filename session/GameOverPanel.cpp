/*
 * Lays out and draws the end-of-run panel. Positions are given in stage pixels and mapped into the
 * scene with x reflected across the window, and the texts and most sprites carry a negative x
 * scale, so the panel comes out mirrored as a whole. The constructor sets fonts, colours and
 * button pictures, and startRun loads the XP bar and restarts the pop animations. layOut stores
 * the stage and then sizes and places everything; it has to run before the show calls can place
 * anything right. The show calls fill in texts and re-place them, and draw reveals the parts by
 * the panel timer.
 */
#include "session/GameOverPanel.h"

#include "assets/TextureStore.h"
#include "session/HudLayout.h"
#include "session/RunRules.h"
#include "world/Session.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// Indices into hud::BUTTON_XS and the button array of layOut, in the order menu, restart,
// leaderboard.
constexpr int32_t CHOICE_MENU = 0, CHOICE_RESTART = 1, CHOICE_LEADERBOARD = 2, CHOICE_COUNT = 3;

constexpr float FONT_GRID = 16.f;   // the UI face's pixels are drawn on a 16-pixel grid
constexpr float LARGE_TEXT = 16.f;  // stage pixels
constexpr float SMALL_TEXT = 8.f;
// The menus' palette: light text, the yellow of a highlight, a dim grey-blue, and the deep
// outline colour see-through behind it all with a light blue edge.
const sf::Color TEXT(232, 236, 240);
const sf::Color HIGHLIGHT(255, 205, 117);
const sf::Color DIM(148, 156, 170);
const sf::Color BACKDROP(26, 28, 44, 225);
const sf::Color BACKDROP_EDGE(142, 209, 219);

void startAnimation(Thing& thing, const char* animation)
{
    thing.setAnimationNamed(animation);
    thing.stepAnimation(0.f);
}

// Indexed directly by the Line value, so the middles must stay in the order of the Line values.
float lineMiddle(GameOverPanel::Line line)
{
    constexpr float MIDDLES[] = {hud::HEADING_Y, hud::SCORE_Y,  hud::BEST_Y,    hud::STATS_Y,
                                 hud::WAVES_Y,   hud::XP_BAR_Y, hud::XP_TEXT_Y, hud::RANK_Y};
    return MIDDLES[line];
}
} // namespace

unsigned GameOverPanel::largeTextSize(float s)
{
    return static_cast<unsigned>(LARGE_TEXT * s);  // 16 s: always on the grid
}

// At scale 1 small text is 8 and at 2 it is 16; at 3, 24 rounds up to the grid as 32.
unsigned GameOverPanel::smallTextSize(float s)
{
    // Below scale 2 the grid's smallest size would be twice the line: there it stays 8 s.
    if (s < 2.f)
        return static_cast<unsigned>(SMALL_TEXT * s);
    return static_cast<unsigned>(FONT_GRID * std::ceil(SMALL_TEXT * s / FONT_GRID));
}

sf::FloatRect GameOverPanel::panelBox()
{
    return {hud::PANEL_LEFT, hud::PANEL_TOP, hud::PANEL_WIDTH, hud::PANEL_HEIGHT};
}

// Small lines and the XP bar get their own heights; every box spans the panel width less the
// padding on both sides and is centred on the line's middle.
sf::FloatRect GameOverPanel::lineBox(Line line)
{
    float height = hud::LARGE_LINE;
    if (line == Best || line == Waves || line == Xp || line == Rank)
        height = hud::SMALL_LINE;
    if (line == XpBar)
        height = hud::XP_LINE;
    const float left = hud::PANEL_LEFT + hud::PANEL_PAD;
    return {left, lineMiddle(line) - height / 2.f, hud::PANEL_WIDTH - 2.f * hud::PANEL_PAD, height};
}

// choice must be 0, 1 or 2, an index into hud::BUTTON_XS; the box is centred on that button's x
// and on the shared button row.
sf::FloatRect GameOverPanel::buttonBox(int32_t choice)
{
    return {hud::BUTTON_XS[choice] - hud::BUTTON_WIDTH / 2.f, hud::BUTTON_Y - hud::BUTTON_HEIGHT / 2.f,
            hud::BUTTON_WIDTH, hud::BUTTON_HEIGHT};
}

// Every text takes the font and the light colour, and then the heading, waves, XP and rank lines
// are recoloured; the button pictures are loaded once here.
GameOverPanel::GameOverPanel(Session& session, const TextureStore& store, const sf::Font& font)
    : xpTip(&session), killPop(&session), comboPop(&session), timePop(&session), pictures(store)
{
    for (sf::Text* text :
         {&headingText, &scoreText, &bestText, &wavesText, &rankText, &bestComboText, &killsText, &timeText, &xpText}) {
        text->setFont(font);
        text->setFillColor(TEXT);
    }
    headingText.setString("Game over");
    headingText.setFillColor(HIGHLIGHT);
    wavesText.setFillColor(DIM);
    xpText.setFillColor(DIM);
    rankText.setFillColor(DIM);
    backdrop.setFillColor(BACKDROP);
    backdrop.setOutlineColor(BACKDROP_EDGE);

    pictures.loadPicture(restartTexture, "im/menu/bt_go_restart.png");
    pictures.loadPicture(restartHoverTexture, "im/menu/bt_go_restart_hov.png");
    pictures.loadPicture(menuTexture, "im/menu/bt_go_menu.png");
    pictures.loadPicture(menuHoverTexture, "im/menu/bt_go_menu_hov.png");
    pictures.loadPicture(leaderboardTexture, "im/menu/bt_go_leaderboard.png");
    pictures.loadPicture(leaderboardHoverTexture, "im/menu/bt_go_leaderboard_hov.png");
    show(restartButton, restartHoverTexture, true);
    show(menuButton, menuTexture, true);
    show(leaderboardButton, leaderboardTexture, true);
}

void GameOverPanel::startRun()
{
    pictures.loadPicture(xpEmptyTexture, "im/game/quillbarrow/hud/bar_xp_empty.png");
    pictures.loadPicture(xpFullTexture, "im/game/quillbarrow/hud/bar_xp_full.png");
    show(xpEmpty, xpEmptyTexture, true);
    show(xpFull, xpFullTexture, true);
    startAnimation(comboPop, "hud/ico_combo_pop");
    startAnimation(killPop, "hud/ico_kill_pop");
    startAnimation(timePop, "hud/ico_time_pop");
    startAnimation(xpTip, "hud/bar_xp_tip");
    // Emptied so that no text from the previous run shows before showResults fills it.
    for (sf::Text* text : {&scoreText, &bestText, &wavesText, &rankText, &bestComboText, &killsText, &timeText, &xpText})
        text->setString("");
}

// Maps stage pixels to window pixels, then reflects x across the window width: with a 1920-pixel
// window, 100 becomes 1820.
sf::Vector2f GameOverPanel::onScene(float x, float y) const
{
    const sf::Vector2f at = stage.at(x, y);
    return {stage.window.x - at.x, at.y};
}

// align picks the anchor along the text's width (0 left, 0.5 centre), and the origin includes the
// bounds' left and top offsets so the glyphs themselves sit on the point. The negative x scale
// mirrors the text to match its reflected position.
void GameOverPanel::place(sf::Text& text, float x, Line line, float align)
{
    sf::Vector2f origin;
    if (pictures.textures) {  // measuring text makes its glyphs' textures
        const sf::FloatRect bounds = text.getLocalBounds();
        origin = {bounds.left + bounds.width * align, bounds.top + bounds.height / 2.f};
    }
    // Whole pixels keep the pixel font sharp.
    text.setOrigin(std::round(origin.x), std::round(origin.y));
    text.setScale(-1.f, 1.f);
    text.setPosition(onScene(x, lineMiddle(line)));
}

void GameOverPanel::placeTexts()
{
    const float middle = Stage::WIDTH / 2.f;
    place(headingText, middle, Heading, 0.5f);
    place(scoreText, middle, Score, 0.5f);
    place(bestText, middle, Best, 0.5f);
    place(wavesText, middle, Waves, 0.5f);
    place(xpText, middle, Xp, 0.5f);
    place(rankText, middle, Rank, 0.5f);
    // Stat numbers are anchored on the left beside their icons, in the same kills, combo, time
    // order as the pops in layOut.
    sf::Text* const stats[] = {&killsText, &bestComboText, &timeText};
    for (size_t i = 0; i < 3; ++i)
        place(*stats[i], hud::STAT_XS[i] + hud::STAT_NUMBER, Stats, 0.f);
}

void GameOverPanel::layOut(const Stage& on)
{
    // The stage is stored first because onScene reads it, and so do every placement below and
    // those in later show calls.
    stage = on;
    const float s = stage.scale;
    for (sf::Text* text : {&headingText, &scoreText, &bestComboText, &killsText, &timeText})
        text->setCharacterSize(largeTextSize(s));
    for (sf::Text* text : {&bestText, &wavesText, &xpText, &rankText})
        text->setCharacterSize(smallTextSize(s));
    placeTexts();

    const sf::FloatRect box = stage.rect(hud::PANEL_LEFT, hud::PANEL_TOP, hud::PANEL_WIDTH, hud::PANEL_HEIGHT);
    backdrop.setSize({box.width, box.height});
    // The box's right edge is reflected into the backdrop's left edge.
    backdrop.setPosition(stage.window.x - box.left - box.width, box.top);
    // Half the scale, floored, and at least 1: scale 1 or 3 gives 1, and scale 4 gives 2.
    backdrop.setOutlineThickness(std::max(1.f, std::floor(s / 2.f)));

    xpEmpty.setScale(-s, s);
    const sf::FloatRect xpLocal = xpEmpty.getLocalBounds();
    xpEmpty.setOrigin(xpLocal.width / 2.f, xpLocal.height / 2.f);
    xpEmpty.setPosition(onScene(Stage::WIDTH / 2.f, hud::XP_BAR_Y));
    xpTip.sprite.setScale(-s, s);
    xpTip.sprite.setPosition(onScene(hud::XP_TIP_X, hud::XP_BAR_Y));

    Thing* const pops[] = {&killPop, &comboPop, &timePop};
    for (size_t i = 0; i < 3; ++i) {
        pops[i]->sprite.setScale(s, s);
        pops[i]->sprite.setPosition(onScene(hud::STAT_XS[i] + hud::STAT_ICON, hud::STATS_Y));
    }

    sf::Sprite* const buttons[CHOICE_COUNT] = {&menuButton, &restartButton, &leaderboardButton};
    for (int32_t choice = 0; choice < CHOICE_COUNT; ++choice) {
        sf::Sprite& button = *buttons[choice];
        button.setScale(-s, s);
        const sf::FloatRect local = button.getLocalBounds();
        button.setOrigin(local.width / 2.f, local.height / 2.f);
        button.setPosition(onScene(hud::BUTTON_XS[choice], hud::BUTTON_Y));
    }
}

// A value outside the three indices, such as −1, shows every button plain.
void GameOverPanel::showChoice(int32_t choice)
{
    show(menuButton, choice == CHOICE_MENU ? menuHoverTexture : menuTexture);
    show(restartButton, choice == CHOICE_RESTART ? restartHoverTexture : restartTexture);
    show(leaderboardButton, choice == CHOICE_LEADERBOARD ? leaderboardHoverTexture : leaderboardTexture);
}

// Each pop advances only from its appearance time on, so its animation starts at that time.
void GameOverPanel::stepPops(float timer, float dt)
{
    if (timer >= hud::KILLS_APPEAR)
        killPop.update(dt);
    if (timer >= hud::COMBO_APPEARS)
        comboPop.update(dt);
    if (timer >= hud::TIME_APPEARS)
        timePop.update(dt);
}

void GameOverPanel::showResults(const RunResults& run)
{
    scoreText.setString("Score " + std::to_string(run.score));
    if (run.newBest) {
        bestText.setString("New best!");
        bestText.setFillColor(HIGHLIGHT);
    } else {
        // A best of 0 or less leaves the line empty.
        bestText.setString(run.best > 0 ? "Best " + std::to_string(run.best) : "");
        bestText.setFillColor(DIM);
    }
    bestComboText.setString(std::to_string(run.bestCombo));
    timeText.setString(rules::runTimeLabel(run.runTime));
    killsText.setString(std::to_string(run.kills));
    wavesText.setString(run.waves);
    // New strings change the measured widths that centre the texts, so all the texts are placed
    // again.
    placeTexts();
}

void GameOverPanel::showRank(const std::string& line)
{
    // Unchanged text skips re-measuring and re-placing.
    if (rankText.getString() == line)
        return;
    rankText.setString(line);
    place(rankText, Stage::WIDTH / 2.f, Rank, 0.5f);
}

void GameOverPanel::showXp(float fraction, int shown, uint32_t need)
{
    const float s = stage.scale;
    const sf::Vector2u fullSize = xpFullTexture.getSize();
    // The full bar shows that share of its texture's width, at least 0: a 120-pixel texture at
    // 0.25 shows 30 pixels.
    const int width = std::max(0, static_cast<int>(static_cast<float>(fullSize.x) * fraction));
    xpFull.setTextureRect(sf::IntRect(0, 0, width, static_cast<int>(fullSize.y)));
    xpFull.setScale(-s, s);
    // With the origin at its left end and middle height, the negative x scale makes the bar grow
    // toward smaller scene x from the empty bar's right edge.
    xpFull.setOrigin(0.f, static_cast<float>(fullSize.y) / 2.f);
    // Mirrored: the scene's right edge of the empty bar is the left end the player sees.
    const sf::FloatRect empty = xpEmpty.getGlobalBounds();
    xpFull.setPosition(empty.left + empty.width, onScene(0.f, hud::XP_BAR_Y).y);

    const std::string label = std::to_string(shown) + "/" + std::to_string(need) + " XP";
    if (xpText.getString() != label) {
        xpText.setString(label);
        place(xpText, Stage::WIDTH / 2.f, Xp, 0.5f);
    }
}

void GameOverPanel::stepXpTip(float dt, bool unlockShown)
{
    // While the unlock is shown, the unlock animation is named on every step before the tip
    // advances.
    if (unlockShown)
        xpTip.setAnimationNamed("hud/bar_xp_tip_unlock");
    xpTip.update(dt);
}

void GameOverPanel::draw(sf::RenderTarget& scene, float timer, bool withResults, bool leaderboard)
{
    if (timer < hud::PANEL_APPEARS)
        return;
    // The default view puts the panel in window pixels instead of the camera's world view.
    scene.setView(scene.getDefaultView());
    scene.draw(backdrop);
    scene.draw(headingText);
    scene.draw(scoreText);
    scene.draw(bestText);
    scene.draw(rankText);
    scene.draw(restartButton);
    scene.draw(menuButton);
    // The leaderboard button is drawn at full colour only when leaderboard is true; otherwise it
    // is tinted grey.
    leaderboardButton.setColor(leaderboard ? sf::Color::White : sf::Color(hud::GREY, hud::GREY, hud::GREY));
    scene.draw(leaderboardButton);
    // Without results, only the backdrop, the heading, score, best and rank lines and the buttons
    // show. With results, the kills appear at once, and the combo, the time and the XP label join
    // as their timers pass.
    if (!withResults)
        return;
    scene.draw(killPop.sprite);
    scene.draw(killsText);
    if (timer >= hud::COMBO_APPEARS) {
        scene.draw(comboPop.sprite);
        scene.draw(bestComboText);
    }
    if (timer >= hud::TIME_APPEARS) {
        scene.draw(timeText);
        scene.draw(timePop.sprite);
        scene.draw(xpText);
    }
    scene.draw(wavesText);
    scene.draw(xpEmpty);
    scene.draw(xpFull);
    scene.draw(xpTip.sprite);
}
