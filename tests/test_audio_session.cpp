// The session's side of the sound runtime, on the shipped banks with no device: one-shot and
// looped rules, attached sounds round the planet, the music switch, the pause cue, and the
// level check of a busy scripted scene.
#include "audio/SessionAudio.h"
#include "platform/Options.h"
#include "test_audio_fixture.h"
#include "world/Thing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

using namespace audiotest;

namespace {

class SessionSound : public ::testing::Test {
protected:
    SessionAudio& make(bool music = true)
    {
        musicOn = music;
        audio = std::make_unique<SessionAudio>(state, musicOn, audio::OutputMode::Manual);
        return *audio;
    }
    std::vector<float> play(float seconds, bool keep = false) { return run(*audio->system(), seconds, keep); }
    static void placeAt(Thing& thing, float polar) { thing.sprite.setRotation(polar + 90.f); }
    float parameter(audio::EventInstance* i, const char* name)
    {
        float v = -999.f;
        i->getParameterValue(name, &v);
        return v;
    }

    SessionState state = SessionState::Idle;
    bool musicOn = true;
    std::unique_ptr<SessionAudio> audio;
    Thing player, plant;
};

}  // namespace

TEST_F(SessionSound, ShippedBanksLoadWithEveryEvent)
{
    make();
    const char* names[] = {"HealthkitFall", "Plant/Acon_Death", "Plant/Acon_Walk", "Plant/Bulb_Fire",
                           "Plant/Missile_Alert", "Plant/NPC_Invincible", "Plant/NPC_POP", "Plant/NPC_Pop",
                           "Plant/NPC_Seed_Break", "Plant/Plume_Poot", "Plant/Polyle_Fall", "Plant/Polyle_Prep",
                           "Player/Combo", "Player/ComboEnd", "Player/Heal", "Player/Hurt", "Player/Jump",
                           "Player/Touchdown", "Player/TouchdownMega", "UI/Move", "UI/Select", "UI/XP",
                           "Music/Main", "UI/Pause"};
    const std::set<std::string> looping{"Music/Main", "UI/XP", "UI/Pause", "Plant/Acon_Walk",
                                        "Plant/Missile_Alert", "HealthkitFall"};
    for (const char* name : names) {
        audio::EventDescription* d = nullptr;
        ASSERT_EQ(audio->system()->getEvent(std::string("event:/") + name, &d), audio::RESULT_OK) << name;
        bool oneshot = false;
        d->isOneshot(&oneshot);
        EXPECT_EQ(oneshot, !looping.count(name)) << name;
    }
}

// The music ships as Ogg Vorbis and streams: loading it decodes only each stem's first moments.
TEST(ShippedMusic, EveryStemStreamsAndOnlyItsHeadIsDecodedAtLoad)
{
    audio::BankData music;
    std::string error;
    ASSERT_TRUE(audio::loadBank(SessionAudio::BANK_PATHS[3], music, error)) << error;
    ASSERT_EQ(music.events.size(), 1u);
    audio::SampleStore store;
    constexpr size_t HEAD_BYTES = 100'000;  // half a second of stereo; a whole stem is 17 MB
    for (const audio::LayerDef& layer : music.events[0].layers) {
        SCOPED_TRACE(layer.sample);
        EXPECT_EQ(std::filesystem::path(layer.sample).extension(), ".ogg");
        const auto sample = store.get(layer.sample, music.events[0].path);
        ASSERT_NE(sample, nullptr);
        EXPECT_TRUE(sample->streamed());
        EXPECT_LE(sample->data.size() * sizeof(int16_t), HEAD_BYTES);
    }
}

TEST_F(SessionSound, OneShotsPlayOnlyWhilePlayingUnlessAlwaysAndNeverLoop)
{
    make(false);
    struct Case {
        SessionState state;
        const char* name;
        bool always;
        size_t started;
    } cases[] = {
        {SessionState::Idle, "Player/Jump", false, 0},   // gameplay sound on the title: silent
        {SessionState::Idle, "UI/Select", true, 1},      // UI sound on the title
        {SessionState::RunOver, "Plant/NPC_Pop", false, 0},
        {SessionState::Playing, "Player/Jump", false, 1},
        {SessionState::Playing, "UI/XP", true, 0},       // a looping event is no one-shot
        {SessionState::Playing, "No/Such", true, 0},
    };
    for (const auto& c : cases) {
        state = c.state;
        const size_t before = audio->system()->instanceCount();
        audio->playOneShot(c.name, "", 0.f, c.always);
        EXPECT_EQ(audio->system()->instanceCount() - before, c.started) << c.name;
        play(2.f);  // let it end
    }
}

