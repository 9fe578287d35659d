// The event runtime on its own: playback states, release, parameters, sustain and cue,
// quantised endings, voice stealing, bad banks and missing samples.
#include "test_audio_fixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace audiotest;
using audio::PlaybackState;

namespace {

class AudioRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = manualSystem();
        ASSERT_EQ(system->loadBankFile(files.bank), audio::RESULT_OK);
    }
    TestBank files;
    std::unique_ptr<audio::System> system;
};

}  // namespace

TEST_F(AudioRuntime, OneShotRunsStartingPlayingStoppedAndIsFreedAfterRelease)
{
    audio::EventInstance* beep = make(*system, "event:/T/Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(stateOf(beep), audio::PLAYBACK_STOPPED);  // created, not started
    EXPECT_EQ(audio::PLAYBACK_STOPPED, 2);
    beep->start();
    EXPECT_EQ(stateOf(beep), audio::PLAYBACK_STARTING);
    auto out = run(*system, 0.02f, true);
    EXPECT_EQ(stateOf(beep), audio::PLAYBACK_PLAYING);
    EXPECT_GT(peakOf(out), 0.1f);
    beep->release();
    EXPECT_EQ(system->instanceCount(), 1u);  // still playing: released instances live on
    run(*system, 0.15f);
    EXPECT_EQ(system->instanceCount(), 0u);
    EXPECT_EQ(system->voicesInUse(), 0u);
}

TEST_F(AudioRuntime, StopModesAndRestart)
{
    audio::EventInstance* loop = make(*system, "event:/T/Loop");
    loop->start();
    run(*system, 0.5f);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_PLAYING);  // a loop does not end by itself

    loop->stop(audio::STOP_ALLOWFADEOUT);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_STOPPING);
    auto fading = run(*system, 0.1f, true);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_STOPPING);
    EXPECT_GT(peakOf(fading), 0.05f);  // still heard while it fades
    run(*system, 0.2f);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_STOPPED);

    // Starting again, and starting while playing, both begin from the top.
    loop->start();
    run(*system, 0.05f);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_PLAYING);
    loop->start();
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_STARTING);
    EXPECT_EQ(system->voicesInUse(), 1u);  // the restart reuses, it does not stack

    loop->stop(audio::STOP_IMMEDIATE);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_STOPPED);
    EXPECT_EQ(system->voicesInUse(), 0u);
    auto after = run(*system, 0.02f, true);
    EXPECT_LT(peakOf(std::vector<float>(after.begin() + 400, after.end())), 1e-4f);
}

TEST_F(AudioRuntime, ParametersClampAndSeekToTheirTargets)
{
    audio::EventInstance* loop = make(*system, "event:/T/Loop");
    loop->start();
    EXPECT_EQ(loop->setParameterValue("Value", 8.f), audio::RESULT_OK);
    EXPECT_EQ(loop->setParameterValue("Nope", 1.f), audio::RESULT_PARAMETER_NOT_FOUND);
    float value = 0.f, reached = 0.f;
    loop->getParameterValue("Value", &value, &reached);
    EXPECT_FLOAT_EQ(value, 8.f);
    EXPECT_FLOAT_EQ(reached, 0.f);  // seek speed 4 per second
    run(*system, 1.0f);
    loop->getParameterValue("Value", &value, &reached);
    EXPECT_NEAR(reached, 4.f, 0.1f);
    run(*system, 1.2f);
    loop->getParameterValue("Value", &value, &reached);
    EXPECT_FLOAT_EQ(reached, 8.f);

    loop->setParameterValue("distance", 500.f);
    loop->getParameterValue("distance", &value);
    EXPECT_FLOAT_EQ(value, 180.f);
    EXPECT_EQ(loop->setParameterValue("distance", std::nanf("")), audio::RESULT_INVALID_PARAM);
}

TEST_F(AudioRuntime, DistancePansTheSound)
{
    audio::EventInstance* loop = make(*system, "event:/T/Loop");
    loop->setParameterValue("distance", -90.f);  // the pan curve puts -90 hard left
    loop->start();
    auto out = run(*system, 0.1f, true);
    float left = 0.f, right = 0.f;
    for (size_t i = 0; i < out.size(); i += 2) {
        left = std::max(left, std::fabs(out[i]));
        right = std::max(right, std::fabs(out[i + 1]));
    }
    EXPECT_GT(left, 0.3f);
    EXPECT_LT(right, 0.01f);
}

