/*
 * Runs the audio event runtime on the game side of the mixer. When a bank loads, System creates an
 * EventDescription for each event; createInstance loads its samples and registers an EventInstance
 * that System owns. Instances queue Start, Kill, FadeOut and ReleaseSustain commands against a
 * fixed table of MAX_VOICES slots, and flush posts the queue to the Mixer. Each update reads voice
 * status back, reclaims finished slots, ticks every instance (parameter seeking, state changes,
 * triggered layers), drops released instances that have stopped, and publishes per-voice gain and
 * rate targets. A slot's generation changes on every allocation, so instances tell their own
 * voice's status from that of a reused slot.
 */
#include "audio/EventSystem.h"

#include "audio/OutputStream.h"

#include "audio/QuietSfml.h"

#include <alc.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <fstream>
#include <sstream>
#include <tuple>

namespace audio {

namespace {
// Used only when no device renders: a two-second stall advances the mixer by 0.25 s (11025 frames)
// rather than two seconds.
constexpr float MAX_SILENT_STEP = 0.25f;        // seconds of wall clock advanced at most per update
// The margin added to the current output frame before rounding a quantised start up to the grid,
// so the start lands after the mixer has received the command.
constexpr uint64_t TRIGGER_LEAD_FRAMES = 2048;  // a quantised start lands this far ahead at least
constexpr uint32_t LAYER_LIMIT = 32;            // layers per event (drive masks are 32 bits)
const std::string DUCKED_BUS = "music";         // gives way to every other bus

// Rounds to the nearest frame: 0.5 s gives 22050 frames.
uint64_t secondsToFrames(float seconds)
{
    return static_cast<uint64_t>(std::llround(static_cast<double>(seconds) * SAMPLE_RATE));
}
}  // namespace

// ---------------------------------------------------------------- EventDescription

EventDescription::EventDescription(System& owner, EventDef definition) : system(owner), def(std::move(definition))
{
    // Layers past 32 are dropped so each fits one bit. The masks are then built per drive, in the
    // same parameter-then-drive order that layerMix walks: with layers "bass" and "lead", a drive
    // naming "lead" gets 0b10 and a drive with an empty list gets 0b11.
    if (def.layers.size() > LAYER_LIMIT)
        def.layers.resize(LAYER_LIMIT);
    for (const auto& p : def.parameters)
        for (const auto& d : p.drives) {
            uint32_t mask = 0;
            for (size_t i = 0; i < def.layers.size(); ++i)
                if (d.layers.empty() ||
                    std::find(d.layers.begin(), d.layers.end(), def.layers[i].name) != d.layers.end())
                    mask |= 1u << i;
            driveLayers.push_back(mask);
        }
    // Cached; refreshBusVolumes rewrites it whenever a bank or a player level changes the bus
    // table.
    busVolume = system.busVolume(def.bus);
}

Result EventDescription::isOneshot(bool* oneshot) const
{
    if (!oneshot)
        return RESULT_INVALID_PARAM;
    *oneshot = def.oneshot;
    return RESULT_OK;
}

void EventDescription::loadSampleData()
{
    // Runs once per description, on the first createInstance. `samples` stays parallel to
    // def.layers, with a null entry for any layer that names no sample.
    if (samplesLoaded)
        return;
    samplesLoaded = true;
    // A layer that wraps round a sustain region jumps back in its sample: it is held whole.
    for (const auto& layer : def.layers)
        samples.push_back(layer.sample.empty() ? nullptr
                                               : system.sampleStore.get(layer.sample, def.path, layer.sustainStart < 0.f));
}

Result EventDescription::createInstance(EventInstance** instance)
{
    if (!instance)
        return RESULT_INVALID_PARAM;
    loadSampleData();
    // The instance is owned by System::instances; the raw pointer handed out stays valid until
    // update erases the instance once it is released and stopped.
    auto created = std::unique_ptr<EventInstance>(new EventInstance(*this));
    *instance = created.get();
    system.instances.push_back(std::move(created));
    return RESULT_OK;
}

// ---------------------------------------------------------------- EventInstance

EventInstance::EventInstance(EventDescription& description) : desc(description)
{
    // values (current) and targets (requested) run parallel to def.parameters and both begin at
    // the parameter's initial value.
    for (const auto& p : desc.def.parameters) {
        values.push_back(p.initial);
        targets.push_back(p.initial);
    }
    layers.resize(desc.def.layers.size());
}

void EventInstance::startLayer(size_t i, uint64_t atFrame)
{
    const LayerDef& def = desc.def.layers[i];
    Layer& layer = layers[i];
    layer.waiting = false;
    const auto& sample = desc.samples[i];
    if (!sample) {
        // A missing sample plays silence: a loop keeps the event alive, a one-shot layer ends.
        layer.done = !def.loop;
        return;
    }
    VoiceTarget mixNow;
    // The mix is computed before allocation so that the louder channel gain can serve as the
    // voice's level when voices are ranked for stealing.
    layerMix(i, mixNow);
    const int slot = desc.system.allocateVoice(this, i, desc.def.priority, std::max(mixNow.gainL, mixNow.gainR));
    if (slot < 0) {
        // Every voice is busy with more important sounds: a one-shot layer is lost, a loop
        // waits (virtual) and takes the next voice that comes free.
        layer.virtualVoice = def.loop;
        layer.done = !def.loop;
        return;
    }
    System::Slot& s = desc.system.slots[static_cast<size_t>(slot)];
    layer.slot = slot;
    layer.generation = s.generation;
    layer.done = false;
    layer.virtualVoice = false;
    VoiceCommand c;
    c.type = CommandType::Start;
    c.slot = static_cast<uint32_t>(slot);
    c.generation = s.generation;
    c.atFrame = atFrame;
    c.start.sample = sample;
    if (sample->streamed())
        c.start.stream = desc.system.openStream(sample, def.loop);
    c.start.loop = def.loop;
    // The sustain region is sent only while the cue is still pending, so a layer started after
    // triggerCue, such as a virtual loop taking a voice later, plays straight through.
    if (def.sustainStart >= 0.f && !layer.cueGiven) {
        c.start.sustainStart = static_cast<int64_t>(secondsToFrames(def.sustainStart));
        c.start.sustainEnd = static_cast<int64_t>(secondsToFrames(def.sustainEnd));
    }
    c.start.gainL = mixNow.gainL;
    c.start.gainR = mixNow.gainR;
    c.start.rate = mixNow.rate;
    c.start.ducked = desc.def.bus == DUCKED_BUS;
    desc.system.queue(c);
}

void EventInstance::cutVoices()
{
    // Each held voice is killed and its slot is freed at once; every layer is then reset to its
    // defaults, clearing waiting, virtual, done and cueGiven.
    for (size_t i = 0; i < layers.size(); ++i) {
        Layer& layer = layers[i];
        if (layer.slot >= 0) {
            VoiceCommand c;
            c.type = CommandType::Kill;
            c.slot = static_cast<uint32_t>(layer.slot);
            c.generation = layer.generation;
            desc.system.queue(c);
            desc.system.freeSlot(layer.slot);
        }
        layer = Layer{};
    }
}

// Called by System when a voice finished on its own (stolen false) or was taken for another sound.
// Only a stolen looping layer of a live event turns virtual, so tick restarts it when a voice
// frees; every other case marks the layer done.
void EventInstance::voiceGone(size_t i, bool stolen)
{
    Layer& layer = layers[i];
    layer.slot = -1;
    const bool keepLooping = stolen && desc.def.layers[i].loop &&
                             (state == PLAYBACK_PLAYING || state == PLAYBACK_SUSTAINING || state == PLAYBACK_STARTING);
    layer.virtualVoice = keepLooping;
    layer.done = !keepLooping;
}

Result EventInstance::start()
{
    // Restarts from scratch: old voices are cut and timelineKnown is cleared, so the first voice
    // to report started becomes the new timeline origin.
    cutVoices();
    timelineKnown = false;
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!desc.def.layers[i].triggerParameter.empty()) {
            layers[i].waiting = true;
            // Waiting layers count as done so that settleIfDone does not hold the event open for a
            // trigger that may never come.
            layers[i].done = true;
            continue;
        }
        startLayer(i, 0);
    }
    state = PLAYBACK_STARTING;
    desc.system.flush();
    return RESULT_OK;
}