TEST_F(SessionSound, StartLoopedRefusesOneShotsAndStopsWhatItReplaces)
{
    make(false);
    EXPECT_EQ(audio->startLooped("Player/Jump", "", 0.f, nullptr), nullptr);
    EXPECT_EQ(audio->startLooped("No/Such", "", 0.f, nullptr), nullptr);
    audio::EventInstance* first = audio->startLooped("UI/XP", "XPRatio", 0.25f, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(parameter(first, "XPRatio"), 0.25f);
    play(0.1f);
    EXPECT_EQ(stateOf(first), audio::PLAYBACK_PLAYING);
    // Replacing a loop that still plays must not leave it looping forever out of reach.
    audio::EventInstance* second = audio->startLooped("UI/XP", "XPRatio", 0.5f, first);
    play(0.1f);
    EXPECT_EQ(audio->system()->instanceCount(), 1u);
    audio->xpSound = second;
    audio->stopXpSound();
    EXPECT_EQ(audio->xpSound, nullptr);
    play(0.05f);
    EXPECT_EQ(audio->system()->instanceCount(), 0u);
}

TEST(SessionSoundDistance, WrapsIntoTheHalfCircle)
{
    struct Case {
        float emitter, listener, distance;
    } cases[] = {
        {170.f, -70.f, 120.f},   // 240 wraps to -120, negated
        {-70.f, 170.f, -120.f},
        {10.f, -10.f, -20.f},
        {-170.f, 170.f, -20.f},
        {530.f, -70.f, 120.f},   // unwrapped angles land in the same place
        {0.f, 0.f, 0.f},
    };
    for (const auto& c : cases) {
        const float d = SessionAudio::distanceBetween(c.emitter, c.listener);
        EXPECT_NEAR(d, c.distance, 1e-3f) << c.emitter << " " << c.listener;
        EXPECT_GE(d, -180.f);
        EXPECT_LE(d, 180.f);
    }
}

TEST_F(SessionSound, AttachNeedsPlayingAndAListener)
{
    make(false);
    placeAt(player, -70.f);
    placeAt(plant, 170.f);
    state = SessionState::Playing;
    audio->attach("Plant/Acon_Walk", &plant, "", nullptr);
    EXPECT_EQ(audio->attachedCount(), 0u);  // no listener yet
    audio->setListener(&player);
    state = SessionState::Idle;
    audio->attach("Plant/Acon_Walk", &plant, "", nullptr);
    EXPECT_EQ(audio->attachedCount(), 0u);  // not playing
    state = SessionState::Playing;
    audio->attach("No/Such", &plant, "", nullptr);
    EXPECT_EQ(audio->attachedCount(), 0u);
    audio->attach("Plant/Acon_Walk", &plant, "", nullptr);
    EXPECT_EQ(audio->attachedCount(), 1u);
    EXPECT_EQ(audio->system()->instanceCount(), 1u);
}

TEST_F(SessionSound, AttachedSoundsFollowEmitterListenerAndValueSource)
{
    make(false);
    placeAt(player, -70.f);
    placeAt(plant, 170.f);
    state = SessionState::Playing;
    audio->setListener(&player);
    float alive = 0.f;
    audio->attach("Plant/Missile_Alert", &plant, "MissileAlive", &alive);
    ASSERT_EQ(audio->attachedCount(), 1u);
    audio::EventInstance* alert = audio->attachedInstance(0);
    audio->updateAttached(0.016f);
    EXPECT_FLOAT_EQ(parameter(alert, "distance"), 120.f);

    placeAt(player, 100.f);
    alive = 1.f;
    audio->updateAttached(0.016f);
    EXPECT_FLOAT_EQ(parameter(alert, "distance"), -70.f);
    EXPECT_FLOAT_EQ(parameter(alert, "MissileAlive"), 1.f);

    // An attached one-shot that has ended is released and dropped by the update.
    audio->attach("Plant/NPC_Pop", &plant, "", nullptr);
    EXPECT_EQ(audio->attachedCount(), 2u);
    play(1.f);
    audio->updateAttached(0.016f);
    EXPECT_EQ(audio->attachedCount(), 1u);
    play(0.05f);
    EXPECT_EQ(audio->system()->instanceCount(), 1u);
}

TEST_F(SessionSound, DetachFadesTheEmittersSoundsAndKeepsTheOthers)
{
    make(false);
    Thing other;
    state = SessionState::Playing;
    audio->setListener(&player);
    audio->attach("Plant/Acon_Walk", &plant, "", nullptr);
    audio->attach("HealthkitFall", &other, "", nullptr);
    audio->attach("Plant/Missile_Alert", &plant, "", nullptr);
    audio::EventInstance* walk = audio->attachedInstance(0);
    audio::EventInstance* kit = audio->attachedInstance(1);
    play(0.1f);
    audio->detach(&plant);
    ASSERT_EQ(audio->attachedCount(), 1u);
    EXPECT_EQ(audio->attachedInstance(0), kit);
    EXPECT_EQ(stateOf(walk), audio::PLAYBACK_STOPPING);  // faded, not cut
    play(0.5f);
    EXPECT_EQ(audio->system()->instanceCount(), 1u);      // the faded ones were freed

    audio->clearAttached();
    EXPECT_EQ(audio->attachedCount(), 0u);
    EXPECT_EQ(stateOf(kit), audio::PLAYBACK_STOPPING);
}

TEST_F(SessionSound, OrphanedSoundsPlayOnWhereTheirEmitterWas)
{
    make(false);
    placeAt(player, 0.f);
    state = SessionState::Playing;
    audio->setListener(&player);
    auto emitter = std::make_unique<Thing>();
    auto value = std::make_unique<float>(0.f);
    placeAt(*emitter, 40.f);
    audio->attach("Plant/Missile_Alert", emitter.get(), "MissileAlive", value.get());
    audio::EventInstance* alert = audio->attachedInstance(0);
    audio->updateAttached(0.016f);
    EXPECT_FLOAT_EQ(parameter(alert, "distance"), -40.f);

    // What Thing's destructor does for a world object, then the object and its field go.
    audio->orphan(emitter.get());
    emitter.reset();
    value.reset();
    placeAt(player, -20.f);
    play(0.1f);
    audio->updateAttached(0.016f);
    EXPECT_FLOAT_EQ(parameter(alert, "distance"), -60.f);  // heard from where it last was
    EXPECT_EQ(stateOf(alert), audio::PLAYBACK_PLAYING);

    // The listener itself going away leaves no dangling listener behind.
    audio->orphan(&player);
    EXPECT_EQ(audio->listener(), nullptr);
    audio->updateAttached(0.016f);
}

TEST_F(SessionSound, MusicOffAndOnRestartsTheSameInstance)
{
    make(true);
    audio::EventInstance* music = audio->musicInstance;
    ASSERT_NE(music, nullptr);
    play(0.5f);
    EXPECT_EQ(stateOf(music), audio::PLAYBACK_PLAYING);

    musicOn = false;
    audio->stopMusic();
    EXPECT_EQ(stateOf(music), audio::PLAYBACK_STOPPING);
    play(2.f);
    EXPECT_EQ(stateOf(music), audio::PLAYBACK_STOPPED);
    EXPECT_EQ(audio->musicInstance, music);
    audio->startMusic();                  // music still off: nothing
    audio->restartMusicForRun();
    EXPECT_EQ(stateOf(music), audio::PLAYBACK_STOPPED);

    musicOn = true;
    audio->setMusicParameter("Difficulty", 0.7f);
    audio->restartMusicForRun();          // stopped: parameters back to 0 and start
    EXPECT_EQ(audio->musicInstance, music);
    EXPECT_FLOAT_EQ(parameter(music, "Difficulty"), 0.f);
    play(0.1f);
    EXPECT_EQ(stateOf(music), audio::PLAYBACK_PLAYING);
    audio->setMusicParameter("Difficulty", 0.7f);
    audio->restartMusicForRun();          // playing: left alone
    EXPECT_FLOAT_EQ(parameter(music, "Difficulty"), 0.7f);

    audio->stopMusicNow();
    EXPECT_EQ(stateOf(music), audio::PLAYBACK_STOPPED);
}

TEST_F(SessionSound, NoMusicWhenSwitchedOffAtStartup)
{
    make(false);
    EXPECT_EQ(audio->musicInstance, nullptr);
    audio->restartMusicForRun();
    EXPECT_EQ(audio->musicInstance, nullptr);
    musicOn = true;
    audio->restartMusicForRun();
    EXPECT_NE(audio->musicInstance, nullptr);
}

TEST_F(SessionSound, AWonRunEndsTheMusicOnTheBarAndFreesIt)
{
    make(true);
    play(1.f);
    audio->finishMusic();
    EXPECT_EQ(audio->musicInstance, nullptr);
    EXPECT_EQ(audio->system()->instanceCount(), 1u);
    auto ending = play(2.2f, true);
    EXPECT_GT(rmsOf(ending), 0.01f);
    play(5.f);  // the ending is two bars and a ring-out
    EXPECT_EQ(audio->system()->instanceCount(), 0u);
    audio->finishMusic();  // nothing left to finish
}

TEST_F(SessionSound, PauseSoundStartsOnceHoldsAndPlaysOutOnItsCue)
{
    make(false);
    audio->updatePauseSound();
    audio::EventInstance* pause = audio->pauseSound;
    ASSERT_NE(pause, nullptr);
    audio->updatePauseSound();
    EXPECT_EQ(audio->pauseSound, pause);
    play(1.5f);
    EXPECT_EQ(stateOf(pause), audio::PLAYBACK_SUSTAINING);
    play(5.f);
    EXPECT_EQ(stateOf(pause), audio::PLAYBACK_SUSTAINING);
    audio->cuePauseSound();
    EXPECT_EQ(audio->pauseSound, nullptr);
    EXPECT_EQ(stateOf(pause), audio::PLAYBACK_PLAYING);
    play(3.5f);  // at most the 3.1 s from the hold to the end of the tail
    EXPECT_EQ(audio->system()->instanceCount(), 0u);
    audio->cuePauseSound();  // none: nothing happens
}

// A busy moment at the height of a run, at the player's default volumes: the full music with
// every stem, a crowd of attached plant sounds and a burst of effects. Nothing clips, and the
// effects stand out of the music.
TEST_F(SessionSound, LevelsOfABusySceneStayCleanAndEffectsCutThrough)
{
    make(true);
    audio->setVolumes(Options::DEFAULT_MUSIC_VOLUME, Options::DEFAULT_EFFECTS_VOLUME);
    state = SessionState::Playing;
    audio->setListener(&player);
    audio->setMusicParameter("Difficulty", 0.9f);
    audio->setMusicParameter("Plumes", 3.f);
    audio->setMusicParameter("Scrubs", 3.f);
    audio->setMusicParameter("Bulbs", 3.f);
    play(3.f);  // the stems fade in
    const std::vector<float> musicOnly = play(2.f, true);

    std::vector<Thing> plants(12);
    for (size_t i = 0; i < plants.size(); ++i) {
        placeAt(plants[i], -180.f + 30.f * i);
        audio->attach(i % 2 ? "Plant/Acon_Walk" : "HealthkitFall", &plants[i], "", nullptr);
    }
    std::vector<float> scene;
    const char* bursts[] = {"Player/Jump", "Plant/NPC_Pop", "Player/Hurt", "Player/TouchdownMega",
                            "Plant/NPC_Seed_Break", "Player/Combo", "Plant/Bulb_Fire", "Player/Heal"};
    float loudestBurst = 0.f;
    for (int beat = 0; beat < 16; ++beat) {
        for (int k = 0; k <= beat % 3; ++k)
            audio->playOneShot(bursts[(beat + k) % 8], "Combo", 25.f);
        audio->updateAttached(0.016f);
        const auto part = play(0.25f, true);
        // The loudest 50 ms right after each burst.
        for (size_t w = 0; w + 4410 <= part.size(); w += 2205)
            loudestBurst = std::max(loudestBurst, rmsOf(std::vector<float>(part.begin() + w, part.begin() + w + 4410)));
        scene.insert(scene.end(), part.begin(), part.end());
    }
    const float musicRms = dbfs(rmsOf(musicOnly));
    const float scenePeak = dbfs(peakOf(scene));
    const float burstRms = dbfs(loudestBurst);
    std::cout << "music RMS " << musicRms << " dBFS, music peak " << dbfs(peakOf(musicOnly))
              << " dBFS; scene peak " << scenePeak << " dBFS, loudest 50 ms " << burstRms << " dBFS\n";
    EXPECT_LT(dbfs(peakOf(musicOnly)), -1.f);
    EXPECT_LT(scenePeak, -1.5f);  // below the output limiter's ceiling: clean by the mix itself
    EXPECT_GT(musicRms, -30.f);               // the music is there
    EXPECT_GT(burstRms - musicRms, 4.f);      // and the effects rise well above it
}

namespace {
struct Sides {
    std::vector<float> left, right, both;
};
Sides splitSides(const std::vector<float>& frames)
{
    Sides s;
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
        s.left.push_back(frames[i]);
        s.right.push_back(frames[i + 1]);
        s.both.push_back((frames[i] - frames[i + 1]) * 0.5f);  // the side signal: 0 for mono
    }
    return s;
}
}  // namespace

