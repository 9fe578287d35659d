#pragma once
// Streaming the long samples. Each playing of a streamed sample gets a StreamRing: the frames
// after the sample's head, decoded ahead of the voice into a ring buffer. The Streamer's thread
// keeps every ring filled, so the audio thread never waits on the disk or the decoder: a frame
// that is not there yet plays as silence and the voice keeps its place, so stems started
// together stay sample-synchronous whatever happens to one of them.
#include "audio/AudioTypes.h"
#include "audio/Sample.h"

#include <SFML/Audio/InputSoundFile.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

class StreamRing {
public:
    static constexpr size_t CAPACITY_FRAMES = 2 * SAMPLE_RATE;  // rides out a two-second stall
    static constexpr size_t FILL_FRAMES = 8192;                 // decoded per ring per turn

    StreamRing(std::shared_ptr<const Sample> sample, bool loop);

    // Reader's side (the mixer). Frames are counted from the start of the playing, through every
    // pass of a loop; those below the sample's head are read from the head, not from here. The
    // frame `index`, or null when it has not been decoded yet; with `decodeIfLate` (offline
    // rendering, where nobody hears a wait) it is decoded on the spot instead.
    const int16_t* frame(uint64_t index, bool decodeIfLate);
    // Frames before `index` are no longer needed: their room may be filled again.
    void doneBefore(uint64_t index) { consumed.store(index, std::memory_order_release); }

    // Decoder's side. Decodes up to `most` frames into free room; false when there was nothing
    // to do (full, finished or broken).
    bool fill(size_t most = FILL_FRAMES);

    const Sample& sample() const { return *source; }

private:
    bool openFile();
    void sayBroken(uint64_t at);

    const std::shared_ptr<const Sample> source;
    const bool loop;
    const unsigned channels;
    std::vector<int16_t> ring;
    std::atomic<uint64_t> written;       // frames below this are in the ring (or in the head)
    std::atomic<uint64_t> consumed{0};   // the reader needs nothing below this
    uint64_t seenWritten = 0;            // reader's copy, to spare an atomic load per frame
    // Decoder state: one decoder at a time (the stream thread, or an offline reader).
    std::mutex decoding;
    sf::InputSoundFile file;
    bool opened = false;
    std::atomic<bool> broken{false};
    uint64_t fileAt = 0;                 // the frame of the file the decoder reads next
};

class Streamer {
public:
    Streamer();
    ~Streamer();
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    // A new ring for one playing of `sample`, filled from now on. The ring is dropped once its
    // voice lets go of it.
    std::shared_ptr<StreamRing> open(std::shared_ptr<const Sample> sample, bool loop);

private:
    static constexpr int IDLE_WAIT_MS = 25;  // a ring empties 2 s in 2 s; a look each 25 ms is plenty

    void run();

    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::shared_ptr<StreamRing>> rings;
    bool quitting = false;
    std::thread thread;
};

}  // namespace audio
