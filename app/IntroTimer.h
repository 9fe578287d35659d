#pragma once
// The intro screen's timer: the camera waits at the diorama for five seconds of focused time
// (or until confirm is pressed), then glides to the title view, whose arrival shows the title.
class GameStuff;

namespace intro {
constexpr float MOVE_STARTED = 100.f;  // the timer once the move has begun

// One focused frame of the intro; `timer` starts at 0 and is kept by the caller.
void step(GameStuff& game, float& timer, float dt);
} // namespace intro