TEST_F(AudioRuntime, SustainHoldsUntilTheCueThenPlaysTheTail)
{
    audio::EventInstance* held = make(*system, "event:/T/Held");
    held->start();
    run(*system, 0.3f);
    EXPECT_EQ(stateOf(held), audio::PLAYBACK_SUSTAINING);
    run(*system, 2.0f);  // far beyond the 1 s sample: still held
    EXPECT_EQ(stateOf(held), audio::PLAYBACK_SUSTAINING);
    EXPECT_EQ(held->triggerCue(), audio::RESULT_OK);
    held->release();
    EXPECT_EQ(stateOf(held), audio::PLAYBACK_PLAYING);
    auto tail = run(*system, 0.2f, true);
    EXPECT_GT(peakOf(tail), 0.1f);
    run(*system, 0.6f);
    EXPECT_EQ(system->instanceCount(), 0u);  // it ended and was freed

    audio::EventInstance* beep = make(*system, "event:/T/Beep");
    EXPECT_NE(beep->triggerCue(), audio::RESULT_OK);  // no sustain: an error, nothing else
}

TEST_F(AudioRuntime, TriggeredEndingStartsOnTheGridAndEndsTheEvent)
{
    audio::EventInstance* song = make(*system, "event:/T/Song");
    song->start();
    run(*system, 0.25f);
    song->setParameterValue("Done", 1.f);
    song->release();
    std::vector<float> out = run(*system, 1.0f, true);
    EXPECT_EQ(system->instanceCount(), 0u);  // the ending played out and the event was freed

    // The song began at output frame 0; 22 chunks had passed when Done was set. The 660 Hz
    // tail must begin exactly on the next 0.2 s boundary far enough ahead: frame 17640.
    const size_t begin = 22 * CHUNK, edge = 17640 - begin;
    auto crossings = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i)
            n += (out[2 * i] >= 0.f) != (out[2 * (i - 1)] >= 0.f);
        return n;
    };
    const size_t window = 2205;  // 50 ms
    EXPECT_NEAR(crossings(edge - window, edge), 22, 2);          // 220 Hz body up to the edge
    EXPECT_NEAR(crossings(edge + 882, edge + 882 + window), 66, 2);  // then the tail alone
}

TEST_F(AudioRuntime, VoiceStealingTakesTheLowestPriorityAndNeverFails)
{
    std::vector<audio::EventInstance*> lows;
    for (unsigned i = 0; i < audio::MAX_VOICES; ++i) {
        lows.push_back(make(*system, "event:/T/Low"));
        lows.back()->start();
    }
    run(*system, 0.02f);
    EXPECT_EQ(system->voicesInUse(), audio::MAX_VOICES);
    audio::EventInstance* high = make(*system, "event:/T/High");
    high->start();
    run(*system, 0.02f);
    EXPECT_EQ(stateOf(high), audio::PLAYBACK_PLAYING);
    EXPECT_EQ(stateOf(lows.front()), audio::PLAYBACK_STOPPED);  // the oldest of the quietest went
    EXPECT_EQ(system->voicesInUse(), audio::MAX_VOICES);

    // A low one cannot take a voice from the high one; it simply does not sound.
    for (auto* low : lows)
        low->stop(audio::STOP_IMMEDIATE);
    for (unsigned i = 0; i < audio::MAX_VOICES - 1; ++i)
        make(*system, "event:/T/High")->start();
    audio::EventInstance* late = make(*system, "event:/T/Low");
    late->start();
    run(*system, 0.02f);
    EXPECT_EQ(stateOf(late), audio::PLAYBACK_STOPPED);
    EXPECT_EQ(stateOf(high), audio::PLAYBACK_PLAYING);
}

TEST_F(AudioRuntime, ALoopWithoutAVoiceWaitsAndSoundsWhenOneFrees)
{
    for (unsigned i = 0; i < audio::MAX_VOICES; ++i)
        make(*system, "event:/T/High")->start();  // 1 s each, priority above the loop
    audio::EventInstance* loop = make(*system, "event:/T/Loop");
    loop->start();
    run(*system, 0.1f);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_PLAYING);  // playing, silently
    EXPECT_EQ(system->voicesInUse(), audio::MAX_VOICES);
    run(*system, 1.0f);
    EXPECT_EQ(system->voicesInUse(), 1u);  // the pads ended; the loop took a voice
    EXPECT_GT(peakOf(run(*system, 0.1f, true)), 0.1f);
    loop->stop(audio::STOP_ALLOWFADEOUT);
    run(*system, 0.3f);
    EXPECT_EQ(stateOf(loop), audio::PLAYBACK_STOPPED);
}

