/*
 * Builds the animation records of a picture set and its sky pictures, and answers lookups with a
 * fallback. loadAssetSet reads the manifest, tries loadAtlas and, when that fails, loads the
 * listed sheets by themselves. loadAtlas makes records whose frames point at page textures while a
 * worker thread decodes the page images. The pages are then uploaded at once, or later by
 * keepLoading, one slice per call, and by finishLoading, which joins the workers and uploads the
 * rest. replacePage reloads from their sheets the records on a page that cannot be used.
 * toldMissing, guarded by toldLock, keeps each missing name to one report.
 */
#include "assets/TextureStore.h"

#include "assets/AtlasIndex.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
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
    // The length check comes first, so the compare offset cannot wrap around for text shorter than
    // the ending.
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
        // rfind at position 0 is a prefix test; because base ends in "/", a set "moon" does not
        // pick up paths of a folder such as "moonlight".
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
        // The file is decoded even without textures, so an unreadable file is neither counted nor
        // shown.
        if (!image.loadFromFile(path)) {
            std::cerr << "The file " << path << " isn't a valid png for a " << what << " cloud.\n";
            continue;
        }
        out.emplace_back();
        if (textures)
            out.back().load(image);
    }
}

// Reads a page's file off the main thread; the main thread uploads it once decodeDone is set.
void decode(AtlasPage& page)
{
    // A page whose decoded size differs from the index also counts as failed, because the frame
    // rectangles were checked only against the index's size.
    page.decodeFailed = !page.decoded.loadFromFile(page.path) || page.decoded.getSize() != page.size;
    page.decodeDone = true;
}

void decodeAll(const std::vector<AtlasPage*>& pages)
{
    for (AtlasPage* page : pages)
        decode(*page);
}

}  // namespace

TextureStore::~TextureStore()
{
    // Pending decoders write into pages this store owns, so they are joined before those pages are
    // destroyed.
    for (std::thread& decoder : decoders)
        if (decoder.joinable())
            decoder.join();
}

