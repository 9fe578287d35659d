#include "assets/TextureStore.h"

#include <SFML/Graphics/Image.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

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

bool endsWith(const std::string& text, const char* end)
{
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The manifest's paths below `base`, in its order; false when the manifest cannot be read.
bool readListedBelow(const std::string& base, std::vector<std::string>& out)
{
    std::ifstream manifest(TextureStore::MANIFEST_PATH);
    if (!manifest)
        return false;
    std::string line;
    while (std::getline(manifest, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(base, 0) == 0)
            out.push_back(line);
    }
    return true;
}

// Loads every readable file of `paths` into `out`. Without textures each readable picture still
// counts: the sky's random picks depend on how many there are.
void loadClouds(const std::vector<std::string>& paths, std::vector<Picture>& out, const char* what, bool textures)
{
    for (const std::string& path : paths) {
        sf::Image image;
        if (!image.loadFromFile(path)) {
            std::cerr << "The file " << path << " isn't a valid png for a " << what << " cloud.\n";
            continue;
        }
        out.emplace_back();
        if (textures)
            out.back().load(image);
    }
}

}  // namespace

bool TextureStore::loadFallback()
{
    Animation fallback;
    if (!loadAnimation(fallback, FALLBACK_PATH, textures))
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

    std::vector<std::string> listed;
    if (!readListedBelow(base, listed)) {
        std::cerr << "Couldn't read " << MANIFEST_PATH << ", the list of the game's pictures, so no " << set
                  << " pictures are loaded. Rebuild or reinstall the game's content.\n";
        return;
    }

    for (const std::string& path : listed) {
        if (contains(path, SKIP_MARK) || !endsWith(path, SHEET_EXTENSION))
            continue;
        const std::string stem = path.substr(0, path.size() - std::strlen(SHEET_EXTENSION));
        Animation record;
        if (!loadAnimation(record, stem, textures)) {
            const std::lock_guard<std::mutex> hold(toldLock);
            toldMissing.insert(stem.substr(base.size()));  // the loader said why
            continue;
        }
        store[stem.substr(base.size())] = std::move(record);
        std::cout << "Loaded " << stem << "\n";
    }

    // The manifest's order is the order of the cloud lists, the same on every machine.
    const std::string world = base + "world/";
    std::vector<std::string> bigClouds, smallClouds;
    for (const std::string& path : listed) {
        if (path.rfind(world, 0) != 0 || path.find('/', world.size()) != std::string::npos)
            continue;  // only files directly in world/
        const std::string fileName = path.substr(world.size());
        if (contains(fileName, BIG_CLOUD_MARK))
            bigClouds.push_back(path);
        else if (contains(fileName, SMALL_CLOUD_MARK))
            smallClouds.push_back(path);
        else if (fileName == MOON_FILE)
            loadPicture(skyGroup.moon, path);
        else if (fileName == STARS_FILE)
            loadPicture(stars, path);
    }
    loadClouds(bigClouds, skyGroup.bigClouds, "big", textures);
    loadClouds(smallClouds, skyGroup.smallClouds, "small", textures);
}

void TextureStore::loadPicture(Picture& picture, const std::string& path) const
{
    if (textures)
        picture.load(path);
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
