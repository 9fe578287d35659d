/*
 * Steers the view the world is drawn through, in one of two modes picked by `moving` on each
 * update. A move interpolates centre, rotation and zoom linearly from what moveTo or parkForIntro
 * set, and once its time runs out it snaps to the target and runs the arrival callback. Following
 * places the view just inside the rim under the player. It adds an eased lean, a zoom change held
 * back briefly when coming in, and the offset left by shake. Both modes size the view through
 * viewSize, which keeps the stage's whole-number scale.
 */
#include "session/Camera.h"

#include "platform/SaveData.h"
#include "session/Stage.h"
#include "world/Player.h"
#include "world/Session.h"

#include <cmath>
#include <random>

namespace {
constexpr float SHAKE_TIME = 0.1f;
constexpr float SHAKE_STRENGTH = 1.5f;
constexpr float LEAN_ANGLE = 8.25f;
constexpr float STILL_LEAN_RATE = 0.5f;   // the lean returns to 0 over 2 s
constexpr float ZOOM_RATE = 1.f / 1.65f;  // zoom units per second
constexpr float ZOOM_HOLD = 0.1f;         // stay zoomed out this long after the reason ends
constexpr float HIGH_ABOVE_GROUND = 70.f;
constexpr unsigned FAR_ZOOM_COMBO = 4;
constexpr float VIEW_BELOW_GROUND = 20.f; // the view centre sits this far inside the rim
constexpr float INTRO_PARK_X = 1112.f;
constexpr double PI_APPROX = 3.14159;

// engine() yields 0 to 2^32 − 1, and dividing by 2^32 gives [0, 1): a draw of 0 gives −1 and a
// draw of 2^31 gives 0.
float unitFromDraw(std::mt19937& engine)
{
    // One 32-bit draw spread over [-1, 1).
    return static_cast<float>(static_cast<double>(engine()) / 4294967296.0 * 2.0 - 1.0);
}
}

Camera::Camera(Session* game, const SaveData* windowSettings, const sf::RenderTexture* scene)
    : owner(game), window(windowSettings)
{
    if (scene && scene->getSize().x > 0)
        view = scene->getDefaultView();
    else if (window)
        view = sf::View(sf::FloatRect(0.f, 0.f, static_cast<float>(window->windowWidth),
                                      static_cast<float>(window->windowHeight)));
    // zoom multiplies the size, so a stage scale of 3 leaves a view a third as large, with each
    // world pixel covering three screen pixels.
    if ((scene || window) && view.getSize().x > 0.f)
        view.zoom(1.f / stageFor(view.getSize()).scale);
}

sf::Vector2f Camera::viewSize(float atZoom) const
{
    sf::Vector2f size(Stage::WIDTH, Stage::HEIGHT);
    if (window && window->windowWidth > 0) {
        // The world's pixels are the stage's: the same whole-number scale as the menus and HUD.
        const sf::Vector2f windowSize(static_cast<float>(window->windowWidth), static_cast<float>(window->windowHeight));
        size = windowSize / stageFor(windowSize).scale;
    }
    return size * atZoom;
}

void Camera::moveTo(sf::Vector2f offset, float targetAngle, std::function<void()> callback)
{
    angleDelta = 0.f;
    moveAngle = view.getRotation();
    // The target is kept within 180° of the current rotation: from 170° to −170°, d is −340, so
    // the move heads for 190° and turns only 20°.
    const float d = targetAngle - moveAngle;
    if (d > 180.f)
        moveTargetAngle = targetAngle - 360.f;
    else if (d < -180.f)
        moveTargetAngle = targetAngle + 360.f;
    else
        moveTargetAngle = targetAngle;
    moveElapsed = 0.f;
    moving = true;
    moveTarget = sf::Vector2f(PLANET_CENTRE_X, PLANET_CENTRE_Y) + offset;
    onArrive = std::move(callback);
    // moveTo leaves moveStartZoom and moveEndZoom as they are, so the zoom during this move
    // follows whatever values they hold.
    moveStart = view.getCenter();
    moveStartAngle = view.getRotation();
}

void Camera::shake()
{
    if (moving || !owner)
        return;
    shakeTime = SHAKE_TIME;
    const float first = unitFromDraw(owner->randomness().world);
    const float second = unitFromDraw(owner->randomness().world);
    // The offset is scaled by zoom so a jolt covers about the same screen distance whether the
    // view is near or far.
    shakeOffset = jolts ? sf::Vector2f(second, first) * zoom * SHAKE_STRENGTH : sf::Vector2f();
}

void Camera::parkForIntro()
{
    const sf::Vector2f spot(PLANET_CENTRE_X + INTRO_PARK_X, PLANET_CENTRE_Y);
    view.setCenter(spot);
    moveStart = spot;
    moveTarget = spot;
    view.setRotation(0.f);
    moveTargetAngle = 0.f;
    // Elapsed time already stands at the duration, so the next update passes it and snaps to this
    // same spot with no callback, and the camera stays parked while moving stays set.
    moveElapsed = moveDuration;
    onArrive = nullptr;
    moveStartZoom = FOLLOW_ZOOM_NEAR;
    moveEndZoom = FOLLOW_ZOOM_NEAR;
    moving = true;
}

