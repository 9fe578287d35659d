#pragma once
// A menu's UI sound ("UI/Select", "UI/Move"): to the hook a test sets, or else through the
// session's sound runtime, whatever the run's state.
#include <functional>
#include <string>

class GameStuff;

using UiSoundHook = std::function<void(const std::string&)>;

void playUiSound(const UiSoundHook& hook, GameStuff* session, const std::string& name);
