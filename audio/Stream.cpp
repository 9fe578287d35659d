/*
 * Streams the rest of a long sample into a per-playing ring while its head plays from memory. A
 * StreamRing's `written` counts decoded frames and `consumed` tells the decoder how far it may
 * overwrite; fill decodes between them under the `decoding` mutex, while frame reads without that
 * lock. The Streamer's thread takes each open ring in turn, and drops a ring once only it still
 * holds it.
 */
#include "audio/Stream.h"

#include "audio/QuietSfml.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace audio {

StreamRing::StreamRing(std::shared_ptr<const Sample> sample, bool loops)
    : source(std::move(sample)),
      loop(loops),
      channels(source->channels),
      ring(CAPACITY_FRAMES * source->channels),
      written(source->heldFrames())
{
    seenWritten = written.load();
}

const int16_t* StreamRing::frame(uint64_t index, bool decodeIfLate)
{
    if (index >= seenWritten) {
        seenWritten = written.load(std::memory_order_acquire);
        while (index >= seenWritten) {
            if (!decodeIfLate)
                return nullptr;
            // Offline, the reader frees everything before the frame it wants so fill has room to
            // reach it; fill returning false (broken, or nothing left) gives null.
            doneBefore(std::max(consumed.load(std::memory_order_relaxed), index > 0 ? index - 1 : 0));
            if (!fill(CAPACITY_FRAMES))
                return nullptr;
            seenWritten = written.load(std::memory_order_acquire);
        }
    }
    return ring.data() + (index % CAPACITY_FRAMES) * channels;
}

bool StreamRing::openFile()
{
    if (opened)
        return true;
    // A file whose channel count differs from the sample's counts as unreadable.
    quietSfmlErrors([&] { opened = file.openFromFile(source->streamFrom) && file.getChannelCount() == channels; });
    fileAt = 0;
    return opened;
}

void StreamRing::sayBroken(uint64_t at)
{
    broken = true;
    std::ostringstream line;  // one write, so a line from the game thread cannot cut into it
    line << "sound: the sample " << source->streamFrom << " cannot be read past " << std::fixed
         << std::setprecision(1) << static_cast<double>(at % source->frames) / SAMPLE_RATE
         << " s; it plays silence from there\n";
    std::cerr << line.str();
}

bool StreamRing::fill(size_t most)
{
    std::lock_guard<std::mutex> guard(decoding);
    if (broken)
        return false;
    const uint64_t length = source->frames;
    const uint64_t needed = consumed.load(std::memory_order_acquire);
    // A reader that went on without us (it played silence) is caught up with where it is now.
    uint64_t at = std::max(written.load(std::memory_order_relaxed), needed);
    // The decoder never runs more than CAPACITY_FRAMES past `consumed`, so it cannot overwrite a
    // frame the reader still needs.
    uint64_t end = needed + CAPACITY_FRAMES;
    if (!loop)
        end = std::min<uint64_t>(end, length);
    end = std::min<uint64_t>(end, at + most);
    if (at >= end)
        return false;
    if (!openFile()) {
        sayBroken(at);
        return false;
    }
    while (at < end) {
        // A looping sample wraps: frame `at` maps to `at` modulo the file's length, and the file
        // is sought again when that differs from where the decoder stands, after a wrap or after
        // catching up with a reader.
        const uint64_t inFile = at % length;
        if (inFile != fileAt) {
            // seek and read count interleaved samples, hence the channel factor both ways.
            file.seek(inFile * channels);
            fileAt = inFile;
        }
        // Up to the end of the file, and of the ring's storage.
        const uint64_t slot = at % CAPACITY_FRAMES;
        // Example: with the slot 100 frames short of CAPACITY_FRAMES, at most 100 frames are read,
        // and the next pass starts at slot 0.
        const uint64_t span = std::min({end - at, length - inFile, CAPACITY_FRAMES - slot});
        const uint64_t got = file.read(ring.data() + slot * channels, span * channels) / channels;
        fileAt += got;
        at += got;
        // A short read keeps what was decoded but marks the ring broken, so the frames after it
        // play as silence.
        if (got < span) {
            written.store(at, std::memory_order_release);
            sayBroken(at);
            return false;
        }
    }
    written.store(at, std::memory_order_release);
    return true;
}

// thread is the class's last member, so the rest is constructed before run starts.
Streamer::Streamer() : thread([this] { run(); }) {}

Streamer::~Streamer()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        quitting = true;
    }
    wake.notify_all();
    thread.join();
}

std::shared_ptr<StreamRing> Streamer::open(std::shared_ptr<const Sample> sample, bool loop)
{
    auto ring = std::make_shared<StreamRing>(std::move(sample), loop);
    {
        std::lock_guard<std::mutex> guard(lock);
        rings.push_back(ring);
    }
    wake.notify_all();
    return ring;
}

void Streamer::run()
{
    std::vector<std::shared_ptr<StreamRing>> turn;
    std::unique_lock<std::mutex> guard(lock);
    while (!quitting) {
        // A ring only the streamer still holds has lost its voice.
        rings.erase(std::remove_if(rings.begin(), rings.end(),
                                   [](const std::shared_ptr<StreamRing>& r) { return r.use_count() == 1; }),
                    rings.end());
        // fill runs on a copy with the lock released, so open is not held up by decoding.
        turn = rings;
        guard.unlock();
        // Round the rings a block at a time, so one that has just started does not starve the others.
        bool worked = false;
        for (auto& ring : turn)
            worked = ring->fill() || worked;
        // Dropping the copies before the next pass leaves the streamer's own reference as the only
        // one the use_count check above sees.
        turn.clear();
        guard.lock();
        // Any work means more may be due, so it goes round at once; otherwise it sleeps, until
        // woken when there are no rings, else IDLE_WAIT_MS, since readers move `consumed` without
        // waking it.
        if (worked || quitting)
            continue;
        if (rings.empty())
            wake.wait(guard);
        else
            wake.wait_for(guard, std::chrono::milliseconds(IDLE_WAIT_MS));
    }
}

}  // namespace audio
