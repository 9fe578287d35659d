/*
 * Builds and tears down the game session and answers the world's lookups. The constructor reads
 * the save and the player's options first, then makes the statistics, the mode and the audio, then
 * the pictures, camera, HUD and panel, then the shaders (only for a drawn session), and last the
 * sky, title props and stars, which need the loaded pictures and the world's random engine.
 * Objects stay sorted by kind through addObject. While a run is starting, mode readings come from
 * a snapshot. The destructor joins the rules thread before it releases anything else.
 */
#include "session/GameStuff.h"

#include "session/Shaders.h"
#include "assets/Animation.h"
#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "platform/OnlineService.h"
#include "waves/GameMode.h"
#include "world/Effects.h"
#include "world/Player.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {
// Heights are added to planetRadius: on the normal planet (radius 100) big clouds float between
// 243 and 313 from its centre.
constexpr float BIG_CLOUD_MIN = 143.f, BIG_CLOUD_MAX = 213.f;     // above the planet's radius
constexpr float SMALL_CLOUD_MIN = 108.f, SMALL_CLOUD_MAX = 143.f;
constexpr float BIG_STEP_MIN = 20.f, BIG_STEP_MAX = 45.f;         // degrees between clouds
constexpr float SMALL_STEP_MIN = 10.f, SMALL_STEP_MAX = 35.f;
constexpr float MOON_BASE_HEIGHT = 100.f;
// A ring stops once its running angle reaches this, so its last cloud starts below 330 degrees and
// leaves a gap before the first one at 0.
constexpr float CLOUD_RING_END = 330.f;
// Each star is one quad, so the field holds 4 × 4096 = 16384 vertices.
constexpr int STAR_COUNT = 4096;
constexpr float STAR_SPREAD_X = 900.f, STAR_SPREAD_Y = 1600.f;
// The star variants lie side by side in one texture, so variant v's frame starts at u = 5·v.
constexpr float STAR_WIDTH = 5.f, STAR_HEIGHT = 9.f;
constexpr int STAR_VARIANTS = 4;

struct TitleProp {
    const char* name;
    float x, y;
};
// Positions are in scene pixels; buildTitleProps mirrors each sprite as the scene is mirrored.
constexpr TitleProp TITLE_PROPS[GameStuff::TITLE_PROP_COUNT] = {
    {"prop_astro_a", 1371, 199}, {"prop_astro_b", 1182, 155}, {"title_a", 1345, 128},
    {"title_b", 1190, 226},      {"prop_beets", 1334, 166},   {"prop_computer", 1273, 167},
    {"prop_mouse", 1233, 120},   {"prop_monitor", 1306, 234}, {"prop_papers_a", 1134, 195},
    {"prop_papers_b", 1123, 155},
};

// The colour is the source weighted by its alpha added onto what is there; alpha simply adds.
sf::BlendMode additiveBlend()
{
    return sf::BlendMode(sf::BlendMode::SrcAlpha, sf::BlendMode::One, sf::BlendMode::Add, sf::BlendMode::One,
                         sf::BlendMode::One, sf::BlendMode::Add);
}

// A fresh distribution on each call draws from the shared engine, so the order of calls fixes
// every value drawn.
float uniform(std::mt19937& engine, float low, float high)
{
    std::uniform_real_distribution<float> range(low, high);
    return range(engine);
}
}

