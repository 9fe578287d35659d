/*
 * Drives the sound runtime for one session: the constructor creates the runtime, loads the banks
 * in BANK_PATHS order and may start the music, and the destructor stops the music and releases the
 * runtime. One-shots, loops, the music and the pause and XP sounds are event instances created
 * from descriptions found by path. Sounds attached to world objects live in `attached`; each frame
 * updateAttached gives each one a "distance" from its emitter's polar angle to the listener's and
 * drops the ones that have stopped. Every runtime call's result goes through store, so lastResult
 * holds only the latest one.
 */
#include "audio/SessionAudio.h"

#include "world/Thing.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int STUDIO_CHANNELS = 512;
constexpr float POLAR_OFFSET = 90.f;  // a Thing's polar angle is its rotation - 90
const std::string EVENT_PREFIX = "event:/";
const std::string MUSIC_PATH = "event:/Music/Main";
const std::string PAUSE_PATH = "event:/UI/Pause";
// The parameters restartMusicForRun sets back to 0 before it starts the music again.
const char* const MUSIC_PARAMETERS[] = {"Difficulty", "Plumes", "Scrubs", "Bulbs", "GameComplete"};

float polarAngle(const Thing& thing)
{
    return thing.rotation() - POLAR_OFFSET;
}
}  // namespace

const char* const SessionAudio::BANK_PATHS[4] = {
    "sound/Master Bank.strings.bank",
    "sound/Master Bank.bank",
    "sound/Gameplay.bank",
    "sound/Music.bank",
};

SessionAudio::SessionAudio(const SessionState& sessionState, const bool& musicSetting, audio::OutputMode output)
    : state(sessionState), musicOn(musicSetting)
{
    store(audio::System::create(studio));
    store(studio->initialize(STUDIO_CHANNELS, output));
    // Loaded in BANK_PATHS order, so the strings bank comes first.
    for (const char* path : BANK_PATHS)
        store(studio->loadBankFile(path));
    if (musicOn)
        startMusic();
}

SessionAudio::~SessionAudio()
{
    // The music is cut rather than faded, because the runtime is released a few lines on.
    if (musicInstance) {
        store(musicInstance->stop(audio::STOP_IMMEDIATE));
        store(musicInstance->release());
        musicInstance = nullptr;
    }
    attached.clear();
    store(studio->release());
}

audio::EventDescription* SessionAudio::find(const std::string& path)
{
    // Stays null for an unknown path; every caller takes null as "no such event" and does nothing.
    audio::EventDescription* description = nullptr;
    store(studio->getEvent(path, &description));
    return description;
}

void SessionAudio::update()
{
    store(studio->update());
}

void SessionAudio::playOneShot(const std::string& name, const std::string& parameterName, float value, bool always)
{
    if (!always && state != SessionState::Playing)
        return;
    audio::EventDescription* description = find(EVENT_PREFIX + name);
    if (!description)
        return;
    // Starts false, so a failed query counts as looping and the event is refused; released right
    // after start, the instance is held by nothing here.
    bool oneshot = false;
    store(description->isOneshot(&oneshot));
    if (!oneshot)
        return;
    audio::EventInstance* instance = nullptr;
    store(description->createInstance(&instance));
    if (!instance)
        return;
    if (!parameterName.empty())
        store(instance->setParameterValue(parameterName, value));
    store(instance->start());
    store(instance->release());
}

SessionAudio::Instance* SessionAudio::startLooped(const std::string& name, const std::string& parameterName,
                                                  float value, Instance* previous)
{
    if (previous) {
        // Released alone, a loop would play on for ever with nobody left to stop it.
        store(previous->stop(audio::STOP_IMMEDIATE));
        store(previous->release());
    }
    audio::EventDescription* description = find(EVENT_PREFIX + name);
    if (!description)
        return nullptr;
    // Starts true, the opposite of playOneShot, so a failed query refuses the event here too.
    bool oneshot = true;
    store(description->isOneshot(&oneshot));
    if (oneshot)
        return nullptr;
    audio::EventInstance* instance = nullptr;
    store(description->createInstance(&instance));
    if (!instance)
        return nullptr;
    if (!parameterName.empty())
        store(instance->setParameterValue(parameterName, value));
    store(instance->start());
    // The caller holds the returned loop and ends it by passing it back as `previous`.
    return instance;
}

