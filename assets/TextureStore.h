#pragma once
// The animation stores of the two picture sets ("quillbarrow" and the hard run's "moon") with the
// fallback animation, and the sky textures each set's "world/" folder provides. A set's frames are
// served from its atlas pages (im/atlas/, made by the build) when it has them, else from the sheets
// the picture manifest lists (the build writes it), so stray files in the folders are ignored.
#include "assets/Animation.h"
#include "assets/Picture.h"

#include <SFML/Graphics/Image.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct SkyTextures {
    std::vector<Picture> bigClouds, smallClouds;
    Picture moon;
};

// One atlas page: its texture, and while it loads, the picture decoded off the main thread.
struct AtlasPage {
    std::string path, set;
    sf::Vector2u size;  // as the index gives it
    sf::Texture texture;
    sf::Image decoded;
    std::atomic<bool> decodeDone{false};
    bool decodeFailed = false;  // written before decodeDone
    unsigned uploadedRows = 0;
    bool done = false;
};

class TextureStore {
public:
    TextureStore() = default;
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // False for a session without a window: pictures are read for their sizes (and the sky's
    // pictures counted) but no texture is made, so no GL context or display is needed.
    bool textures = true;

    // Loads "im/nofile" into animations["ERROR"]; false when it cannot be loaded.
    bool loadFallback();
    // loadFallback, or the quitting message on stderr and exit code 1.
    void loadFallbackOrExit();

    // Loads every sheet of "im/game/<set>/" under its name (path below the set folder without
    // ".png"), printing "Loaded <stem>" per animation: from the set's atlas index and pages when
    // there is one, else every sheet the manifest lists (paths holding "nofile" are skipped), in
    // the manifest's order. Then fills the set's sky textures from the listed files directly in its
    // "world/" folder. The set "moon" goes into moonAnimations and sky[1]; any other set into
    // animations and sky[0]. An unreadable manifest loads nothing and says so in one line; an
    // unreadable index or page, or a sheet whose timing no longer matches the index, says so and
    // loads the sheets themselves.
    // With `later`, the records are made at once (their sizes and times) but the atlas pages are
    // decoded on a worker thread and uploaded by keepLoading() or finishLoading(): nothing may draw
    // the set's frames until setReady() says so.
    void loadAssetSet(const std::string& set, bool later = false);
    // Main thread, once a frame: uploads the next slice of a decoded page. True when nothing is left.
    bool keepLoading();
    // Waits for the decoding and uploads everything left.
    void finishLoading();
    // Every page of `set` is on its texture.
    bool setReady(const std::string& set) const;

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

    // Uploaded per keepLoading() call: a quarter of a megapixel, about a millisecond.
    static constexpr unsigned UPLOAD_SLICE_PIXELS = 1u << 18;

private:
    // Makes the records of `set` from its atlas index; false (nothing made) when it has none or
    // the index cannot be used.
    bool loadAtlas(const std::string& set, const std::string& base, bool later);
    // Loads the sheets of `names` (below `base`) by themselves into `store`.
    void loadSheets(const std::vector<std::string>& names, const std::string& base,
                    std::unordered_map<std::string, Animation>& store);
    void uploadRows(AtlasPage& page, unsigned rows);
    // A page that could not be read: its set's frames come from the sheets instead.
    void replacePage(AtlasPage& page);

    std::vector<std::unique_ptr<AtlasPage>> pages;
    std::vector<std::thread> decoders;
    std::string normalSet = "quillbarrow";  // the folder missing names are looked for in
    // Names already told about; lookups come from the main thread and the rules thread.
    mutable std::set<std::string> toldMissing;
    mutable std::mutex toldLock;
};
