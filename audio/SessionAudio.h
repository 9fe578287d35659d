#pragma once
// SessionAudio: the session's side of the sound runtime. It starts and stops the runtime,
// plays one-shots and looped sounds by event name, keeps the music and the pause and XP
// sounds, and moves the sounds attached to world objects round the planet every frame.
#include "audio/EventSystem.h"
#include "world/SessionState.h"

#include <memory>
#include <string>
#include <vector>

class Thing;

class SessionAudio {
public:
    using Instance = audio::EventInstance;

    // The paths of the four banks, loaded in this order.
    static const char* const BANK_PATHS[4];

    // Creates and initialises the runtime, loads the banks and starts the music when musicOn.
    // The two references must outlive this object; they are read on every call.
    SessionAudio(const SessionState& state, const bool& musicOn,
                 audio::OutputMode output = audio::OutputMode::Device);
    ~SessionAudio();
    SessionAudio(const SessionAudio&) = delete;
    SessionAudio& operator=(const SessionAudio&) = delete;

    // The runtime's update, once per session update.
    void update();

    // Fire and forget. Skipped while the session is not playing unless `always`; an event
    // that is not a one-shot is never played this way.
    void playOneShot(const std::string& name, const std::string& parameterName = "", float value = 0.f,
                     bool always = false);
    // Releases `previous`, then starts a looping (not one-shot) event and returns it; null for
    // one-shots and unknown names.
    Instance* startLooped(const std::string& name, const std::string& parameterName, float value,
                          Instance* previous);

    // The player's volumes, 0 to 100: the music's and every other sound's.
    void setVolumes(int music, int effects);
    void startMusic();
    void stopMusic();                 // fades out; the instance stays
    void setMusicParameter(const std::string& name, float value);
    void stopMusicNow();
    void finishMusic();               // a won run: "GameComplete" = 1, then release and forget
    void restartMusicForRun();
    void updatePauseSound();
    void cuePauseSound();
    void stopXpSound();

    // Sounds attached to world objects.
    void attach(const std::string& name, Thing* emitter, const std::string& parameterName,
                const float* valueSource);
    void detach(const Thing* emitter);
    void orphan(const Thing* emitter);
    void clearAttached();
    void setListener(Thing* listener);
    void updateAttached(float dt);

    // "distance" for an emitter and a listener at these polar angles: the listener's angle
    // minus the emitter's, wrapped into [-180, 180].
    static float distanceBetween(float emitterAngle, float listenerAngle);

    audio::System* system() { return studio.get(); }
    size_t attachedCount() const { return attached.size(); }
    Instance* attachedInstance(size_t index) const { return attached.at(index).instance; }
    const Thing* listener() const { return listenerThing; }

    Instance* musicInstance = nullptr;
    Instance* pauseSound = nullptr;
    Instance* xpSound = nullptr;
    int lastResult = 0;

private:
    struct AttachedSound {
        float lastAngle = 0.f;
        const float* valueSource = nullptr;
        std::string parameterName;
        const Thing* emitter = nullptr;   // null once orphaned: the sound stays at lastAngle
        Instance* instance = nullptr;
    };

    audio::EventDescription* find(const std::string& path);
    void store(audio::Result result) { lastResult = static_cast<int>(result); }

    const SessionState& state;
    const bool& musicOn;
    std::unique_ptr<audio::System> studio;
    std::vector<AttachedSound> attached;
    Thing* listenerThing = nullptr;
};
