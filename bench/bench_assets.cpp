// Start-up cost of the pictures: scanning and loading both sets (atlas pages, or the sheets one by
// one when the game folder has no atlas), with the number of textures and an estimate of the
// texture memory they take (4 bytes per pixel, no mipmaps).
#include "assets/TextureStore.h"

#include <SFML/Window/Context.hpp>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

namespace {

// The runnable folder: the working directory when it holds the pictures, else build/game beside
// the benchmark binary.
std::filesystem::path gameFolder()
{
    if (std::filesystem::exists("im/nofile.txt"))
        return std::filesystem::current_path();
    return std::filesystem::canonical("/proc/self/exe").parent_path() / "game";
}

template <class Texture>
size_t bytesOf(const Texture& texture)
{
    const sf::Vector2u size = texture.getSize();
    return static_cast<size_t>(size.x) * size.y * 4;
}

void BM_ScanAndLoadAllPictures(benchmark::State& state)
{
    // Keeps the X connection open between iterations (each store's textures would reopen it).
    const sf::Context keepDisplayOpen;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(gameFolder());
    std::ostringstream quiet;  // the scan prints one "Loaded" line per animation
    std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());

    size_t textures = 0, bytes = 0, animations = 0;
    for (auto _ : state) {
        TextureStore store;
        if (!store.loadFallback()) {
            state.SkipWithError("im/nofile is missing: build the content first");
            break;
        }
        store.loadAssetSet("quillbarrow");
        store.loadAssetSet("moon");
        textures = bytes = 0;
        animations = store.animations.size() + store.moonAnimations.size();
        std::set<const sf::Texture*> frameTextures;  // an atlas page counts once
        for (const auto* map : {&store.animations, &store.moonAnimations})
            for (const auto& entry : *map)
                for (const AnimationFrame& frame : entry.second.frames)
                    frameTextures.insert(frame.texture);
        for (const sf::Texture* texture : frameTextures) {
            ++textures;
            bytes += bytesOf(*texture);
        }
        for (const SkyTextures& sky : store.sky) {
            for (const auto* list : {&sky.bigClouds, &sky.smallClouds})
                for (const Picture& texture : *list) {
                    ++textures;
                    bytes += bytesOf(texture);
                }
            ++textures;
            bytes += bytesOf(sky.moon);
        }
        ++textures;
        bytes += bytesOf(store.stars);
        quiet.str({});
    }

    std::cout.rdbuf(out);
    std::filesystem::current_path(previous);
    state.counters["animations"] = static_cast<double>(animations);
    state.counters["textures"] = static_cast<double>(textures);
    state.counters["texture_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ScanAndLoadAllPictures)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