// The music as the player hears it at the default volumes: the title's stem alone, an early run
// with the drums and one creature's stem, and the height of a run with everything in. Each sits
// near -16 dBFS RMS with its peaks under -1 dBFS, and each is a real stereo mix.
TEST_F(SessionSound, TheMusicIsMasteredAndStereoOnTheTitleAndThroughARun)
{
    struct Scene {
        const char* name;
        float difficulty, plumes, scrubs, bulbs;
    } scenes[] = {{"title", 0.f, 0.f, 0.f, 0.f},
                  {"early run", 0.3f, 1.f, 0.f, 0.f},
                  {"late run", 1.f, 3.f, 3.f, 3.f}};
    for (const Scene& scene : scenes) {
        make(true);
        audio->setVolumes(Options::DEFAULT_MUSIC_VOLUME, Options::DEFAULT_EFFECTS_VOLUME);
        audio->setMusicParameter("Difficulty", scene.difficulty);
        audio->setMusicParameter("Plumes", scene.plumes);
        audio->setMusicParameter("Scrubs", scene.scrubs);
        audio->setMusicParameter("Bulbs", scene.bulbs);
        play(3.f);  // the stems fade in
        const std::vector<float> heard = play(10.f, true);
        const Sides sides = splitSides(heard);
        const float rms = dbfs(rmsOf(heard)), peak = dbfs(peakOf(heard));
        const float side = dbfs(rmsOf(sides.both)) - rms;
        std::cout << scene.name << ": RMS " << rms << " dBFS, peak " << peak << " dBFS, side " << side
                  << " dB under the whole, left " << dbfs(rmsOf(sides.left)) << " right "
                  << dbfs(rmsOf(sides.right)) << "\n";
        EXPECT_NEAR(rms, -16.f, 1.5f) << scene.name;
        EXPECT_LT(peak, -1.f) << scene.name;
        // Mono copied to both sides has no side signal at all; a stereo mix has a real one.
        EXPECT_GT(side, -30.f) << scene.name;
        EXPECT_NEAR(dbfs(rmsOf(sides.left)), dbfs(rmsOf(sides.right)), 1.5f) << scene.name << ": leans to one side";
    }
}

// The player's volumes scale the music and the effects apart, at once, on sounds already playing.
TEST_F(SessionSound, VolumesScaleMusicAndEffectsApart)
{
    make(true);
    state = SessionState::Playing;
    const auto level = [&](int music, int effects, bool withJump) {
        audio->setVolumes(music, effects);
        play(0.05f);  // the next update takes the new levels; the mixer glides to them
        if (withJump)
            audio->playOneShot("Player/Jump");
        return rmsOf(play(0.3f, true));
    };
    play(1.f);  // the music is under way
    const float full = level(100, 100, false);
    EXPECT_GT(full, 0.005f);
    EXPECT_NEAR(level(50, 100, false) / full, 0.5f, 0.1f);
    EXPECT_LT(level(0, 100, false), 1e-4f);

    const float jump = level(0, 100, true);
    EXPECT_GT(jump, 0.005f);
    EXPECT_LT(level(0, 0, true), 1e-4f);
    EXPECT_NEAR(level(0, 25, true) / jump, 0.25f, 0.08f);
}