Result EventInstance::stop(StopMode mode)
{
    // The mode is checked before the state, so an invalid mode is rejected even on a stopped
    // instance.
    if (mode != STOP_ALLOWFADEOUT && mode != STOP_IMMEDIATE)
        return RESULT_INVALID_PARAM;
    if (state == PLAYBACK_STOPPED)
        return RESULT_OK;
    if (mode == STOP_IMMEDIATE) {
        cutVoices();
        state = PLAYBACK_STOPPED;
        desc.system.flush();
        return RESULT_OK;
    }
    for (auto& layer : layers) {
        layer.waiting = false;
        layer.virtualVoice = false;
        // A layer without a voice, whether virtual, waiting or already finished, is done at once;
        // the layers that are fading finish later through reclaimFinished.
        if (layer.slot < 0) {
            layer.done = true;
            continue;
        }
        VoiceCommand c;
        c.type = CommandType::FadeOut;
        c.slot = static_cast<uint32_t>(layer.slot);
        c.generation = layer.generation;
        c.seconds = desc.def.fadeOut;
        desc.system.queue(c);
    }
    state = PLAYBACK_STOPPING;
    // If no layer held a voice, the instance goes straight to STOPPED here instead of staying in
    // STOPPING.
    settleIfDone();
    desc.system.flush();
    return RESULT_OK;
}

