#pragma once
// Result codes, playback states and the fixed output format shared by the event runtime,
// its mixer and the session side.
#include <cstdint>

namespace audio {

constexpr unsigned SAMPLE_RATE = 44100;     // every sample file is played at this rate
constexpr unsigned OUTPUT_CHANNELS = 2;     // one stereo stream
constexpr unsigned MAX_VOICES = 48;         // voices mixed at once; the rest are stolen

// What every runtime call returns. The game stores it and does not act on it.
enum Result : int32_t {
    RESULT_OK = 0,
    RESULT_INVALID_HANDLE = 1,   // a null or released object
    RESULT_INVALID_PARAM = 2,
    RESULT_EVENT_NOT_FOUND = 3,
    RESULT_PARAMETER_NOT_FOUND = 4,
    RESULT_FILE_NOT_FOUND = 5,
    RESULT_FILE_BAD = 6,
    RESULT_NOT_INITIALIZED = 7,
    RESULT_ALREADY_LOADED = 8,
};

// Playback states; the numbers are part of the contract (stopped is 2).
enum PlaybackState : int32_t {
    PLAYBACK_PLAYING = 0,
    PLAYBACK_SUSTAINING = 1,
    PLAYBACK_STOPPED = 2,
    PLAYBACK_STARTING = 3,
    PLAYBACK_STOPPING = 4,
};

// Stop modes: 0 lets the event fade out, 1 cuts it.
enum StopMode : int32_t {
    STOP_ALLOWFADEOUT = 0,
    STOP_IMMEDIATE = 1,
};

}  // namespace audio