void SessionAudio::setVolumes(int music, int effects)
{
    // Levels are fractions, so a setting of 75 becomes 0.75; the effects setting drives both "sfx"
    // and "ui".
    constexpr float PERCENT = 100.f;
    studio->setPlayerLevel("music", static_cast<float>(music) / PERCENT);
    studio->setPlayerLevel("sfx", static_cast<float>(effects) / PERCENT);
    studio->setPlayerLevel("ui", static_cast<float>(effects) / PERCENT);
}

void SessionAudio::startMusic()
{
    if (!musicOn)
        return;
    // The instance is created once and kept through stopMusic, so a later startMusic starts the
    // same instance again.
    if (!musicInstance) {
        if (audio::EventDescription* description = find(MUSIC_PATH))
            store(description->createInstance(&musicInstance));
    }
    if (musicInstance)
        store(musicInstance->start());
}

void SessionAudio::stopMusic()
{
    if (musicInstance)
        store(musicInstance->stop(audio::STOP_ALLOWFADEOUT));
}

void SessionAudio::setMusicParameter(const std::string& name, float value)
{
    if (musicInstance)
        store(musicInstance->setParameterValue(name, value));
}

void SessionAudio::stopMusicNow()
{
    if (musicInstance)
        store(musicInstance->stop(audio::STOP_IMMEDIATE));
}

void SessionAudio::finishMusic()
{
    if (!musicInstance)
        return;
    // The parameter is set before the release, and the instance is not stopped; with musicInstance
    // null, stopMusic and the other music calls do nothing and the next startMusic creates a new
    // instance.
    store(musicInstance->setParameterValue("GameComplete", 1.f));
    store(musicInstance->release());
    musicInstance = nullptr;
}

void SessionAudio::restartMusicForRun()
{
    // With no instance (never made, or forgotten by finishMusic) this is just startMusic.
    if (!musicInstance) {
        startMusic();
        return;
    }
    if (!musicOn)
        return;
    audio::PlaybackState playback = audio::PLAYBACK_STOPPED;
    store(musicInstance->getPlaybackState(&playback));
    // Music already playing or sustaining carries on; in any other state every MUSIC_PARAMETERS
    // value is set to 0 before the same instance is started again.
    if (playback == audio::PLAYBACK_PLAYING || playback == audio::PLAYBACK_SUSTAINING)
        return;
    for (const char* name : MUSIC_PARAMETERS)
        store(musicInstance->setParameterValue(name, 0.f));
    store(musicInstance->start());
}

void SessionAudio::updatePauseSound()
{
    // Called repeatedly, it creates and starts an instance only when none is held.
    if (pauseSound)
        return;
    if (audio::EventDescription* description = find(PAUSE_PATH)) {
        store(description->createInstance(&pauseSound));
        if (pauseSound)
            store(pauseSound->start());
    }
}

void SessionAudio::cuePauseSound()
{
    if (!pauseSound)
        return;
    // After its cue the instance is released and forgotten, so the next updatePauseSound makes a
    // fresh one.
    store(pauseSound->triggerCue());
    store(pauseSound->release());
    pauseSound = nullptr;
}

void SessionAudio::stopXpSound()
{
    if (!xpSound)
        return;
    store(xpSound->stop(audio::STOP_IMMEDIATE));
    store(xpSound->release());
    xpSound = nullptr;
}

void SessionAudio::attach(const std::string& name, Thing* emitter, const std::string& parameterName,
                          const float* valueSource)
{
    // Without a listener there is nothing to measure "distance" against, so nothing is attached;
    // nor while the session is not playing.
    if (state != SessionState::Playing || !listenerThing || !emitter)
        return;
    audio::EventDescription* description = find(EVENT_PREFIX + name);
    if (!description)
        return;
    audio::EventInstance* instance = nullptr;
    store(description->createInstance(&instance));
    if (!instance)
        return;
    // Placed before it starts, so its first samples already come from the right side.
    store(instance->setParameterValue("distance", distanceBetween(polarAngle(*emitter), polarAngle(*listenerThing))));
    store(instance->start());
    // lastAngle starts at the emitter's angle, so a sound orphaned before its first updateAttached
    // stays where it was attached.
    attached.push_back({polarAngle(*emitter), valueSource, parameterName, emitter, instance});
}