Result EventInstance::release()
{
    // Only a mark: update removes the instance once it is both released and stopped, so a released
    // sound still plays to its end.
    released = true;
    return RESULT_OK;
}

Result EventInstance::setParameterValue(const std::string& name, float value)
{
    const auto& params = desc.def.parameters;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) {
            // Checked only after the name matches, so an unknown name reports PARAMETER_NOT_FOUND
            // even for a NaN value.
            if (!std::isfinite(value))
                return RESULT_INVALID_PARAM;
            targets[i] = std::clamp(value, params[i].minimum, params[i].maximum);
            // Without a seek speed, or on a stopped instance, the value jumps straight to the
            // target; otherwise tick moves it there.
            if (params[i].seekSpeed <= 0.f || state == PLAYBACK_STOPPED)
                values[i] = targets[i];
            return RESULT_OK;
        }
    return RESULT_PARAMETER_NOT_FOUND;
}

Result EventInstance::getParameterValue(const std::string& name, float* value, float* finalValue) const
{
    const auto& params = desc.def.parameters;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) {
            // `value` receives the requested target and `finalValue` the current, possibly still
            // seeking, value; either pointer may be null.
            if (value)
                *value = targets[i];
            if (finalValue)
                *finalValue = values[i];
            return RESULT_OK;
        }
    return RESULT_PARAMETER_NOT_FOUND;
}

Result EventInstance::getPlaybackState(PlaybackState* out) const
{
    if (!out)
        return RESULT_INVALID_PARAM;
    *out = state;
    return RESULT_OK;
}

Result EventInstance::getDescription(EventDescription** out) const
{
    if (!out)
        return RESULT_INVALID_PARAM;
    *out = &desc;
    return RESULT_OK;
}

