#include "session/Hud.h"

#include "assets/TextureStore.h"
#include "session/HudLayout.h"
#include "session/RunRules.h"
#include "world/Session.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// The corner pieces, in logical pixels of the stage as the player sees it (x from the left).
constexpr float TEXT_LEFT = 8.f, SCORE_TOP = 5.f;
constexpr float TEXT_GAP = 4.f;           // between the score, the combo and the assist mark
constexpr float HP_MARGIN = 4.f, HP_TOP = 5.f;  // the hit points in the top right corner
constexpr float BADGE_TOP = 3.f;          // the drill badge, just left of the hit points
constexpr float FONT_GRID = 16.f;         // the HUD face's pixel grid (unifont)
constexpr uint32_t DRILL_READY_CHARGE = 24;  // the badge and the arrow show above this
constexpr float COMBO_ARROW_LIFT = 20.f;
constexpr uint32_t FAST_BADGE_COMBO = 48;    // the badge spins faster above this
constexpr float FAST_BADGE_RATE = 2.f;
constexpr float SHIELD_TURN = 180.f;         // drawn turned, but for the dive through the planet
const sf::Color COMBO_TEXT(110, 159, 175, 255);
const sf::Color ASSIST_MARK(255, 236, 160, 230);  // pale gold: noticed, never mistaken for the score

void startAnimation(Thing& thing, const char* animation)
{
    thing.setAnimationNamed(animation);
    thing.stepAnimation(0.f);
}

// The stage of a scene at the HUD scale: the scale comes from the session, the centring here.
Stage stageAt(float s, sf::Vector2f scene)
{
    Stage stage;
    stage.window = scene;
    stage.scale = s;
    stage.origin = {std::floor((scene.x - Stage::WIDTH * s) / 2.f), std::floor((scene.y - Stage::HEIGHT * s) / 2.f)};
    return stage;
}

// A character size for the HUD face: the whole multiple of its grid nearest above `logical`
// pixels at scale s, so every glyph pixel is a whole block of window pixels.
unsigned gridSize(float logical, float s)
{
    return static_cast<unsigned>(FONT_GRID * std::max(1.f, std::ceil(logical * s / FONT_GRID)));
}

// The scene is shown mirrored left to right (app/Display.h): puts a sprite or a text so that the
// player sees its top-left corner at a logical point of the stage.
template <class Item>
void placeOnStage(Item& item, const Stage& stage, float left, float top)
{
    const sf::FloatRect bounds = item.getGlobalBounds();
    const sf::Vector2f seen = stage.at(left, top);
    item.move(stage.window.x - seen.x - (bounds.left + bounds.width), seen.y - bounds.top);
}

// A text stands on whole window pixels, where its glyphs are drawn sharp.
void placeOnStage(sf::Text& text, const Stage& stage, float left, float top)
{
    placeOnStage<sf::Text>(text, stage, left, top);
    text.setPosition(std::round(text.getPosition().x), std::round(text.getPosition().y));
}

// A frame's size in logical pixels.
sf::Vector2f frameSize(const sf::Sprite& sprite)
{
    return {static_cast<float>(sprite.getTextureRect().width), static_cast<float>(sprite.getTextureRect().height)};
}
} // namespace

void drawTurned(sf::RenderTarget& target, sf::Sprite& sprite, float extra, const sf::RenderStates& states, bool flip)
{
    const float rotation = sprite.getRotation();
    const sf::Vector2f scale = sprite.getScale();
    if (extra != 0.f)
        sprite.setRotation(rotation + extra);
    if (flip)
        sprite.setScale(-scale.x, scale.y);
    target.draw(sprite, states);
    if (extra != 0.f)
        sprite.setRotation(rotation);
    if (flip)
        sprite.setScale(scale);
}