void SessionAudio::detach(const Thing* emitter)
{
    if (!emitter)
        return;
    // stable_partition keeps the other sounds in their order and moves this emitter's to the tail,
    // where they are let go and erased.
    auto gone = std::stable_partition(attached.begin(), attached.end(),
                                      [&](const AttachedSound& s) { return s.emitter != emitter; });
    for (auto it = gone; it != attached.end(); ++it) {
        store(it->instance->release());
        store(it->instance->stop(audio::STOP_ALLOWFADEOUT));
    }
    attached.erase(gone, attached.end());
}

void SessionAudio::orphan(const Thing* emitter)
{
    // The sound keeps its instance and lastAngle and stops following anything, so it can play out
    // after its emitter is gone.
    if (!emitter)
        return;
    // Losing the listener freezes every attached sound, since updateAttached returns at once
    // without one, and attach refuses new sounds until setListener.
    if (listenerThing == emitter)
        listenerThing = nullptr;
    for (auto& sound : attached)
        if (sound.emitter == emitter) {
            sound.emitter = nullptr;
            sound.valueSource = nullptr;  // the value most likely lived in the emitter too
        }
}

void SessionAudio::clearAttached()
{
    for (auto& sound : attached) {
        store(sound.instance->stop(audio::STOP_ALLOWFADEOUT));
        store(sound.instance->release());
    }
    attached.clear();
}

void SessionAudio::setListener(Thing* newListener)
{
    // Distances were measured from the old listener, so every attached sound is cut at once and
    // dropped rather than moved over.
    for (auto& sound : attached) {
        store(sound.instance->stop(audio::STOP_IMMEDIATE));
        store(sound.instance->release());
    }
    attached.clear();
    listenerThing = newListener;
}

float SessionAudio::distanceBetween(float emitterAngle, float listenerAngle)
{
    // fmod keeps the sign of its first argument, so d lies in (-360, 360) before the wrap.
    // Example: emitter 350, listener 10 gives 340, wrapped to -20, returned as 20, which is 10 -
    // 350 wrapped.
    float d = std::fmod(emitterAngle - listenerAngle, 360.f);
    if (d < -180.f)
        d += 360.f;
    else if (d > 180.f)
        d -= 360.f;
    // A zero difference returns 0 rather than -0.
    return d == 0.f ? 0.f : -d;
}

void SessionAudio::updateAttached(float)
{
    if (!listenerThing)
        return;
    const float listenerAngle = polarAngle(*listenerThing);
    // The predicate does the work as well: it releases stopped instances and updates live ones,
    // while remove_if moves the entries it returns true for out.
    auto keep = std::remove_if(attached.begin(), attached.end(), [&](AttachedSound& sound) {
        if (!sound.instance)
            return true;
        audio::PlaybackState playback = audio::PLAYBACK_STOPPED;
        store(sound.instance->getPlaybackState(&playback));
        if (playback == audio::PLAYBACK_STOPPED) {
            store(sound.instance->release());
            return true;
        }
        // Orphaned sounds use lastAngle, so they stay put while the listener moves round them.
        const float emitterAngle = sound.emitter ? polarAngle(*sound.emitter) : sound.lastAngle;
        store(sound.instance->setParameterValue("distance", distanceBetween(emitterAngle, listenerAngle)));
        // The extra parameter is fed only while its value source exists; orphan clears it.
        if (!sound.parameterName.empty() && sound.valueSource)
            store(sound.instance->setParameterValue(sound.parameterName, *sound.valueSource));
        sound.lastAngle = emitterAngle;
        return false;
    });
    attached.erase(keep, attached.end());
}
