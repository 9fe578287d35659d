#include "audio/OutputStream.h"

#include <algorithm>
#include <cmath>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace audio {

namespace {
constexpr int RAISED_NICENESS = -10;

// The streaming thread does little but must do it on time: it asks for the lowest real-time
// priority, or else a better niceness. Both need the player's permission (an audio group,
// rtkit limits, CAP_SYS_NICE); without it the thread runs as it is and the buffers cover it.
void raiseThisThread()
{
    sched_param realtime{};
    realtime.sched_priority = sched_get_priority_min(SCHED_RR);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &realtime) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), RAISED_NICENESS);
}
}  // namespace

OutputStream::OutputStream(Mixer& source)
    : mixer(source), mixBuffer(CHUNK_FRAMES * OUTPUT_CHANNELS), outBuffer(CHUNK_FRAMES * OUTPUT_CHANNELS)
{
    initialize(OUTPUT_CHANNELS, SAMPLE_RATE);
}

OutputStream::~OutputStream()
{
    // The streaming thread reads the mixer; it must end before anything it reads goes.
    stop();
}

bool OutputStream::onGetData(Chunk& data)
{
    if (!threadRaised) {
        threadRaised = true;
        raiseThisThread();
    }
    mixer.render(mixBuffer.data(), CHUNK_FRAMES);
    for (size_t i = 0; i < mixBuffer.size(); ++i)
        outBuffer[i] = static_cast<sf::Int16>(std::lround(std::clamp(mixBuffer[i], -1.f, 1.f) * 32767.f));
    data.samples = outBuffer.data();
    data.sampleCount = outBuffer.size();
    return true;
}

}  // namespace audio
