#pragma once
// The event runtime: a studio system that loads banks, hands out event descriptions by
// "event:/" path and runs event instances (start, stop with or without fade-out, release,
// parameters, playback state, cue). Event logic runs on the game thread in update(); the
// sound itself is mixed by the Mixer, played through one SFML stream when a device exists.
#include "audio/AudioTypes.h"
#include "audio/BankFormat.h"
#include "audio/Mixer.h"
#include "audio/Sample.h"
#include "audio/Stream.h"

#include <SFML/System/Clock.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class System;
class EventInstance;
class OutputStream;

// Where the sound goes. Device plays through SFML and falls back to Silent when there is no
// device; Silent advances event time by the wall clock; Manual advances it only by render()
// (tests and offline tools).
enum class OutputMode { Device, Silent, Manual };

class EventDescription {
public:
    Result isOneshot(bool* oneshot) const;
    Result createInstance(EventInstance** instance);
    const std::string& path() const { return def.path; }
    const EventDef& definition() const { return def; }
    // Reads the event's sample files; done by the first createInstance when not called before.
    void loadSampleData();

private:
    friend class System;
    friend class EventInstance;
    EventDescription(System& owner, EventDef definition);

    System& system;
    EventDef def;
    std::vector<std::shared_ptr<const Sample>> samples;  // per layer, null when missing
    bool samplesLoaded = false;
    std::vector<uint32_t> driveLayers;                    // per drive (flattened): layer bit mask
    float busVolume = 1.f;
};

// An event instance. Instances belong to the system: release() marks one to be freed by the
// update after it has stopped, so a pointer stays valid until then and no longer.
class EventInstance {
public:
    Result start();                     // starting a playing instance restarts it
    Result stop(StopMode mode);
    Result release();
    Result setParameterValue(const std::string& name, float value);
    Result getParameterValue(const std::string& name, float* value, float* finalValue = nullptr) const;
    Result getPlaybackState(PlaybackState* state) const;
    Result getDescription(EventDescription** description) const;
    Result triggerCue();                // lets a sustained event run on to its end

    bool isReleased() const { return released; }

private:
    friend class System;
    friend class EventDescription;
    explicit EventInstance(EventDescription& description);

    struct Layer {
        int slot = -1;
        uint32_t generation = 0;
        bool done = true;        // nothing more will sound from it
        bool waiting = false;    // a trigger layer that has not fired yet
        bool cueGiven = false;
        bool virtualVoice = false;  // a loop waiting for a voice; it still counts as playing
    };

    void tick(float dt, uint64_t outputFrame, const std::array<VoiceStatus, MAX_VOICES>& status);
    void startLayer(size_t index, uint64_t atFrame);
    void cutVoices();
    void voiceGone(size_t layer, bool stolen);
    void layerMix(size_t layer, VoiceTarget& target) const;
    void settleIfDone();

    EventDescription& desc;
    PlaybackState state = PLAYBACK_STOPPED;
    bool released = false;
    bool timelineKnown = false;
    uint64_t timelineStart = 0;     // output frame of the event's first sample
    std::vector<float> values, targets;
    std::vector<Layer> layers;
};

class System {
public:
    System();
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    static Result create(std::unique_ptr<System>& out);
    Result initialize(int maxChannels, OutputMode mode = OutputMode::Device);
    Result loadBankFile(const std::string& path);
    Result getEvent(const std::string& path, EventDescription** description);
    Result update();
    Result release();

    // Mixes `frames` stereo frames into `out` (Manual mode), advancing event time.
    void render(float* out, size_t frames);

    size_t instanceCount() const { return instances.size(); }
    unsigned voicesInUse() const;
    bool hasFreeVoice() const;
    bool hasDevice() const { return deviceRunning; }
    Mixer& mixer() { return *mix; }
    // The player's level for a bus ("music", "sfx"), 0 to 1, over the level the banks give it.
    void setPlayerLevel(const std::string& bus, float level);

private:
    friend class EventDescription;
    friend class EventInstance;

    struct Slot {
        EventInstance* owner = nullptr;
        size_t layer = 0;
        uint32_t generation = 0;
        int priority = 0;
        uint64_t serial = 0;
        float level = 0.f;
    };

    int allocateVoice(EventInstance* owner, size_t layer, int priority, float level);
    void freeSlot(int slot);
    void reclaimFinished();
    void queue(const VoiceCommand& command) { commands.push_back(command); }
    // The ring a streamed layer plays from, or null when nothing will ever read it.
    std::shared_ptr<StreamRing> openStream(std::shared_ptr<const Sample> sample, bool loop);
    void flush();
    void publishTargets();
    float busVolume(const std::string& bus) const;
    void refreshBusVolumes();

    bool initialized = false;
    OutputMode outputMode = OutputMode::Device;
    bool deviceRunning = false;
    std::unique_ptr<Mixer> mix;
    std::unique_ptr<OutputStream> stream;
    std::unique_ptr<Streamer> streamer;   // only while a device plays
    SampleStore sampleStore;
    std::map<std::string, std::unique_ptr<EventDescription>> events;
    std::map<std::string, float> buses;
    std::map<std::string, float> playerLevels;
    std::vector<std::string> loadedBanks;
    std::vector<std::unique_ptr<EventInstance>> instances;
    std::array<Slot, MAX_VOICES> slots{};
    std::array<VoiceStatus, MAX_VOICES> status{};
    std::vector<VoiceCommand> commands;
    uint32_t nextGeneration = 1;
    uint64_t nextSerial = 1;
    uint64_t lastFrame = 0;
    uint64_t outputFrame = 0;
    sf::Clock wallClock;
};

}  // namespace audio
