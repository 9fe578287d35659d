// Stand-ins for the two session calls a Thing makes, so the sound tests can be built on their
// own (target sound_tests) while the rest of the game is still being put together.
#include "session/GameStuff.h"

const Animation* GameStuff::findAnimation(const std::string&) const { return nullptr; }
void GameStuff::onKill() {}
