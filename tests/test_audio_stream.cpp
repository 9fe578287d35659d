// Streamed samples: a streamed voice plays frame for frame what the whole sample would, through
// its head, its ring, its loop points and a decoder that falls behind; stems started together
// stay in step and follow their parameters; a missing or broken stem is one line and silence.
#include "audio/Mixer.h"
#include "test_audio_fixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace audiotest;

namespace {

audio::VoiceCommand startVoice(uint32_t slot, std::shared_ptr<const audio::Sample> sample,
                               std::shared_ptr<audio::StreamRing> ring, float gain)
{
    audio::VoiceCommand c;
    c.type = audio::CommandType::Start;
    c.slot = slot;
    c.generation = 1;
    c.start.sample = std::move(sample);
    c.start.stream = std::move(ring);
    c.start.loop = true;
    c.start.gainL = c.start.gainR = gain;
    c.start.rate = 0.75f;  // pitched down, so frames are read between samples and across the seam
    return c;
}

// The largest step from one output frame to the next on either side, over [from, to).
float largestStep(const std::vector<float>& out, size_t from, size_t to)
{
    float step = 0.f;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
        for (size_t side = 0; side < 2; ++side)
            step = std::max(step, std::fabs(out[2 * i + side] - out[2 * (i - 1) + side]));
    return step;
}

}  // namespace

// One 5 s stem, streamed and whole.
class StreamedVoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeStem(path, 5.f);
        streamed = store.get(path, "test");
        whole = store.get(path, "test", false);
        ASSERT_TRUE(streamed && whole);
    }
    ScratchFolder scratch{"quill_stream_test"};
    const std::string path = (scratch.path / "stem.ogg").string();
    audio::SampleStore store;
    std::shared_ptr<const audio::Sample> streamed, whole;
};

TEST_F(StreamedVoice, PlaysFrameForFrameAsTheWholeSampleThroughLoopsAndALateDecoder)
{
    ASSERT_TRUE(streamed->streamed());
    ASSERT_FALSE(whole->streamed());
    EXPECT_EQ(streamed->frames, whole->frames);
    EXPECT_EQ(streamed->heldFrames(), static_cast<size_t>(audio::SampleStore::STREAM_HEAD_SECONDS * audio::SAMPLE_RATE));

    // The streamed voice against the whole sample turned upside down: the sum is exactly zero for
    // as long as the two play the same frame at the same moment.
    auto ring = std::make_shared<audio::StreamRing>(streamed, true);
    audio::Mixer mixer;  // rendering for the speakers: a late frame is silence, never a wait
    mixer.post({startVoice(0, streamed, ring, 1.f), startVoice(1, whole, nullptr, -1.f)});

    // The decoder keeps up for 1.5 s, stalls for 4 s (the ring holds 2 s of the sample, 2.7 s at
    // this pitch), then keeps up again; 16 s go through two loop points.
    constexpr size_t BLOCK = 1024;
    constexpr double STALL_FROM = 1.5, STALL_TO = 5.5;
    std::vector<float> out(BLOCK * 2);
    float residualInStep = 0.f, residualWhileDry = 0.f;
    for (size_t done = 0; done < 16 * audio::SAMPLE_RATE; done += BLOCK) {
        const double t = static_cast<double>(done) / audio::SAMPLE_RATE;
        const bool stalled = t >= STALL_FROM && t < STALL_TO;
        if (!stalled)
            while (ring->fill()) {
            }
        mixer.render(out.data(), BLOCK);
        if (stalled)
            residualWhileDry = std::max(residualWhileDry, peakOf(out));
        else
            residualInStep = std::max(residualInStep, peakOf(out));
    }
    EXPECT_EQ(residualInStep, 0.f);   // in step before the stall, after it, and across both loops
    EXPECT_GT(residualWhileDry, 0.2f);  // the stream ran dry during the stall and played silence
}

