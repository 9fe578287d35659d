/*
 * Collects sprites as pre-transformed textured triangles in one vertex list and draws them in a
 * single call per run of equal texture, shader and blend mode. add flushes the old run before
 * switching to a new one, and the destructor flushes whatever is left.
 */
#include "session/SpriteBatch.h"

#include <SFML/Graphics/Transformable.hpp>

namespace {
bool sameDraw(const sf::RenderStates& a, const sf::RenderStates& b)
{
    // Transforms are left out of the comparison because each vertex already carries its sprite's
    // full transform.
    return a.texture == b.texture && a.shader == b.shader && a.blendMode == b.blendMode;
}
}  // namespace

void SpriteBatch::add(const sf::Sprite& sprite, const sf::RenderStates& states, float extra, bool flip)
{
    // Identity, because states.transform is multiplied into the vertices below; drawing with it
    // again would apply it twice.
    sf::RenderStates next(states.blendMode, sf::Transform::Identity, sprite.getTexture(), states.shader);
    // Flushes while gathered still holds the old run's states, so those vertices draw with their
    // own texture.
    if (!vertices.empty() && !sameDraw(next, gathered))
        flush();
    gathered = next;

    // The sprite's transform with the extra turn and mirror, made as the sprite makes its own.
    sf::Transformable placed;
    placed.setOrigin(sprite.getOrigin());
    placed.setPosition(sprite.getPosition());
    placed.setRotation(sprite.getRotation() + extra);
    const sf::Vector2f scale = sprite.getScale();
    // A negative x scale mirrors the quad about the sprite's origin.
    placed.setScale(flip ? -scale.x : scale.x, scale.y);
    sf::Transform transform = states.transform;
    transform *= placed.getTransform();

    // The corners and texture coordinates of sf::Sprite, in its triangle strip's two triangles.
    const sf::FloatRect bounds = sprite.getLocalBounds();
    const sf::IntRect rect = sprite.getTextureRect();
    const float left = static_cast<float>(rect.left), top = static_cast<float>(rect.top);
    const float right = left + static_cast<float>(rect.width), bottom = top + static_cast<float>(rect.height);
    const sf::Color colour = sprite.getColor();
    const sf::Vertex corner[4] = {
        {transform.transformPoint(0.f, 0.f), colour, {left, top}},
        {transform.transformPoint(0.f, bounds.height), colour, {left, bottom}},
        {transform.transformPoint(bounds.width, 0.f), colour, {right, top}},
        {transform.transformPoint(bounds.width, bounds.height), colour, {right, bottom}},
    };
    // Strip order 0-1-2-3 becomes the triangles 0,1,2 and 2,1,3, six vertices per sprite.
    for (const int i : {0, 1, 2, 2, 1, 3})
        vertices.push_back(corner[i]);
}

void SpriteBatch::flush()
{
    // No draw call for an empty batch.
    if (vertices.empty())
        return;
    target.draw(vertices.data(), vertices.size(), sf::Triangles, gathered);
    vertices.clear();
}
