#pragma once
// The animation stores of the two picture sets ("quillbarrow" and the hard run's "moon") with the
// fallback animation, and the sky textures each set's "world/" folder provides. The pictures are
// those the picture manifest lists (the build writes it), so stray files in the folders are ignored.
#include "assets/Animation.h"
#include "assets/Picture.h"

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct SkyTextures {
    std::vector<Picture> bigClouds, smallClouds;
    Picture moon;
};

class TextureStore {
public:
    // False for a session without a window: pictures are read for their sizes (and the sky's
    // pictures counted) but no texture is made, so no GL context or display is needed.
    bool textures = true;

    // Loads "im/nofile" into animations["ERROR"]; false when it cannot be loaded.
    bool loadFallback();
    // loadFallback, or the quitting message on stderr and exit code 1.
    void loadFallbackOrExit();

    // Loads every sheet the manifest lists below "im/game/<set>/" (paths holding "nofile" are
    // skipped), in the manifest's order, under its name (path below the set folder without
    // ".png"), printing "Loaded <stem>" per animation; then fills the set's sky textures from the
    // listed files directly in its "world/" folder. The set "moon" goes into moonAnimations and
    // sky[1]; any other set into animations and sky[0]. An unreadable manifest loads nothing and
    // says so in one line.
    void loadAssetSet(const std::string& set);

    // The moon record in hard mode when it exists, else the normal record, else error(). Never null.
    // A name with no record at all says so once, naming the sheet it looked for (unless loading it
    // already failed with its own line).
    const Animation* find(const std::string& name, bool hardMode) const;
    // The "ERROR" record; before the fallback is loaded, a blank one-frame record.
    const Animation* error() const;
    // A fixed picture (a menu's button, the HUD's bars); without textures it stays empty.
    void loadPicture(Picture& picture, const std::string& path) const;

    // Node-based maps: pointers to records stay valid as the maps grow.
    std::unordered_map<std::string, Animation> animations, moonAnimations;
    SkyTextures sky[2];  // 0 normal set, 1 "moon"
    Picture stars;       // shared by both sets; the set scanned last wins

    static constexpr const char* FALLBACK_NAME = "ERROR";
    static constexpr const char* SET_ROOT = "im/game/";
    static constexpr const char* FALLBACK_PATH = "im/nofile";
    static constexpr const char* MOON_SET = "moon";
    // One path below the game folder per line; other lines ("#" comments) never match a set.
    static constexpr const char* MANIFEST_PATH = "im/manifest.txt";

private:
    std::string normalSet = "quillbarrow";  // the folder missing names are looked for in
    // Names already told about; lookups come from the main thread and the rules thread.
    mutable std::set<std::string> toldMissing;
    mutable std::mutex toldLock;
};