Result EventInstance::triggerCue()
{
    bool any = false;
    for (size_t i = 0; i < layers.size(); ++i) {
        if (desc.def.layers[i].sustainStart < 0.f)
            continue;
        any = true;
        // Every sustain layer is marked, including ones not yet started, so they begin without a
        // sustain region.
        layers[i].cueGiven = true;
        if (layers[i].slot >= 0) {
            VoiceCommand c;
            c.type = CommandType::ReleaseSustain;
            c.slot = static_cast<uint32_t>(layers[i].slot);
            c.generation = layers[i].generation;
            desc.system.queue(c);
        }
    }
    // An event with no sustain layer rejects the cue.
    if (!any)
        return RESULT_INVALID_PARAM;
    // Leaves SUSTAINING at once; the next tick recomputes the state from the voices' atSustain
    // flags.
    if (state == PLAYBACK_SUSTAINING)
        state = PLAYBACK_PLAYING;
    desc.system.flush();
    return RESULT_OK;
}

void EventInstance::layerMix(size_t i, VoiceTarget& t) const
{
    const LayerDef& layer = desc.def.layers[i];
    // Starts from bus times event times layer volume; each matching drive then scales volume
    // (floored at 0) or pitch (floored at 0.01), or adds to pan.
    float volume = desc.busVolume * desc.def.volume * layer.volume;
    float pitch = 1.f;
    float pan = layer.pan;
    const uint32_t bit = 1u << i;
    size_t d = 0;
    const auto& params = desc.def.parameters;
    for (size_t p = 0; p < params.size(); ++p)
        for (const auto& drive : params[p].drives) {
            // d counts every drive in the same order the constructor pushed driveLayers, so it
            // always indexes that drive's mask.
            if (desc.driveLayers[d++] & bit) {
                const float y = drive.curve.at(values[p]);
                switch (drive.target) {
                case DriveTarget::Volume: volume *= std::max(0.f, y); break;
                case DriveTarget::Pitch: pitch *= std::max(0.01f, y); break;
                case DriveTarget::Pan: pan += y; break;
                }
            }
        }
    pan = std::clamp(pan, -1.f, 1.f);
    // Balance, not equal power: a centred sound plays at full level on both sides.
    t.gainL = volume * std::min(1.f, 1.f - pan);
    t.gainR = volume * std::min(1.f, 1.f + pan);
    t.rate = pitch;
}

void EventInstance::settleIfDone()
{
    // STOPPED only once every layer is done; an event with no layers stops on its first settle.
    for (const auto& layer : layers)
        if (!layer.done)
            return;
    state = PLAYBACK_STOPPED;
}

