// The world's drawing: the sky with its parallax layers, the planet, the title props, every
// object in list (kind) order with its layer, shader and extra rotation, the player on top, then
// the HUD and the game-over panel. Objects go through sprite batches: a run of objects on one
// atlas page, one layer and one set of render states is one draw call.
#include "session/GameStuff.h"
#include "session/SpriteBatch.h"

#include "waves/GameMode.h"
#include "world/Effects.h"
#include "world/Player.h"

#include <cmath>

namespace {
constexpr std::array<float, 4> PARALLAX_FACTORS = {0.54f, 0.7f, 0.2f, 0.075f};
enum Layer { LayerA = 0, LayerB = 1, LayerC = 2, LayerD = 3 };
constexpr float VIEW_BELOW_GROUND = 20.f;
const sf::Color SKY(24, 24, 56, 255);

bool created(const sf::RenderTexture& texture) { return texture.getSize().x > 0; }

// The stem layer is laid over the whole scene. Drawing a sprite into it with this blend clears
// the layer under the sprite's opaque pixels (its soft edge leaves a dark outline), so whatever
// the scene shows there stays in sight.
const sf::RenderStates CUT_OUT(sf::BlendMode(sf::BlendMode::Zero, sf::BlendMode::OneMinusSrcAlpha));
}

void GameStuff::draw(bool windowFocused)
{
    // Pictures loading behind the screens go up a slice a frame; whatever this frame shows of the
    // moon set is complete before it is drawn.
    if (!assets.keepLoading() && hardMode && !assets.setReady(TextureStore::MOON_SET))
        assets.finishLoading();
    const sf::View V = camera.view;
    std::array<sf::View, 4> layers = {V, V, V, V};
    if (state == SessionState::Playing && !camera.moving) {
        if (camera.angleDelta >= 180.f)
            camera.angleDelta -= 360.f;
        else if (camera.angleDelta <= -180.f)
            camera.angleDelta += 360.f;
        if (windowFocused)
            for (size_t i = 0; i < parallaxAngles.size(); ++i)
                parallaxAngles[i] += camera.angleDelta * PARALLAX_FACTORS[i];
        const Player* player = findPlayer();
        const bool alive = player && player->health.get() > 0;
        const float d = alive || !player ? planetRadius() - VIEW_BELOW_GROUND : player->radius - VIEW_BELOW_GROUND;
        for (size_t i = 0; i < layers.size(); ++i) {
            const float a = parallaxAngles[i];
            layers[i].setRotation(a + 90.f);
            layers[i].setCenter(PLANET_CENTRE_X + d * std::cos(a * DEG_TO_RAD), PLANET_CENTRE_Y + d * std::sin(a * DEG_TO_RAD));
        }
    }

    canvas->sceneTexture.clear(SKY);
    if (created(canvas->layerTexture))
        canvas->layerTexture.clear(sf::Color::Transparent);
    if (created(canvas->silhouetteTexture))
        canvas->silhouetteTexture.clear(sf::Color::Transparent);
    canvas->sceneTexture.setView(V);
    if (created(canvas->layerTexture))
        canvas->layerTexture.setView(V);
    if (created(canvas->silhouetteTexture))
        canvas->silhouetteTexture.setView(V);

    canvas->sceneTexture.setView(layers[LayerD]);
    canvas->sceneTexture.draw(starField, sf::RenderStates(assets.stars.texture()));
    canvas->sceneTexture.setView(layers[LayerC]);
    canvas->sceneTexture.draw(cloudLayerA.sprite);
    canvas->sceneTexture.setView(layers[LayerA]);
    canvas->sceneTexture.draw(cloudLayerB.sprite);
    canvas->sceneTexture.setView(V);
    canvas->sceneTexture.draw(planet.sprite);

    {
        SpriteBatch& scene = canvas->sceneBatch;
        if (state == SessionState::Idle)
            for (Thing& prop : titleProps)
                scene.add(prop.sprite, sf::RenderStates::Default);
        drawObjects(V, layers, scene, canvas->layerBatch, canvas->silhouetteBatch);
    }

    if (state == SessionState::Playing || state == SessionState::RunOver) {
        const HudSnapshot run = hudSnapshot();
        if (Player* player = findPlayer()) {
            canvas->sceneTexture.draw(player->sprite);
            if (created(canvas->silhouetteTexture))
                canvas->silhouetteTexture.draw(player->sprite, CUT_OUT);
            hud->drawAtPlayer(canvas->sceneTexture, run, passingThrough);
        }
        hud->drawCorner(canvas->sceneTexture, run, hudScale());
    }
    if (state == SessionState::RunOver)
        panel->draw(canvas->sceneTexture, gameOverTimer, mode && mode->awardsXp, onlineAvailable());
}

void GameStuff::drawObjects(const sf::View& main, const std::array<sf::View, 4>& layers, SpriteBatch& scene,
                            SpriteBatch& layer, SpriteBatch& silhouette)
{
    const sf::View* current = &main;
    auto use = [&](const sf::View& view) {
        if (current != &view) {
            scene.flush();
            canvas->sceneTexture.setView(view);
            current = &view;
        }
    };
    const sf::RenderStates& plain = sf::RenderStates::Default;
    for (const auto& entry : objects) {
        Thing& object = *entry;
        switch (object.kind) {
        case kind::Moon:
            use(layers[LayerC]);
            scene.add(object.sprite, plain);
            break;
        case kind::CloudBig:
            use(layers[LayerA]);
            scene.add(object.sprite, plain);
            break;
        case kind::CloudSmall:
            use(layers[LayerB]);
            scene.add(object.sprite, plain);
            break;
        case kind::Trail: {
            // Each piece has uniforms of its own: a draw of its own.
            use(main);
            scene.flush();
            const auto& trail = static_cast<const FXTrail&>(object);
            canvas->comboFlashShader.setUniform("time", trail.runTime);
            canvas->comboFlashShader.setUniform("combo", trail.combo);
            canvas->sceneTexture.draw(object.sprite, canvas->comboFlashStates);
            break;
        }
        case kind::BossStem:
            if (created(canvas->silhouetteTexture))
                silhouette.add(object.sprite, canvas->additiveStates);
            break;
        case kind::Fume:
            if (created(canvas->layerTexture))
                layer.add(object.sprite, canvas->opaqueLumaStates, object.drawRotation());
            break;
        case kind::BossVineHead:
            // The spear is what hurts: keep it in front of the stems it lays.
            use(main);
            scene.add(object.sprite, plain, object.drawRotation());
            if (created(canvas->silhouetteTexture))
                silhouette.add(object.sprite, CUT_OUT, object.drawRotation());
            break;
        case kind::Hidden:
            break;
        case kind::ComboBanner:
            use(main);
            scene.add(object.sprite, canvas->comboStates, 180.f, true);
            break;
        default:
            use(main);
            for (Thing* child : object.children())
                scene.add(child->sprite, plain, child->drawRotation());
            scene.add(object.sprite, plain, object.drawRotation());
            break;
        }
    }
    use(main);
    scene.flush();
    layer.flush();
    silhouette.flush();
}