Hud::Hud(Session& session, const TextureStore& store, float s)
    : hpCounter(&session), comboBadge(&session), progressTip(&session), shieldFx(&session), comboArrow(&session),
      pictures(store)
{
    startAnimation(shieldFx, "fx/shield/no");
    startAnimation(comboArrow, "fx/combo_arrow");
    startAnimation(hpCounter, "hud/hpcount");
    hpCounter.sprite.setScale(-s, s);
    startAnimation(comboBadge, "fx/combo_arrow");
    comboBadge.sprite.setScale(s, s);

    pictures.loadPicture(progressEmptyTexture, "im/game/quillbarrow/hud/bar_pr_empty.png");
    pictures.loadPicture(progressFullTexture, "im/game/quillbarrow/hud/bar_pr_full.png");
    pictures.loadPicture(progressCursorTexture, "im/game/quillbarrow/hud/bar_pr_cursor.png");
    show(progressEmpty, progressEmptyTexture, true);
    progressEmpty.setScale(s, s);
    progressEmpty.setOrigin(progressEmptyTexture.getSize().x / 2.f, 0.f);

    // Both names hold the same pixel face, whose digits never read as one another.
    scoreFont.loadFromFile("fonts/Score.ttf");
    comboFont.loadFromFile("fonts/Combo.ttf");
    scoreText = sf::Text("00000", scoreFont);
    scoreText.setScale(-1.f, 1.f);
    comboText = sf::Text("x1.0", comboFont);
    comboText.setScale(-1.f, 1.f);
    comboText.setFillColor(COMBO_TEXT);
    comboText.setOutlineColor(sf::Color::White);
    assistMark = sf::Text("ASSIST", scoreFont);
    assistMark.setFillColor(ASSIST_MARK);
}

void Hud::placeHpCounter()
{
    placeOnStage(hpCounter.sprite, stage, Stage::WIDTH - HP_MARGIN - frameSize(hpCounter.sprite).x, HP_TOP);
}

void Hud::startRun(float s, sf::Vector2f scene)
{
    show(progressFull, progressFullTexture, true);
    progressFull.setScale(-s, s);
    show(progressCursor, progressCursorTexture, true);
    progressCursor.setScale(s, s);
    progressCursor.setOrigin(static_cast<float>(progressCursorTexture.getSize().x) / 2.f, 0.f);
    startAnimation(hpCounter, "hud/hpcount");
    startAnimation(progressTip, "hud/bar_pr_tip_a");
    // Laid out once every picture is in place: the tip's position depends on its size.
    layOut(s, scene);
    shownHp = START_HEALTH;
    shownCombo = 0;
    startAnimation(shieldFx, "fx/shield/no");
}

void Hud::layOut(float s, sf::Vector2f scene)
{
    stage = stageAt(s, scene);
    scoreText.setCharacterSize(gridSize(hud::SCORE_SIZE, s));
    scoreText.setScale(-1.f, 1.f);
    comboText.setCharacterSize(gridSize(hud::COMBO_SIZE, s));
    comboText.setScale(-1.f, 1.f);
    assistMark.setCharacterSize(gridSize(hud::ASSIST_SIZE, s));
    assistMark.setScale(-1.f, 1.f);
    // Measuring text makes its glyphs' textures: only a session with a window places the texts.
    // Each stands by its left edge, so a longer number grows to the right.
    if (pictures.textures) {
        placeOnStage(scoreText, stage, TEXT_LEFT, SCORE_TOP);
        const float scoreBottom = (scoreText.getGlobalBounds().top + scoreText.getGlobalBounds().height - stage.origin.y) / s;
        placeOnStage(comboText, stage, TEXT_LEFT, std::ceil(scoreBottom) + TEXT_GAP);
        const float comboBottom = (comboText.getGlobalBounds().top + comboText.getGlobalBounds().height - stage.origin.y) / s;
        placeOnStage(assistMark, stage, TEXT_LEFT, std::ceil(comboBottom) + TEXT_GAP);
    }

    hpCounter.sprite.setScale(-s, s);
    placeHpCounter();
    comboBadge.sprite.setScale(s, s);
    placeOnStage(comboBadge.sprite, stage,
                 Stage::WIDTH - HP_MARGIN - frameSize(hpCounter.sprite).x - frameSize(comboBadge.sprite).x - 1.f,
                 BADGE_TOP);

    show(progressEmpty, progressEmptyTexture, true);
    progressEmpty.setScale(-s, s);
    progressEmpty.setOrigin(static_cast<float>(progressEmptyTexture.getSize().x) / 2.f, 0.f);
    placeOnStage(progressEmpty, stage, hud::PROGRESS_LEFT, hud::PROGRESS_TOP);
    // The tip (the boss's face) stands at the bar's far end.
    progressTip.sprite.setScale(-s, s);
    placeOnStage(progressTip.sprite, stage, hud::PROGRESS_LEFT + frameSize(progressEmpty).x,
                 hud::PROGRESS_TOP - hud::PROGRESS_TIP_LIFT);
}