void EventInstance::tick(float dt, uint64_t frameNow, const std::array<VoiceStatus, MAX_VOICES>& status)
{
    const auto& params = desc.def.parameters;
    // Seeking runs even on a stopped instance. With a seek speed of 2 per second and dt 0.1, a
    // value moves 0.2 toward its target each tick and snaps once the remaining gap is within one
    // step.
    for (size_t p = 0; p < params.size(); ++p) {
        if (values[p] == targets[p])
            continue;
        const float step = params[p].seekSpeed * dt;
        if (params[p].seekSpeed <= 0.f || std::fabs(targets[p] - values[p]) <= step)
            values[p] = targets[p];
        else
            values[p] += targets[p] > values[p] ? step : -step;
    }
    if (state == PLAYBACK_STOPPED)
        return;

    bool sustaining = false;
    for (const auto& layer : layers) {
        if (layer.slot < 0)
            continue;
        const VoiceStatus& s = status[static_cast<size_t>(layer.slot)];
        // Status from a reused slot (another generation) or from a voice not yet started is
        // ignored.
        if (s.generation != layer.generation || !s.started)
            continue;
        if (!timelineKnown) {
            timelineKnown = true;
            // The first started voice sets the timeline origin that quantised triggers align to.
            timelineStart = s.startFrame;
        }
        sustaining = sustaining || s.atSustain;
    }

    if (state == PLAYBACK_STARTING)
        state = PLAYBACK_PLAYING;
    if (state == PLAYBACK_PLAYING || state == PLAYBACK_SUSTAINING) {
        // hasFreeVoice is checked on each pass, so virtual loops restart only while voices are
        // free.
        for (size_t i = 0; i < layers.size() && desc.system.hasFreeVoice(); ++i)
            if (layers[i].virtualVoice)
                startLayer(i, 0);
        state = sustaining ? PLAYBACK_SUSTAINING : PLAYBACK_PLAYING;
        for (size_t i = 0; i < layers.size(); ++i) {
            const LayerDef& def = desc.def.layers[i];
            if (!layers[i].waiting)
                continue;
            const auto pit = std::find_if(params.begin(), params.end(),
                                          [&](const ParameterDef& p) { return p.name == def.triggerParameter; });
            // Triggers compare the current seeking value, not the target; a layer whose trigger
            // parameter the event lacks never fires.
            if (pit == params.end() || values[static_cast<size_t>(pit - params.begin())] < def.triggerAt)
                continue;
            uint64_t at = 0;
            if (def.quantize > 0.f && timelineKnown) {
                const uint64_t grid = std::max<uint64_t>(1, secondsToFrames(def.quantize));
                const uint64_t earliest = frameNow + TRIGGER_LEAD_FRAMES - timelineStart;
                // Rounds up to the next grid line measured from the timeline origin. With a 1 s
                // grid (44100 frames), timelineStart 1000 and frameNow 50000: earliest = 51048,
                // rounded up to 88200, so at = 89200. Without a quantize or a known timeline, at
                // stays 0.
                at = timelineStart + (earliest + grid - 1) / grid * grid;
            }
            startLayer(i, at);
            if (def.fadeOthers > 0.f)
                for (size_t k = 0; k < layers.size(); ++k) {
                    if (k == i || layers[k].slot < 0)
                        continue;
                    VoiceCommand c;
                    c.type = CommandType::FadeOut;
                    c.slot = static_cast<uint32_t>(layers[k].slot);
                    c.generation = layers[k].generation;
                    // The other layers begin fading at the same frame the new layer starts on.
                    c.atFrame = at;
                    c.seconds = def.fadeOthers;
                    desc.system.queue(c);
                }
        }
    }
    settleIfDone();
}

// ---------------------------------------------------------------- System

System::System() : mix(std::make_unique<Mixer>()) {}

System::~System()
{
    // Frees everything through release, which stops the output stream first.
    release();
}

Result System::create(std::unique_ptr<System>& out)
{
    out = std::make_unique<System>();
    return RESULT_OK;
}

Result System::initialize(int maxChannels, OutputMode mode)
{
    // maxChannels must be positive.
    if (maxChannels <= 0)
        return RESULT_INVALID_PARAM;
    outputMode = mode;
    initialized = true;
    // In Manual mode no device stream is made and the caller drives rendering through render.
    mix->setDecodeLateStreams(mode == OutputMode::Manual);
    wallClock.restart();
    if (mode == OutputMode::Device) {
        // Building the stream opens the process's audio device; without one OpenAL has no
        // current context, and the stream must not play: its thread would print an error on
        // every pass, for good.
        quietSfmlErrors([&] {
            stream = std::make_unique<OutputStream>(*mix);
            deviceRunning = alcGetCurrentContext() != nullptr;
            if (!deviceRunning)
                stream.reset();
        });
        if (deviceRunning)
            stream->play();
        else
            std::cerr << "sound: no audio device; the game runs silent\n";
    }
    // The streaming thread exists only when a device plays; otherwise openStream falls back to a
    // per-voice ring in Manual mode or to nothing.
    if (deviceRunning)
        streamer = std::make_unique<Streamer>();
    return RESULT_OK;
}