TEST_F(AudioRuntime, ThousandsOfOneShotsInOneSecondLeaveNothingBehind)
{
    std::vector<float> chunk(735 * 2);  // one 60 Hz frame
    float peak = 0.f;
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 100; ++i) {
            audio::EventInstance* beep = make(*system, "event:/T/Beep");
            beep->start();
            beep->release();
        }
        system->render(chunk.data(), 735);
        peak = std::max(peak, peakOf(chunk));
        system->update();
        EXPECT_LE(system->instanceCount(), 100u + audio::MAX_VOICES);
    }
    run(*system, 0.3f);
    EXPECT_EQ(system->instanceCount(), 0u);
    EXPECT_EQ(system->voicesInUse(), 0u);
    EXPECT_LT(peak, audio::Mixer::OUTPUT_CEILING + 1e-3f);  // 48 loud voices, never a clip
}

TEST_F(AudioRuntime, UnknownPathsMalformedBanksAndMissingSamplesFailQuietly)
{
    audio::EventDescription* none = nullptr;
    EXPECT_EQ(system->getEvent("event:/T/Nothing", &none), audio::RESULT_EVENT_NOT_FOUND);
    EXPECT_EQ(none, nullptr);

    {
        Capture err(std::cerr);
        const std::string broken = std::string(QB_TEST_DATA) + "/audio/Broken.bank";
        EXPECT_EQ(system->loadBankFile(broken), audio::RESULT_FILE_BAD);
        EXPECT_EQ(system->loadBankFile(files.dir + "/absent.bank"), audio::RESULT_FILE_NOT_FOUND);
        const std::string text = err.text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
        EXPECT_NE(text.find("Broken.bank"), std::string::npos);
        EXPECT_NE(text.find("absent.bank"), std::string::npos);
    }
    EXPECT_EQ(system->getEvent("event:/B/One", &none), audio::RESULT_EVENT_NOT_FOUND);
    EXPECT_EQ(system->getEvent("event:/T/Beep", &none), audio::RESULT_OK);  // earlier bank intact

    // The event whose sample is missing exists and plays silence; a looping one keeps going.
    audio::EventInstance* missing = make(*system, "event:/T/Missing");
    ASSERT_NE(missing, nullptr);
    missing->start();
    auto out = run(*system, 0.2f, true);
    EXPECT_EQ(stateOf(missing), audio::PLAYBACK_PLAYING);
    EXPECT_EQ(peakOf(out), 0.f);
    missing->stop(audio::STOP_ALLOWFADEOUT);
    run(*system, 0.02f);
    EXPECT_EQ(stateOf(missing), audio::PLAYBACK_STOPPED);
    audio::EventInstance* shot = make(*system, "event:/T/MissingShot");
    shot->start();
    run(*system, 0.02f);
    EXPECT_EQ(stateOf(shot), audio::PLAYBACK_STOPPED);
}

// Through the real output (OpenAL's null device in the test run) and with no device at all,
// event time passes and a one-shot ends and is freed.
class AudioRuntimeOutput : public ::testing::TestWithParam<audio::OutputMode> {};

TEST_P(AudioRuntimeOutput, EventTimePassesAndOneShotsEnd)
{
    TestBank files;
    std::unique_ptr<audio::System> system;
    audio::System::create(system);
    system->initialize(512, GetParam());
    system->loadBankFile(files.bank);
    audio::EventInstance* beep = make(*system, "event:/T/Beep");
    beep->start();
    beep->release();
    waitFor([&] {
        system->update();
        return system->instanceCount() == 0;
    }, 2.0);
    EXPECT_EQ(system->instanceCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DeviceAndSilent, AudioRuntimeOutput,
                         ::testing::Values(audio::OutputMode::Device, audio::OutputMode::Silent));

// The music gives way while an effect is loud, so the effect cuts through without the sum
// running into the limiter, then comes back up by itself.
TEST_F(AudioRuntime, MusicDucksUnderALoudEffectAndComesBack)
{
    audio::EventInstance* song = make(*system, "event:/T/Song");
    song->start();
    run(*system, 0.3f);
    const float alone = rmsOf(run(*system, 0.1f, true));
    ASSERT_GT(alone, 0.1f);

    audio::EventInstance* beep = make(*system, "event:/T/Beep");
    beep->start();
    beep->release();
    run(*system, 0.12f);  // the 0.1 s beep has just ended
    EXPECT_LT(rmsOf(run(*system, 0.03f, true)) / alone, 0.7f);  // still making room
    run(*system, 1.f);
    EXPECT_NEAR(rmsOf(run(*system, 0.1f, true)) / alone, 1.f, 0.05f);
}
