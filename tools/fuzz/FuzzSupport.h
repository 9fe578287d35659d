#pragma once
// Small helpers shared by the fuzz targets: a private scratch folder and whole-file writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qbfuzz {

// One scratch folder per fuzzing process, made on first use; the loaders under test read paths.
inline const std::string& scratchDir()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/qbfuzz.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return dir;
}

inline void writeFile(const std::string& path, const uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();  // the harness itself is broken, not the code under test
    if (size != 0 && std::fwrite(data, 1, size, out) != size)
        std::abort();
    std::fclose(out);
}

// A property of the code under test failed: crash so libFuzzer keeps the input.
#define QB_FUZZ_CHECK(cond)                                                              \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

}  // namespace qbfuzz