// In the game nobody decodes on the spot: the stream thread alone must fill a new ring, two
// seconds ahead of a voice that has not even started, with the sample's own frames.
TEST_F(StreamedVoice, TheStreamThreadFillsANewRingAheadOfItsVoice)
{
    audio::Streamer streamer;
    const auto ring = streamer.open(streamed, true);
    const uint64_t farthest = audio::StreamRing::CAPACITY_FRAMES - 1;
    ASSERT_TRUE(waitFor([&] { return ring->frame(farthest, false) != nullptr; }));
    for (uint64_t index : {uint64_t{streamed->heldFrames()}, farthest}) {
        const int16_t* frame = ring->frame(index, false);
        EXPECT_EQ(frame[0], whole->data[2 * index]) << index;
        EXPECT_EQ(frame[1], whole->data[2 * index + 1]) << index;
    }
}

class Stems : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = manualSystem();
        ASSERT_EQ(system->loadBankFile(files.bank), audio::RESULT_OK);
    }
    StemBank files;
    std::unique_ptr<audio::System> system;
};

// Through the runtime as the game plays the music: the stream thread decodes, and the offline
// render decodes on the spot when it runs ahead.
TEST_F(Stems, StartedTogetherTheyStaySampleSynchronousLoopCleanlyAndFollowTheirParameters)
{
    audio::EventInstance* pair = make(*system, "event:/S/Pair");
    ASSERT_NE(pair, nullptr);
    pair->setParameterValue("B", 0.f);
    pair->start();
    const std::vector<float> alone = run(*system, 11.f, true);  // "a" alone, through two loop points
    const float aloneRms = rmsOf(alone);
    ASSERT_GT(aloneRms, 0.1f);

    // No click at the loop points: the step from frame to frame there is no bigger than anywhere.
    const size_t loopAt = static_cast<size_t>(StemBank::SECONDS * audio::SAMPLE_RATE);
    const float anywhere = largestStep(alone, 0, alone.size() / 2);
    for (size_t seam : {loopAt, 2 * loopAt})
        EXPECT_LE(largestStep(alone, seam - 64, seam + 64), anywhere * 1.05f) << "at frame " << seam;

    // With its inverse brought in, the pair cancels in every stretch of a tenth of a second:
    // even one frame of slip leaves a quarter of the level. The mixer glides volumes over a few
    // milliseconds, so the first stretch is left out.
    pair->setParameterValue("B", 1.f);
    const std::vector<float> both = run(*system, 11.f, true);
    const size_t stretch = audio::SAMPLE_RATE / 10 * 2;
    float worst = 0.f;
    for (size_t from = stretch; from + stretch <= both.size(); from += stretch)
        worst = std::max(worst, rmsOf(std::vector<float>(both.begin() + from, both.begin() + from + stretch)));
    EXPECT_LT(worst / aloneRms, 0.03f);

    pair->setParameterValue("B", 0.f);
    run(*system, 0.1f);
    EXPECT_NEAR(rmsOf(run(*system, 1.f, true)) / aloneRms, 1.f, 0.05f);
}

// A stem that is missing, is no Ogg file, or breaks while it streams: one line naming the file,
// and the event plays on with its other stem.
TEST_F(Stems, AMissingOrBrokenStemIsOneLineAndTheOtherPlaysOn)
{
    struct Case {
        const char* event;
        const char* file;
    } cases[] = {{"event:/S/Missing", "nowhere.ogg"}, {"event:/S/NotOgg", "not_ogg.ogg"}, {"event:/S/Damaged", "damaged.ogg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        std::string said;
        float tailRms = 0.f;
        audio::PlaybackState state = audio::PLAYBACK_STOPPED;
        {
            auto quiet = manualSystem();
            quiet->loadBankFile(files.bank);
            Capture err(std::cerr);
            audio::EventInstance* event = make(*quiet, c.event);
            ASSERT_NE(event, nullptr);
            event->start();
            run(*quiet, 4.f);
            tailRms = rmsOf(run(*quiet, 6.f, true));  // past the damage, through a loop point
            state = stateOf(event);
            quiet.reset();  // the stream thread has said what it had to say
            said = err.text();
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.file), std::string::npos) << said;
        EXPECT_EQ(state, audio::PLAYBACK_PLAYING);
        EXPECT_GT(tailRms, 0.1f);  // the good stem
    }
}
