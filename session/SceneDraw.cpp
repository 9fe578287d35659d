// The world's drawing: the sky with its parallax layers, the planet, the title props, every
// object in list (kind) order with its layer, shader and extra rotation, the player on top, then
// the HUD and the game-over panel.
#include "session/GameStuff.h"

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

    sceneTexture.clear(SKY);
    if (created(layerTexture))
        layerTexture.clear(sf::Color::Transparent);
    if (created(silhouetteTexture))
        silhouetteTexture.clear(sf::Color::Transparent);
    sceneTexture.setView(V);
    if (created(layerTexture))
        layerTexture.setView(V);
    if (created(silhouetteTexture))
        silhouetteTexture.setView(V);

    sceneTexture.setView(layers[LayerD]);
    sceneTexture.draw(starField, sf::RenderStates(&assets.stars));
    sceneTexture.setView(layers[LayerC]);
    sceneTexture.draw(cloudLayerA.sprite);
    sceneTexture.setView(layers[LayerA]);
    sceneTexture.draw(cloudLayerB.sprite);
    sceneTexture.setView(V);
    sceneTexture.draw(planet.sprite);

    if (state == SessionState::Idle)
        for (Thing& prop : titleProps)
            sceneTexture.draw(prop.sprite);

    drawObjects(V, layers);

    if (state == SessionState::Playing || state == SessionState::RunOver) {
        const HudSnapshot run = hudSnapshot();
        if (Player* player = findPlayer()) {
            sceneTexture.draw(player->sprite);
            if (created(silhouetteTexture))
                silhouetteTexture.draw(player->sprite, CUT_OUT);
            hud->drawAtPlayer(sceneTexture, run, passingThrough);
        }
        hud->drawCorner(sceneTexture, run, hudScale());
    }
    if (state == SessionState::RunOver)
        panel->draw(sceneTexture, gameOverTimer, mode && mode->awardsXp, onlineAvailable());
}

void GameStuff::drawObjects(const sf::View& main, const std::array<sf::View, 4>& layers)
{
    const sf::View* current = &main;
    auto use = [&](const sf::View& view) {
        if (current != &view) {
            sceneTexture.setView(view);
            current = &view;
        }
    };
    for (const auto& entry : objects) {
        Thing& object = *entry;
        switch (object.kind) {
        case kind::Moon:
            use(layers[LayerC]);
            sceneTexture.draw(object.sprite);
            break;
        case kind::CloudBig:
            use(layers[LayerA]);
            sceneTexture.draw(object.sprite);
            break;
        case kind::CloudSmall:
            use(layers[LayerB]);
            sceneTexture.draw(object.sprite);
            break;
        case kind::Trail: {
            use(main);
            const auto& trail = static_cast<const FXTrail&>(object);
            comboFlashShader.setUniform("time", trail.runTime);
            comboFlashShader.setUniform("combo", trail.combo);
            sceneTexture.draw(object.sprite, comboFlashStates);
            break;
        }
        case kind::BossStem:
            if (created(silhouetteTexture))
                silhouetteTexture.draw(object.sprite, additiveStates);
            break;
        case kind::Fume:
            if (created(layerTexture))
                drawTurned(layerTexture, object.sprite, object.drawRotation(), opaqueLumaStates);
            break;
        case kind::BossVineHead:
            // The spear is what hurts: keep it in front of the stems it lays.
            use(main);
            drawTurned(sceneTexture, object.sprite, object.drawRotation(), sf::RenderStates::Default);
            if (created(silhouetteTexture))
                drawTurned(silhouetteTexture, object.sprite, object.drawRotation(), CUT_OUT);
            break;
        case kind::Hidden:
            break;
        case kind::ComboBanner:
            use(main);
            drawTurned(sceneTexture, object.sprite, 180.f, comboStates, true);
            break;
        default:
            use(main);
            for (Thing* child : object.children())
                drawTurned(sceneTexture, child->sprite, child->drawRotation(), sf::RenderStates::Default);
            drawTurned(sceneTexture, object.sprite, object.drawRotation(), sf::RenderStates::Default);
            break;
        }
    }
    use(main);
}