Result System::loadBankFile(const std::string& path)
{
    if (!initialized)
        return RESULT_NOT_INITIALIZED;
    // Paths are compared as given, so the same file named two ways loads twice.
    if (std::find(loadedBanks.begin(), loadedBanks.end(), path) != loadedBanks.end())
        return RESULT_ALREADY_LOADED;
    BankData bank;
    std::string error;
    if (!loadBank(path, bank, error)) {
        std::cerr << "sound: cannot load the bank " << path << ": " << error << '\n';
        // Reopening the file tells a missing file from one whose contents were rejected.
        return std::ifstream(path) ? RESULT_FILE_BAD : RESULT_FILE_NOT_FOUND;
    }
    for (const auto& [name, volume] : bank.buses)
        buses[name] = std::max(0.f, volume);
    if (bank.masterVolume >= 0.f)
        mix->setMasterGain(bank.masterVolume);
    refreshBusVolumes();
    for (auto& ev : bank.events) {
        const std::string eventPath = ev.path;
        if (events.count(eventPath)) {
            std::cerr << "sound: the bank " << path << " defines " << eventPath << " again; the first stays\n";
            continue;
        }
        events[eventPath] = std::unique_ptr<EventDescription>(new EventDescription(*this, std::move(ev)));
    }
    loadedBanks.push_back(path);
    return RESULT_OK;
}

Result System::getEvent(const std::string& path, EventDescription** description)
{
    if (!description)
        return RESULT_INVALID_PARAM;
    const auto found = events.find(path);
    *description = found == events.end() ? nullptr : found->second.get();
    return *description ? RESULT_OK : RESULT_EVENT_NOT_FOUND;
}

bool System::hasFreeVoice() const
{
    return std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return !s.owner; });
}

unsigned System::voicesInUse() const
{
    return static_cast<unsigned>(std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.owner; }));
}

void System::freeSlot(int slot)
{
    slots[static_cast<size_t>(slot)].owner = nullptr;
}

void System::reclaimFinished()
{
    // Takes a fresh status snapshot and the mixer's output frame; a slot is freed only if its
    // finished voice still carries the slot's current generation.
    outputFrame = mix->readStatus(status);
    for (size_t i = 0; i < MAX_VOICES; ++i) {
        Slot& s = slots[i];
        if (s.owner && status[i].generation == s.generation && status[i].finished) {
            s.owner->voiceGone(s.layer, false);
            s.owner = nullptr;
        }
    }
}

// Takes a free slot first, then retries after reclaiming finished voices, then steals. Stealing
// may take a slot of equal priority and even one that belongs to the caller's own instance.
int System::allocateVoice(EventInstance* owner, size_t layer, int priority, float level)
{
    auto findFree = [&]() {
        for (size_t i = 0; i < MAX_VOICES; ++i)
            if (!slots[i].owner)
                return static_cast<int>(i);
        return -1;
    };
    int chosen = findFree();
    if (chosen < 0) {
        reclaimFinished();
        chosen = findFree();
    }
    if (chosen < 0) {
        // Steal: the lowest priority not above ours, then the quietest, then the oldest.
        for (size_t i = 0; i < MAX_VOICES; ++i) {
            const Slot& s = slots[i];
            if (s.priority > priority)
                continue;
            if (chosen < 0) {
                chosen = static_cast<int>(i);
                continue;
            }
            const Slot& best = slots[static_cast<size_t>(chosen)];
            // Lowest priority, then lowest level, then lowest serial, meaning the oldest. Asking
            // at priority 128 against (100, 0.5, 7), (100, 0.2, 9) and (200, ...): the 200 is
            // skipped, and the second wins on level.
            if (std::tie(s.priority, s.level, s.serial) < std::tie(best.priority, best.level, best.serial))
                chosen = static_cast<int>(i);
        }
        if (chosen < 0)
            return -1;
        Slot& victim = slots[static_cast<size_t>(chosen)];
        VoiceCommand c;
        c.type = CommandType::Kill;
        c.slot = static_cast<uint32_t>(chosen);
        c.generation = victim.generation;
        queue(c);
        // The victim's owner is told before the slot is reassigned, so a stolen loop can turn
        // virtual.
        victim.owner->voiceGone(victim.layer, true);
    }
    Slot& s = slots[static_cast<size_t>(chosen)];
    s.owner = owner;
    s.layer = layer;
    s.generation = nextGeneration++;
    // Generation 0 is skipped on wraparound, so an allocation never receives it.
    if (nextGeneration == 0)
        nextGeneration = 1;
    s.priority = priority;
    s.serial = nextSerial++;
    s.level = level;
    return chosen;
}

