/*
 * Runs the intro in three phases kept in the caller's timer: parked and counting while under WAIT,
 * one frame that starts the glide, and idle once the timer holds MOVE_STARTED, which is past
 * TIMER_LIMIT.
 */
#include "app/IntroTimer.h"

#include "app/ProcessState.h"
#include "session/GameStuff.h"

namespace intro {
namespace {
constexpr float WAIT = 5.f;
constexpr float TIMER_LIMIT = 50.f;
constexpr float SKIP = 10.f;
constexpr float SKIP_CONFIRM = 0.75f;
constexpr float MOVE_TIME = 2.5f;
constexpr float MENU_MOVE_TIME = 0.5f;
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;
}

void step(GameStuff& game, float& timer, float dt)
{
    Camera& camera = game.camera;
    if (timer >= WAIT && timer < TIMER_LIMIT) {
        camera.moveDuration = MOVE_TIME;
        GameStuff* session = &game;
        camera.moveTo(TITLE_VIEW_OFFSET, TITLE_VIEW_ANGLE, [session] {
            currentScreen = Screen::Title;
            session->camera.moveDuration = MENU_MOVE_TIME;
        });
        timer = MOVE_STARTED;
    } else if (timer < WAIT) {
        camera.parkForIntro();
        timer += dt;
        // A skip sets the timer to SKIP, which is past WAIT, so the glide starts on the next call.
        if (game.input.jump.change > SKIP_CONFIRM)
            timer = SKIP;
    }
}
} // namespace intro
