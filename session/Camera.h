#pragma once
// Camera: the view through which the world is drawn. It glides between screen positions with
// timed moves (calling a callback on arrival) and, during a run, follows the player round the
// rim with a lean in the running direction, a zoom out when high or on a long combo, and jolts.
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/System/Vector2.hpp>

#include <functional>

class Session;
struct SaveData;

class Camera {
public:
    static constexpr float FOLLOW_ZOOM_NEAR = 1.125f;
    static constexpr float FOLLOW_ZOOM_FAR = 1.75f;

    // `owner`: the player it follows, the planet and the engine of its jolts. `window`: the
    // saved settings, whose window size shapes the view. The view starts as `scene`'s when that
    // texture exists, else as the saved window's.
    explicit Camera(Session* owner = nullptr, const SaveData* window = nullptr,
                    const sf::RenderTexture* scene = nullptr);

    // Starts a timed move to PLANET_CENTRE + offset, turning the short way to `angle`.
    void moveTo(sf::Vector2f offset, float angle, std::function<void()> onArrive);
    // A short jolt; ignored while a move runs.
    void shake();
    void update(float dt);
    // The intro's resting place: parked far to the right of the planet, at rotation 0.
    void parkForIntro();
    // Width and height of the view at the given zoom for the current window size.
    sf::Vector2f viewSize(float atZoom) const;

    float shakeTime = 0.f;
    sf::Vector2f shakeOffset{0.f, 0.f};
    // Off when the player turned screen shake off: a jolt then moves nothing, though it still
    // takes its draws, so the world's randomness stays the same.
    bool jolts = true;
    float zoom = 1.0f;
    float targetZoom = FOLLOW_ZOOM_FAR;
    float zoomHold = 0.f;
    float previousAngle = -90.f;
    float angle = -90.f;
    float leanTarget = 0.f;
    float lean = 0.f;
    float leanProgress = 0.f;
    float leanDelta = 0.f;
    float leanStart = 0.f;
    bool leanDone = true;
    bool playerAlive = true;
    bool moving = true;
    float moveElapsed = 0.f;
    float moveTargetAngle = 0.f;
    float moveAngle = 0.f;
    float moveStartAngle = 0.f;
    float moveDuration = 0.5f;
    float moveStartZoom = FOLLOW_ZOOM_NEAR;
    float moveEndZoom = FOLLOW_ZOOM_NEAR;
    sf::Vector2f moveStart{0.f, 0.f};
    sf::Vector2f moveTarget{0.f, 0.f};
    std::function<void()> onArrive;
    sf::View view;
    Session* owner = nullptr;
    const SaveData* window = nullptr;
    float angleDelta = 0.f;

private:
    void updateMove(float dt);
    void updateFollow(float dt);
    void glideLean(float goal, float rate, float dt);
};
