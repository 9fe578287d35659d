#pragma once
// SFML reports trouble on its own error stream in several lines each time; where the game says
// it once in its own words, that stream is silenced for the call. The stand-in buffer throws
// everything away and holds no state, so a write from SFML's streaming thread at the same time
// corrupts nothing.
#include <SFML/System/Err.hpp>

#include <streambuf>

namespace audio {

class DiscardBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

template <class Call>
void quietSfmlErrors(Call call)
{
    static DiscardBuffer discard;
    std::streambuf* previous = sf::err().rdbuf(&discard);
    call();
    sf::err().rdbuf(previous);
}

}  // namespace audio
