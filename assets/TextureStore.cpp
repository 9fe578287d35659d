#include "assets/TextureStore.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const SKIP_MARK = "nofile";
const char* const SHEET_EXTENSION = ".png";
const char* const BIG_CLOUD_MARK = "cloud_big";
const char* const SMALL_CLOUD_MARK = "cloud_med";
const char* const MOON_FILE = "moon.png";
const char* const STARS_FILE = "stars.png";

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Loads every file of `paths` into `out`; the vector is sized first because sf::Texture cannot move.
void loadClouds(const std::vector<std::string>& paths, std::vector<sf::Texture>& out, const char* what)
{
    out.reserve(out.size() + paths.size());
    for (const std::string& path : paths) {
        out.emplace_back();
        if (!out.back().loadFromFile(path)) {
            out.pop_back();
            std::cerr << "The file " << path << " isn't a valid png for a " << what << " cloud.\n";
        }
    }
}

}  // namespace

bool TextureStore::loadFallback()
{
    Animation fallback;
    if (!loadAnimation(fallback, FALLBACK_PATH))
        return false;
    animations[FALLBACK_NAME] = std::move(fallback);
    return true;
}

void TextureStore::loadFallbackOrExit()
{
    if (loadFallback())
        return;
    std::cerr << "Couldn't load the error texture, which is needed as a fallback. Quitting.\n";
    std::exit(1);
}

void TextureStore::loadAssetSet(const std::string& set)
{
    const std::string base = SET_ROOT + set + "/";
    const bool moonSet = set == MOON_SET;
    auto& store = moonSet ? moonAnimations : animations;
    SkyTextures& skyGroup = sky[moonSet ? 1 : 0];
    if (!moonSet)
        normalSet = set;

    std::error_code error;
    fs::recursive_directory_iterator walk(base, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        std::string path = entry.path().generic_string();
        if (contains(path, SKIP_MARK)) {
            if (entry.is_directory(error))
                walk.disable_recursion_pending();
            error.clear();
            continue;
        }
        if (!entry.is_regular_file(error) || entry.path().extension() != SHEET_EXTENSION) {
            error.clear();
            continue;
        }
        const std::string stem = path.substr(0, path.find('.'));
        Animation record;
        if (!loadAnimation(record, stem)) {
            const std::lock_guard<std::mutex> hold(toldLock);
            toldMissing.insert(stem.substr(base.size()));  // the loader said why
            continue;
        }
        store[stem.substr(base.size())] = std::move(record);
        std::cout << "Loaded " << stem << "\n";
    }

    // Directory order decides the order of the cloud lists, as it does for the animations.
    std::vector<std::string> bigClouds, smallClouds;
    error.clear();
    for (fs::directory_iterator it(base + "world/", error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string fileName = it->path().filename().string();
        const std::string path = it->path().generic_string();
        if (contains(fileName, BIG_CLOUD_MARK))
            bigClouds.push_back(path);
        else if (contains(fileName, SMALL_CLOUD_MARK))
            smallClouds.push_back(path);
        else if (fileName == MOON_FILE)
            skyGroup.moon.loadFromFile(path);
        else if (fileName == STARS_FILE)
            stars.loadFromFile(path);
    }
    loadClouds(bigClouds, skyGroup.bigClouds, "big");
    loadClouds(smallClouds, skyGroup.smallClouds, "small");
}

const Animation* TextureStore::find(const std::string& name, bool hardMode) const
{
    if (hardMode) {
        const auto moon = moonAnimations.find(name);
        if (moon != moonAnimations.end())
            return &moon->second;
    }
    const auto normal = animations.find(name);
    if (normal != animations.end())
        return &normal->second;
    const std::lock_guard<std::mutex> hold(toldLock);
    if (toldMissing.insert(name).second)
        std::cerr << "Missing picture " << SET_ROOT << normalSet << "/" << name
                  << ".png (or its timing file); the fallback picture stands in. Reinstall the game's content.\n";
    return error();
}

const Animation* TextureStore::error() const
{
    const auto fallback = animations.find(FALLBACK_NAME);
    if (fallback != animations.end())
        return &fallback->second;
    // Callers index frames[0]; until the fallback exists they get one empty frame, not a crash.
    static const Animation blank = [] {
        Animation record;
        record.frames.resize(1);
        record.frames[0].duration = 1.0;
        return record;
    }();
    return &blank;
}