bool TextureStore::loadFallback()
{
    Animation fallback;
    if (!loadAnimation(fallback, FALLBACK_PATH, textures))
        return false;
    // Stored under FALLBACK_NAME, the key error() looks up.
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

void TextureStore::loadAssetSet(const std::string& set, bool later)
{
    const std::string base = SET_ROOT + set + "/";
    const bool moonSet = set == MOON_SET;
    auto& store = moonSet ? moonAnimations : animations;
    SkyTextures& skyGroup = sky[moonSet ? 1 : 0];
    // Only a non-moon set updates normalSet, the folder named in find's missing-picture message.
    if (!moonSet)
        normalSet = set;

    std::vector<std::string> listed;
    if (!readListedBelow(base, listed)) {
        std::cerr << "Couldn't read " << MANIFEST_PATH << ", the list of the game's pictures, so no " << set
                  << " pictures are loaded. Rebuild or reinstall the game's content.\n";
        return;
    }

    if (!loadAtlas(set, base, later)) {
        std::vector<std::string> names;
        for (const std::string& path : listed)
            if (!contains(path, SKIP_MARK) && endsWith(path, SHEET_EXTENSION))
                names.push_back(path.substr(base.size(), path.size() - base.size() - std::strlen(SHEET_EXTENSION)));
        loadSheets(names, base, store);
    }

    // The manifest's order is the order of the cloud lists, the same on every machine.
    const std::string world = base + "world/";
    std::vector<std::string> bigClouds, smallClouds;
    for (const std::string& path : listed) {
        // Any "/" after the world/ prefix means the file lies in a subfolder, so it is skipped.
        if (path.rfind(world, 0) != 0 || path.find('/', world.size()) != std::string::npos)
            continue;  // only files directly in world/
        const std::string fileName = path.substr(world.size());
        // The checks run in order, so a file name holding both marks counts as a big cloud.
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

void TextureStore::loadSheets(const std::vector<std::string>& names, const std::string& base,
                              std::unordered_map<std::string, Animation>& store)
{
    for (const std::string& name : names) {
        Animation record;
        if (!loadAnimation(record, base + name, textures)) {
            const std::lock_guard<std::mutex> hold(toldLock);
            toldMissing.insert(name);  // the loader said why
            continue;
        }
        store[name] = std::move(record);
        std::cout << "Loaded " << base << name << "\n";
    }
}

bool TextureStore::loadAtlas(const std::string& set, const std::string& base, bool later)
{
    const std::string indexPath = atlasIndexPath(set);
    std::ifstream in(indexPath);
    if (!in)
        return false;  // no atlas: the sheets themselves
    AtlasIndex index;
    std::string error;
    if (!readAtlasIndex(in, index, error)) {
        std::cerr << "Ignored " << indexPath << ": " << error
                  << "; the sheets are loaded by themselves. Rebuild the game's content.\n";
        return false;
    }

    // Without a window there is nothing to upload: the index gives the sizes.
    std::vector<AtlasPage*> made;
    // Pages of sets loaded earlier stay in the vector, so this index's page numbers are offset by
    // firstPage when frames point at them.
    const size_t firstPage = pages.size();
    // Without textures no page is made, so the decoder thread below has an empty list and finishes
    // at once.
    if (textures)
        for (const AtlasPageEntry& entry : index.pages) {
            pages.push_back(std::make_unique<AtlasPage>());
            AtlasPage& page = *pages.back();
            page.path = atlasFolder() + entry.file;
            page.set = set;
            page.size = sf::Vector2u(static_cast<unsigned>(entry.width), static_cast<unsigned>(entry.height));
            made.push_back(&page);
        }
    // The pages decode while the timing files are read.
    std::thread decoder(decodeAll, made);

    auto& store = set == MOON_SET ? moonAnimations : animations;
    std::vector<std::string> stale;
    const auto& frames = index.frames;
    // Groups each run of consecutive frames with the same sheet name: sheets a, a, b give first 0
    // and end 2, then first 2 and end 3.
    for (size_t first = 0, end = 0; first < frames.size(); first = end) {
        while (end < frames.size() && frames[end].sheet == frames[first].sheet)
            ++end;
        const std::string& name = frames[first].sheet;
        const std::string stem = base + name;
        std::vector<double> durations;
        bool loop = true;
        if (!readTiming(timingStemFor(stem) + ".txt", durations, loop)) {
            const std::lock_guard<std::mutex> hold(toldLock);
            toldMissing.insert(name);  // the reader said why
            continue;
        }
        // A mismatch leaves no record here; the sheet is queued for loadSheets below, which reads
        // its own PNG and timing file.
        if (durations.size() != end - first) {
            std::cerr << "The atlas " << indexPath << " holds " << end - first << " frames of " << stem
                      << ".png but its timing file gives " << durations.size()
                      << "; the sheet is loaded by itself. Rebuild the game's content.\n";
            stale.push_back(name);
            continue;
        }
        Animation record;
        record.loop = loop;
        for (size_t i = first; i < end; ++i) {
            const AtlasFrameEntry& at = frames[i];
            AnimationFrame frame;
            frame.area = sf::IntRect(at.left, at.top, at.width, at.height);
            frame.size = sf::Vector2u(static_cast<unsigned>(at.width), static_cast<unsigned>(at.height));
            frame.duration = durations[i - first];
            if (textures)
                frame.texture = &pages[firstPage + static_cast<size_t>(at.page)]->texture;
            record.frames.push_back(frame);
        }
        store[name] = std::move(record);
        std::cout << "Loaded " << stem << "\n";
    }
    loadSheets(stale, base, store);

    if (later) {
        // The thread is kept, to be joined by finishLoading or the destructor; until then the
        // pages stay not done.
        decoders.push_back(std::move(decoder));
        return true;
    }
    // Joining before any page is read guarantees that decoding has finished and decodeFailed is
    // final for every page.
    decoder.join();
    for (AtlasPage* page : made) {
        if (page->decodeFailed)
            replacePage(*page);
        else
            uploadRows(*page, page->size.y);
    }
    return true;
}

void TextureStore::uploadRows(AtlasPage& page, unsigned rows)
{
    // The texture is created only for the first slice, at the page's full size; later slices
    // update it in place.
    if (page.uploadedRows == 0 && !page.texture.create(page.size.x, page.size.y)) {
        replacePage(page);  // SFML said why
        return;
    }
    // Clamped to the rows left: a page 900 rows high with 768 uploaded takes 132 more when 256 are
    // asked for.
    rows = std::min(rows, page.size.y - page.uploadedRows);
    // The decoded image holds 4 bytes per pixel, so rows already uploaded are skipped at
    // uploadedRows times width times 4 bytes.
    const sf::Uint8* from = page.decoded.getPixelsPtr() + static_cast<size_t>(page.uploadedRows) * page.size.x * 4;
    page.texture.update(from, page.size.x, rows, 0, page.uploadedRows);
    page.uploadedRows += rows;
    if (page.uploadedRows == page.size.y) {
        page.done = true;
        // Releases the decoded copy once the whole page is on the texture.
        page.decoded = sf::Image();  // the texture has it now
    }
}

void TextureStore::replacePage(AtlasPage& page)
{
    std::cerr << "Couldn't use the atlas page " << page.path << " (" << page.size.x << "x" << page.size.y
              << " px expected); the " << page.set << " pictures on it are loaded from their sheets. Rebuild the game's content.\n";
    const std::string base = SET_ROOT + page.set + "/";
    auto& store = page.set == MOON_SET ? moonAnimations : animations;
    // Nothing draws the set's frames before its pages are done, so no object holds these records yet.
    std::vector<std::string> unreadable;
    // Only records with a frame on this page are reloaded; loadAnimation resets each record in
    // place, so pointers to it stay valid.
    for (auto& [name, record] : store)
        if (std::any_of(record.frames.begin(), record.frames.end(),
                        [&page](const AnimationFrame& frame) { return frame.texture == &page.texture; }) &&
            !loadAnimation(record, base + name, textures))
            unreadable.push_back(name);
    // Records that still fail are erased after the loop, since erasing during the loop would break
    // its iteration.
    for (const std::string& name : unreadable) {
        store.erase(name);
        const std::lock_guard<std::mutex> hold(toldLock);
        toldMissing.insert(name);  // the loader said why
    }
    // Marked done so that keepLoading, finishLoading and setReady stop waiting for this page.
    page.done = true;
    page.decoded = sf::Image();
}

bool TextureStore::keepLoading()
{
    for (const auto& page : pages) {
        if (page->done)
            continue;
        if (!page->decodeDone)
            return false;  // pages go up in order
        if (page->decodeFailed) {
            replacePage(*page);
            continue;
        }
        // Rows per slice come from the slice size and the page width, at least one row: a 1024 px
        // page takes 262144 / 1024 = 256 rows a call. The inner max keeps a zero width from
        // dividing by zero.
        uploadRows(*page, std::max(1u, UPLOAD_SLICE_PIXELS / std::max(1u, page->size.x)));
        // One slice per call; pages that failed and were replaced before it do not use up the
        // call.
        break;
    }
    for (const auto& page : pages)
        if (!page->done)
            return false;
    return true;
}

void TextureStore::finishLoading()
{
    // Joining first means every decodeDone is set, so nothing below waits or skips a page.
    for (std::thread& decoder : decoders)
        if (decoder.joinable())
            decoder.join();
    decoders.clear();
    for (const auto& page : pages) {
        if (page->done)
            continue;
        if (page->decodeFailed)
            replacePage(*page);
        else
            uploadRows(*page, page->size.y);
    }
}

bool TextureStore::setReady(const std::string& set) const
{
    for (const auto& page : pages)
        if (page->set == set && !page->done)
            return false;
    // Also true for a set that has no pages, as when it was loaded from its sheets.
    return true;
}

void TextureStore::loadPicture(Picture& picture, const std::string& path) const
{
    if (textures)
        picture.load(path);
}

const Animation* TextureStore::find(const std::string& name, bool hardMode) const
{
    if (hardMode) {
        // In hard mode a moon record takes precedence; a name without one falls through to the
        // normal set.
        const auto moon = moonAnimations.find(name);
        if (moon != moonAnimations.end())
            return &moon->second;
    }
    const auto normal = animations.find(name);
    if (normal != animations.end())
        return &normal->second;
    const std::lock_guard<std::mutex> hold(toldLock);
    // insert reports true only for a new name, so each name prints once; a name whose loading
    // already failed was inserted then and prints nothing here.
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
