#pragma once
// SFML reports trouble on its own error stream in several lines each time; where the game says
// it once in its own words, that stream is silenced for the call. The stand-in buffer throws
// everything away and holds no state, so a write from SFML's streaming thread at the same time
// corrupts nothing. The game thread and the music's stream thread both open sound files, so the
// swap itself is taken in turns: otherwise one could restore the other's stand-in for good.
#include <SFML/System/Err.hpp>

#include <mutex>
#include <streambuf>

namespace audio {

class DiscardBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// One lock for every caller (a static inside the template would be one per call site).
inline std::recursive_mutex& sfmlErrorTurns()
{
    static std::recursive_mutex turns;
    return turns;
}

template <class Call>
void quietSfmlErrors(Call call)
{
    static DiscardBuffer discard;
    std::lock_guard<std::recursive_mutex> turn(sfmlErrorTurns());
    std::streambuf* previous = sf::err().rdbuf(&discard);
    call();
    sf::err().rdbuf(previous);
}

}  // namespace audio