GameStuff::GameStuff(const SessionSetup& setup) : settings(setup.saveFolder), camera(this, &settings), input(this), online(setup.online)
{
    for (Thing* own : {&cloudLayerA, &cloudLayerB, &planet})
        own->game = this;
    for (Thing& prop : titleProps)
        prop.game = this;

    // stats is still null here and is only made further down, so any achievement asked for before
    // then is dropped.
    settings.unlockAchievement = [this](const char* id) {
        if (stats)
            stats->unlockAchievement(id);
    };
    settings.load();
    // A size from the command line without fullscreen also turns fullscreen off, and changed makes
    // the destructor write the new values into the save.
    if (setup.fullscreen || setup.windowSize) {
        settings.fullscreen = setup.fullscreen;
        if (setup.windowSize) {
            settings.windowWidth = setup.windowSize->x;
            settings.windowHeight = setup.windowSize->y;
        }
        settings.changed = true;
    }
    // An empty settings folder puts settings.json in the save's folder.
    options.folder = setup.settingsFolder.empty() ? settings.folder : setup.settingsFolder;
    options.load(settings.musicOn);
    input.options = &options;  // the keyboard reads the player's bindings
    // Runs after the options are loaded, so the save's flag follows the loaded music volume.
    keepMusicFlag();

    stats = std::make_unique<GameStats>(online);
    if (onlineAvailable())
        stats->findBoard();

    mode = std::make_unique<GameMode>(this);
    // Taken at once so the mode readings have real values before any frame has run.
    snapshotMode();
    audio = std::make_unique<SessionAudio>(state, settings.musicOn,
                                           setup.heard ? audio::OutputMode::Device : audio::OutputMode::Manual);
    audio->setVolumes(options.musicVolume, options.effectsVolume);

    assets.textures = setup.drawing;
    assets.loadFallbackOrExit();
    assets.loadAssetSet("quillbarrow");
    // Only a hard run shows the moon set: its pages load behind the intro (see draw and startRun).
    assets.loadAssetSet(TextureStore::MOON_SET, true);

    starField = sf::VertexArray(sf::Quads);
    // The canvas does not exist yet, so this camera takes its view from the saved window size.
    resetCamera();

    const float s = hudScale();
    uiFont.loadFromFile("fonts/UI.ttf");
    hud = std::make_unique<Hud>(*this, assets, s);
    panel = std::make_unique<GameOverPanel>(*this, assets, uiFont);
    panel->layOut(stage());

    // Stepping by zero puts each animation on its first frame so the sprite has a frame before the
    // first update.
    for (Thing* layer : {&cloudLayerA, &cloudLayerB}) {
        layer->setAnimationNamed(layer == &cloudLayerA ? "world/cloud_layer_a" : "world/cloud_layer_b");
        layer->stepAnimation(0.f);
    }
    planet.setAnimationNamed("world/planet");
    planet.stepAnimation(0.f);
    for (Thing* layer : {&cloudLayerA, &cloudLayerB, &planet}) {
        layer->sprite.scale(-1.f, 1.f);
        layer->setPolarAt(0.f, 0.f);
    }
    // The layers and the planet are drawn about the planet centre; stepping re-centres their origins.

    if (setup.drawing) {
        // A session that is not drawn keeps a null canvas: no shaders are loaded and drawing()
        // answers false.
        canvas = std::make_unique<Canvas>();
        Canvas& c = *canvas;
        c.comboShader.loadFromMemory(shaders::COMBO, sf::Shader::Fragment);
        c.comboFlashShader.loadFromMemory(shaders::COMBO_FLASH, sf::Shader::Fragment);
        c.opaqueLumaShader.loadFromMemory(shaders::OPAQUE_LUMA, sf::Shader::Fragment);
        c.comboStates = sf::RenderStates(&c.comboShader);
        c.comboFlashStates = sf::RenderStates(&c.comboFlashShader);
        c.comboFlashStates.blendMode = additiveBlend();
        c.opaqueLumaStates = sf::RenderStates(&c.opaqueLumaShader);
        c.opaqueLumaStates.blendMode = additiveBlend();
        c.additiveStates = sf::RenderStates(additiveBlend());
    }

    // hardMode is still false here, so the sky is built from the normal set around the normal
    // planet.
    buildSky();
    buildTitleProps();
    buildStarField();
}