std::shared_ptr<StreamRing> System::openStream(std::shared_ptr<const Sample> sample, bool loop)
{
    if (streamer)
        return streamer->open(std::move(sample), loop);
    // Offline, whoever renders decodes as it goes; silent, voices only keep time and read nothing.
    if (outputMode == OutputMode::Manual)
        return std::make_shared<StreamRing>(std::move(sample), loop);
    return nullptr;
}

void System::flush()
{
    mix->post(commands);
    commands.clear();
}

float System::busVolume(const std::string& bus) const
{
    const auto mixed = buses.find(bus);
    const auto chosen = playerLevels.find(bus);
    // The bank's bus volume times the player's level, each 1 when absent: sfx at 0.8 with a player
    // level of 0.5 gives 0.4.
    return (mixed == buses.end() ? 1.f : mixed->second) * (chosen == playerLevels.end() ? 1.f : chosen->second);
}

void System::refreshBusVolumes()
{
    // Descriptions already made, and so their playing sounds, follow the table at the next update.
    for (auto& [path, description] : events)
        description->busVolume = busVolume(description->def.bus);
}

void System::setPlayerLevel(const std::string& bus, float level)
{
    playerLevels[bus] = std::clamp(level, 0.f, 1.f);
    refreshBusVolumes();
}

void System::publishTargets()
{
    // Unowned slots keep zeroed targets. Each owned slot's level is refreshed so that stealing
    // ranks voices by their current loudness.
    std::array<VoiceTarget, MAX_VOICES> t{};
    for (size_t i = 0; i < MAX_VOICES; ++i) {
        Slot& s = slots[i];
        if (!s.owner)
            continue;
        s.owner->layerMix(s.layer, t[i]);
        t[i].generation = s.generation;
        s.level = std::max(t[i].gainL, t[i].gainR);
    }
    mix->setTargets(t);
}

Result System::update()
{
    if (!initialized)
        return RESULT_NOT_INITIALIZED;
    // Wall time drives only the silent render; dt comes from output frames, so in Manual mode time
    // passes only as render is called.
    const float wall = wallClock.restart().asSeconds();
    if (outputMode != OutputMode::Manual && !deviceRunning) {
        // No device: time still passes, so fades end and one-shots finish.
        const float step = std::min(wall, MAX_SILENT_STEP);
        mix->render(nullptr, static_cast<size_t>(step * SAMPLE_RATE));
    }
    reclaimFinished();
    // Frames rendered since the last update, in seconds: 882 frames give 0.02 s.
    const float dt = static_cast<float>(outputFrame - lastFrame) / SAMPLE_RATE;
    lastFrame = outputFrame;
    for (auto& instance : instances)
        instance->tick(dt, outputFrame, status);
    // Released instances are destroyed here once stopped, after their final tick.
    instances.erase(std::remove_if(instances.begin(), instances.end(),
                                   [](const std::unique_ptr<EventInstance>& i) {
                                       return i->released && i->state == PLAYBACK_STOPPED;
                                   }),
                    instances.end());
    // Targets are published after ticking so that parameter changes from this update reach the
    // voices in the same flush.
    publishTargets();
    flush();
    return RESULT_OK;
}

void System::render(float* out, size_t frames)
{
    mix->render(out, frames);
}

Result System::release()
{
    stream.reset();  // the streaming thread stops before the voices it reads go
    streamer.reset();
    deviceRunning = false;
    // Slots lose their owners before the instances are destroyed, leaving no slot pointing at a
    // freed instance.
    for (auto& s : slots)
        s.owner = nullptr;
    instances.clear();
    events.clear();
    sampleStore.clear();
    commands.clear();
    initialized = false;
    return RESULT_OK;
}

}  // namespace audio
