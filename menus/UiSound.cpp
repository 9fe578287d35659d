/*
 * Sends a UI sound to the test hook if one is set, else to session audio, else nowhere.
 */
#include "menus/UiSound.h"

#include "audio/SessionAudio.h"
#include "session/GameStuff.h"

void playUiSound(const UiSoundHook& hook, GameStuff* session, const std::string& name)
{
    if (hook)
        hook(name);
    else if (session && session->audio)
        session->audio->playOneShot(name, "", 0.f, true);
}