void Hud::update(const HudSnapshot& run, float s, float dt)
{
    if (!run.player)
        return;

    runCombo = run.combo;
    shieldFx.update(dt);
    if (static_cast<int32_t>(run.combo) != shownCombo) {
        const rules::ShieldChange change = rules::shieldChangeFor(run.combo, static_cast<uint32_t>(shownCombo));
        if (change.play) {
            std::function<void()> onEnd;
            if (change.thenShow) {
                const char* next = change.thenShow;
                onEnd = [this, next] { shieldFx.setAnimationNamed(next); };
            }
            shieldFx.setAnimationNamed(change.play, std::move(onEnd));
        }
    }
    shownCombo = static_cast<int32_t>(run.combo);
    shieldFx.setPolarFrom(run.playerPlace);

    if (run.drillCharge > DRILL_READY_CHARGE) {
        comboArrow.update(dt);
        float angle = run.playerPlace.first;
        float lifted = run.playerRadius + COMBO_ARROW_LIFT;
        comboArrow.setPolar(angle, lifted);
    }

    hpCounter.sprite.setScale(-s, s);
    placeHpCounter();
    if (run.health != shownHp)
        if (const char* name = rules::hpAnimationFor(run.health, shownHp))
            hpCounter.setAnimationNamed(name);
    shownHp = run.health;
    hpCounter.update(dt);

    comboBadge.update(run.combo > FAST_BADGE_COMBO ? FAST_BADGE_RATE * dt : dt);

    scoreText.setString(rules::scoreLabel(run.score));
    comboText.setString(rules::comboLabel(run.combo));
    comboText.setOutlineThickness(rules::comboOutline(run.combo));
}

void Hud::showDrillStarted()
{
    shieldFx.setAnimationNamed("fx/shield/drill_gain", [this] { shieldFx.setAnimationNamed("fx/shield/drill_idle"); });
}

void Hud::showDrillEmerged()
{
    // The combo when the break has played decides the shield's look after it.
    shieldFx.setAnimationNamed("fx/shield/drill_break",
                               [this] { shieldFx.setAnimationNamed(rules::shieldRestingLook(runCombo)); });
}

void Hud::showBossComing()
{
    progressTip.setAnimationNamed("hud/bar_pr_tip_fill", [this] { progressTip.setAnimationNamed("hud/bar_pr_tip_b"); });
}

void Hud::drawAtPlayer(sf::RenderTarget& scene, const HudSnapshot& run, bool passingThrough)
{
    drawTurned(scene, shieldFx.sprite, passingThrough ? 0.f : SHIELD_TURN, sf::RenderStates::Default);
    if (run.drillCharge > DRILL_READY_CHARGE)
        drawTurned(scene, comboArrow.sprite, SHIELD_TURN, sf::RenderStates::Default);
}

void Hud::placeProgress(double progress, float s)
{
    const float p = std::clamp(static_cast<float>(progress), 0.f, 1.f);
    const sf::FloatRect empty = progressEmpty.getGlobalBounds();
    const sf::Vector2u fullSize = progressFullTexture.getSize();
    progressFull.setScale(-s, s);
    progressFull.setTextureRect(
        sf::IntRect(0, 0, static_cast<int>(static_cast<float>(fullSize.x) * p), static_cast<int>(fullSize.y)));
    progressFull.setPosition(empty.left + empty.width, empty.top);
    progressCursor.setScale(s, s);
    const float right = empty.left + empty.width;
    const float x = (1.f - p) * (right - s / 2.f) + p * (empty.left + s / 2.f);
    // On whole window pixels, as the bar it rides.
    const float half = progressCursor.getOrigin().x * s;
    progressCursor.setPosition(std::round(x - half) + half, empty.top + empty.height);
}

void Hud::drawCorner(sf::RenderTarget& scene, const HudSnapshot& run, float s)
{
    const sf::View corner = scene.getDefaultView();
    if (!run.runOver) {
        scene.setView(corner);
        scene.draw(hpCounter.sprite);
        scene.draw(scoreText);
        scene.draw(comboText);
        if (run.assisted)
            scene.draw(assistMark);
    }
    if (run.player && run.drillCharge > DRILL_READY_CHARGE) {
        // The badge stands at HUD coordinates, so it needs the HUD view even after the run ended.
        scene.setView(corner);
        scene.draw(comboBadge.sprite);
    }
    if (run.showsProgress) {
        scene.setView(corner);
        placeProgress(run.progress, s);
        scene.draw(progressTip.sprite);
        scene.draw(progressEmpty);
        scene.draw(progressFull);
        scene.draw(progressCursor);
    }
}
