// The HUD's corner pieces on the stage: inside it and apart at every window shape, in its one
// pixel face at whole multiples of the face's grid.
#include "LayoutChecks.h"
#include "test_player_world.h"

#include "menus/NullRenderTarget.h"
#include "session/Hud.h"
#include "session/Stage.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The fixture draws the session so the HUD's pieces exist. The helpers forward to the shared
// layout checks, and whole is true only for a value without a fraction: 12.0 passes, 12.5 does
// not.
class HudDrawing : public PlayerWorld {
protected:
    bool drawsTheSession() const override { return true; }

    static sf::FloatRect seen(sf::FloatRect scene, float windowWidth) { return layout::seen(scene, windowWidth); }
    static bool inside(const sf::FloatRect& inner, const sf::FloatRect& outer) { return layout::inside(inner, outer); }
    static bool whole(float value) { return value == std::round(value); }
};

TEST_F(HudDrawing, CornerPiecesStayOnTheStageApartAtEveryWindowShape)
{
    Hud& hud = *game().hud;
    // The snapshot turns on every corner piece at once, with the widest values, so the bounds
    // checked are the largest the corner can take.
    HudSnapshot run;
    run.player = true;
    run.health = 3;
    run.score = 1234567;        // longer than the five digits the score pads to
    run.combo = 990;            // "x100.0"
    run.drillCharge = 30;       // the drill badge shows
    run.showsProgress = true;
    run.progress = 0.37;
    run.assisted = true;
    // Shapes of 16:9, 16:10 and 4:3, from 960x540 up to 3840x2160.
    const sf::Vector2u sizes[] = {{960, 540}, {1280, 800}, {1024, 768}, {3840, 2160}, {1920, 1080}};
    for (const sf::Vector2u size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        const sf::Vector2f scene(size);
        const Stage stage = stageFor(size);
        const float s = stage.scale;
        hud.startRun(s, scene);
        hud.update(run, s, 0.f);
        NullRenderTarget target(size);
        hud.drawCorner(target, run, s);  // places the progress bar's fill and cursor

        // Every text's character size must be a whole multiple of 16.
        for (const sf::Text* text : {&hud.scoreText, &hud.comboText, &hud.assistMark})
            EXPECT_EQ(text->getCharacterSize() % 16u, 0u) << std::string(text->getString());

        const std::vector<std::pair<const char*, sf::FloatRect>> pieces = {
            {"score", hud.scoreText.getGlobalBounds()},
            {"combo", hud.comboText.getGlobalBounds()},
            {"assist", hud.assistMark.getGlobalBounds()},
            {"hit points", hud.hpCounter.sprite.getGlobalBounds()},
            {"drill badge", hud.comboBadge.sprite.getGlobalBounds()},
            {"progress bar", hud.progressEmpty.getGlobalBounds()},
            {"progress tip", hud.progressTip.sprite.getGlobalBounds()},
            {"progress cursor", hud.progressCursor.getGlobalBounds()},
        };
        const sf::FloatRect onStage = stage.rect(0.f, 0.f, Stage::WIDTH, Stage::HEIGHT);
        // Each piece must lie on the stage. The inner loop starts at i + 1 so each pair is tested
        // once: 8 pieces give 28 pairs.
        for (size_t i = 0; i < pieces.size(); ++i) {
            const sf::FloatRect a = seen(pieces[i].second, scene.x);
            EXPECT_TRUE(inside(a, onStage)) << pieces[i].first;
            for (size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(a.intersects(seen(pieces[j].second, scene.x)))
                    << pieces[i].first << " overlaps " << pieces[j].first;
        }
        // Pictures on whole window pixels, so every art pixel is a square block.
        for (const sf::Sprite* sprite : {&hud.hpCounter.sprite, &hud.comboBadge.sprite, &hud.progressEmpty,
                                         &hud.progressTip.sprite, &hud.progressCursor, &hud.progressFull}) {
            const sf::FloatRect bounds = sprite->getGlobalBounds();
            // The top-left corner must fall on whole pixels for every sprite, including the
            // progress fill, which is not in the overlap list.
            EXPECT_TRUE(whole(bounds.left) && whole(bounds.top)) << bounds.left << ", " << bounds.top;
            // The absolute value lets a mirrored sprite, with a negative x scale, pass at the
            // stage scale.
            EXPECT_FLOAT_EQ(std::abs(sprite->getScale().x), s);
        }
    }
}