GameStuff::~GameStuff()
{
    // A run start may still be preparing its mode on the rules thread.
    if (rulesThread.joinable())
        rulesThread.join();
    // Released before the objects and the mode, which may still hold sounds attached through it.
    audio.reset();  // stops the music, releases the sound system and its attached sounds
    stats.reset();
    objects.clear();
    if (settings.changed)
        settings.save();
    if (options.changed)
        options.save();
    // Objects this body does not destroy are unhooked so nothing calls back into a half-destroyed
    // session.
    camera.onArrive = nullptr;
    // The session's own objects outlive this body: they must not reach back into it.
    for (Thing* own : {&cloudLayerA, &cloudLayerB, &planet})
        own->game = nullptr;
    for (Thing& prop : titleProps)
        prop.game = nullptr;
    for (Thing* own : hud->things())
        own->game = nullptr;
    for (Thing* own : panel->things())
        own->game = nullptr;
    // The mode goes last, after the thread that may have used it has been joined.
    mode.reset();
}

bool GameStuff::onlineAvailable() const { return online && online->isRunning(); }

void GameStuff::keepMusicFlag()
{
    // The save's music flag is kept for older copies of the game that read only the save.
    const bool on = options.musicVolume > 0;
    if (settings.musicOn != on) {
        settings.musicOn = on;
        settings.changed = true;
    }
}

// setVolumes(150, -5) stores 100 and 0; a call that changes nothing returns before options are
// marked changed.
void GameStuff::setVolumes(int music, int effects)
{
    music = std::clamp(music, 0, 100);
    effects = std::clamp(effects, 0, 100);
    if (music == options.musicVolume && effects == options.effectsVolume)
        return;
    const bool wasOn = settings.musicOn;
    options.musicVolume = music;
    options.effectsVolume = effects;
    options.changed = true;
    keepMusicFlag();
    // Without audio the new volumes are still stored and saved, only not heard.
    if (!audio)
        return;
    audio->setVolumes(music, effects);
    // Compares the music flag before and after, so music starts only on the way up from 0 and
    // stops only on the way down to 0.
    if (settings.musicOn && !wasOn)
        audio->startMusic();
    else if (!settings.musicOn && wasOn)
        audio->stopMusic();
}

const Animation* GameStuff::findAnimation(const std::string& name) const { return assets.find(name, hardMode); }

// lower_bound puts the newcomer before objects of its own kind: kinds [1,2,2,4] plus a 2 gives
// index 1. The index is valid only until the next insertion in front of it.
size_t GameStuff::addObject(std::unique_ptr<Thing> object)
{
    const Kind k = object->kind;
    const auto at = std::lower_bound(objects.begin(), objects.end(), k,
                                     [](const std::unique_ptr<Thing>& entry, Kind value) { return entry->kind < value; });
    const size_t index = static_cast<size_t>(at - objects.begin());
    objects.insert(at, std::move(object));
    return index;
}

Player* GameStuff::findPlayer() const
{
    // Scanning from the back finds the last Player in kind order and skips emptied slots.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (*it && (*it)->kind == kind::Player)
            return static_cast<Player*>(it->get());
    return nullptr;
}

// The mask is tested bit by bit, so the first object whose kind shares any bit with it wins.
Thing* GameStuff::findFirstOfKinds(Kind mask) const
{
    for (const auto& entry : objects)
        if (entry && (entry->kind & mask))
            return entry.get();
    return nullptr;
}

void GameStuff::snapshotMode()
{
    if (!mode)
        return;
    modeSnapshot.level = mode->level();
    modeSnapshot.progress = mode->progress;
    modeSnapshot.seedSpeed = mode->seedSpeed();
}

float GameStuff::modeLevel() const
{
    // While the state is Starting the rules thread owns the mode, so the last snapshot answers
    // instead.
    return mode && state != SessionState::Starting ? mode->level() : modeSnapshot.level;
}

double GameStuff::modeProgress() const
{
    return mode && state != SessionState::Starting ? mode->progress : modeSnapshot.progress;
}

float GameStuff::modeSeedSpeed() const
{
    return mode && state != SessionState::Starting ? mode->seedSpeed() : modeSnapshot.seedSpeed;
}