void Camera::update(float dt)
{
    if (moving)
        updateMove(dt);
    else
        updateFollow(dt);
}

void Camera::updateMove(float dt)
{
    moveElapsed += dt;
    if (moveElapsed > moveDuration) {
        view.setCenter(moveTarget);
        view.setRotation(moveTargetAngle);
        if (onArrive) {
            // The callback may start another move (and so replace itself): run it from a copy.
            std::function<void()> callback = std::move(onArrive);
            onArrive = nullptr;
            callback();
        }
        return;
    }
    // Centre, rotation and zoom are interpolated linearly; the guard keeps a zero duration from
    // dividing by zero.
    const float t = moveDuration > 0.f ? moveElapsed / moveDuration : 1.f;
    view.setCenter((1.f - t) * moveStart + t * moveTarget);
    moveAngle = (1.f - t) * moveStartAngle + t * moveTargetAngle;
    view.setRotation(moveAngle);
    zoom = (1.f - t) * moveStartZoom + t * moveEndZoom;
    view.setSize(viewSize(zoom));
}

// Eases lean from leanStart to the goal along (1 − cos pπ)/2 over 1/rate seconds: 1 s while
// running, 2 s at rate 0.5. A new goal is taken only once the glide in progress is done, and the
// new glide starts from the current lean; halfway through a glide of 8.25, the lean has moved by
// about 4.125.
void Camera::glideLean(float goal, float rate, float dt)
{
    if (leanDone) {
        if (leanTarget != goal) {
            leanDone = false;
            leanProgress = 0.f;
            leanTarget = goal;
            leanStart = lean;
            leanDelta = goal - lean;
        }
    } else {
        leanProgress += dt * rate;
        if (leanProgress >= 1.f) {
            leanDone = true;
            leanProgress = 1.f;
        }
    }
    const double p = leanProgress;
    lean = static_cast<float>(leanStart + leanDelta * (1.0 - std::cos(p * PI_APPROX)) / 2.0);
}

void Camera::updateFollow(float dt)
{
    if (shakeTime > 0.f) {
        shakeTime -= dt;
        if (shakeTime <= 0.f) {
            shakeTime = 0.f;
            shakeOffset = {0.f, 0.f};
        }
    }
    Player* player = owner ? owner->findPlayer() : nullptr;
    if (!player)
        return;
    const float planetRadius = owner->planetRadius();
    playerAlive = player->health.get() != 0;
    // zoomHold counts time while the previous frame's target was near. Zooming back in therefore
    // waits ZOOM_HOLD after the far reason ends, while zooming out starts at once; going from 1.75
    // to 1.125 then takes about 1.03 s at ZOOM_RATE.
    if (targetZoom == FOLLOW_ZOOM_NEAR)
        zoomHold += dt;
    else
        zoomHold = 0.f;
    targetZoom = (player->radius > planetRadius + HIGH_ABOVE_GROUND || player->combo.get() > FAR_ZOOM_COMBO)
                     ? FOLLOW_ZOOM_FAR
                     : FOLLOW_ZOOM_NEAR;
    if (!playerAlive)
        targetZoom = FOLLOW_ZOOM_NEAR;

    const float speed = player->angularVelocity();
    if (speed == 0.f || !playerAlive)
        glideLean(0.f, STILL_LEAN_RATE, dt);
    else
        glideLean(player->sprite.getScale().x > 0.f ? LEAN_ANGLE : -LEAN_ANGLE, 1.f, dt);

    angle = player->rotation() - 90.f + lean;
    // While the player is alive, the view centre rides 20 units inside the rim under the player;
    // once dead, it follows the player's own radius.
    const float distance = playerAlive ? planetRadius - VIEW_BELOW_GROUND : player->radius - VIEW_BELOW_GROUND;
    const float rad = angle * DEG_TO_RAD;
    view.setCenter(PLANET_CENTRE_X + std::cos(rad) * distance, PLANET_CENTRE_Y + std::sin(rad) * distance);
    // Turning by angle + 90 keeps the planet centre straight below the view centre: at angle −90
    // the view sits above the centre, unrotated.
    view.setRotation(angle + 90.f);
    view.move(shakeOffset);

    if (zoom != targetZoom) {
        if (zoom > targetZoom && zoomHold >= ZOOM_HOLD) {
            zoom = std::max(zoom - dt * ZOOM_RATE, targetZoom);
            view.setSize(viewSize(zoom));
        } else if (zoom < targetZoom) {
            zoom = std::min(zoom + dt * ZOOM_RATE, targetZoom);
            view.setSize(viewSize(zoom));
        } else {
            view.setSize(viewSize(zoom));
        }
    }
    angleDelta = angle - previousAngle;
    previousAngle = angle;
}