void GameStuff::buildSky()
{
    // Sky set 1 belongs to the hard run, set 0 to the normal one.
    const int set = hardMode ? 1 : 0;
    const float r = planetRadius();
    const SkyTextures& sky = assets.sky[set];
    if (!sky.bigClouds.empty()) {
        bigCloudPick = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(sky.bigClouds.size()) - 1);
        float angle = 0.f;
        // do-while puts at least one cloud at angle 0 even if the first step would pass the ring's
        // end.
        do {
            const float radius = uniform(engines.world, r + BIG_CLOUD_MIN, r + BIG_CLOUD_MAX);
            const Picture& texture = sky.bigClouds[static_cast<size_t>(bigCloudPick(engines.world))];
            addObject(std::make_unique<Cloud>(this, angle, radius, texture, kind::CloudBig));
            angle += uniform(engines.world, BIG_STEP_MIN, BIG_STEP_MAX);
        } while (angle < CLOUD_RING_END);
    }
    // On the normal planet the moon sits 210 to 235 from the centre, between 20 and 45 degrees
    // around.
    const float moonRadius = r + MOON_BASE_HEIGHT + uniform(engines.world, SMALL_STEP_MIN, SMALL_STEP_MAX);
    const float moonAngle = uniform(engines.world, BIG_STEP_MIN, BIG_STEP_MAX);
    addObject(std::make_unique<Moon>(this, moonAngle, moonRadius, sky.moon));
    if (!sky.smallClouds.empty()) {
        smallCloudPick = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(sky.smallClouds.size()) - 1);
        float angle = 0.f;
        do {
            const float radius = uniform(engines.world, r + SMALL_CLOUD_MIN, r + SMALL_CLOUD_MAX);
            const Picture& texture = sky.smallClouds[static_cast<size_t>(smallCloudPick(engines.world))];
            addObject(std::make_unique<Cloud>(this, angle, radius, texture, kind::CloudSmall));
            angle += uniform(engines.world, SMALL_STEP_MIN, SMALL_STEP_MAX);
        } while (angle < CLOUD_RING_END);
    }
}

void GameStuff::buildStarField()
{
    // Cleared first so a rebuild replaces the field rather than adding 4096 more quads.
    starField.clear();
    std::uniform_real_distribution<float> xs(-STAR_SPREAD_X, STAR_SPREAD_X);
    std::uniform_real_distribution<float> ys(-STAR_SPREAD_Y, STAR_SPREAD_Y);
    std::uniform_int_distribution<int> variants(0, STAR_VARIANTS - 1);
    sf::Transform turn;
    // The quarter turn swaps the spread: the field ends up 1800 wide by 3200 tall rather than 3200
    // by 1800, and each star turns with it.
    turn.rotate(-90.f);
    for (int i = 0; i < STAR_COUNT; ++i) {
        const float x = xs(engines.world);
        const float y = ys(engines.world);
        const float u = STAR_WIDTH * static_cast<float>(variants(engines.world));
        const sf::Vector2f corners[4] = {{x, y}, {x + STAR_WIDTH, y}, {x + STAR_WIDTH, y + STAR_HEIGHT}, {x, y + STAR_HEIGHT}};
        const sf::Vector2f uvs[4] = {{u, 0.f}, {u + STAR_WIDTH, 0.f}, {u + STAR_WIDTH, STAR_HEIGHT}, {u, STAR_HEIGHT}};
        for (int c = 0; c < 4; ++c)
            starField.append(sf::Vertex(turn.transformPoint(corners[c]), uvs[c]));
    }
}

void GameStuff::buildTitleProps()
{
    for (size_t i = 0; i < TITLE_PROP_COUNT; ++i) {
        Thing& prop = titleProps[i];
        prop.setAnimationNamed(std::string("hud/vanity/") + TITLE_PROPS[i].name);
        prop.stepAnimation(0.f);
        prop.sprite.scale(-1.f, 1.f);
        prop.sprite.setPosition(TITLE_PROPS[i].x, TITLE_PROPS[i].y);
    }
}
