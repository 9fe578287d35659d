/*
 * Probes for an X display, creates the window and the scene texture, and keeps the one sprite that
 * shows the scene on the window. The icon and the sprite are function-local statics, shared by
 * every window re-creation. Start-up calls createWindow, then createSceneTexture, then
 * placeSceneSprite. The fullscreen switch and the resize each re-create the window and then repeat
 * the texture and sprite steps, since both use the new size from the settings. The global
 * switchFullscreen wraps the display one and ends the process if it fails.
 */
#include "app/Display.h"

#include "platform/SaveData.h"
#include "session/GameStuff.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <X11/Xlib.h>

namespace display {
namespace {
constexpr unsigned BITS_PER_PIXEL = 32;
// Ten attempts 100 ms apart: nine sleeps, so up to about 0.9 s of waiting.
constexpr int CONNECT_ATTEMPTS = 10;
const sf::Time CONNECT_RETRY = sf::milliseconds(100);
}

bool available(std::string& why)
{
    const char* name = std::getenv("DISPLAY");
    // The connection stays open for the process's life: an X server whose last client leaves
    // resets, and a virtual one (xvfb-run) would then refuse the window library's connection.
    // For the same reason a server can be resetting right now: give it a moment before saying no.
    static Display* connection = nullptr;
    // `connection` is static, so once one attempt succeeds, later calls return true without
    // connecting again.
    for (int attempt = 0; !connection && attempt < CONNECT_ATTEMPTS; ++attempt) {
        if (attempt > 0)
            sf::sleep(CONNECT_RETRY);
        connection = XOpenDisplay(nullptr);
        // With DISPLAY unset or empty only one attempt is made, since waiting can't change the
        // result.
        if (!name || !*name)
            break;
    }
    if (connection)
        return true;
    const std::string which = name && *name ? "can't open the display \"" + std::string(name) + "\"" : "DISPLAY is not set";
    why = "the game needs a graphical display (" + which +
          "). Start it from a desktop session, or without a screen under a virtual one: xvfb-run -a ./run";
    return false;
}

sf::Image& windowIcon()
{
    // Empty until start-up loads it; every later window takes the same image.
    static sf::Image icon;
    return icon;
}

sf::Sprite& sceneSprite()
{
    static sf::Sprite sprite;
    return sprite;
}

namespace {
void applyIcon(sf::RenderWindow& window)
{
    const sf::Image& icon = windowIcon();
    // A zero width means no icon was loaded, so the window keeps the system default.
    if (icon.getSize().x > 0)
        window.setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
}

// The window library centres a new window vertically by the monitor's width, which puts the
// bottom of the window off a landscape screen when no window manager places it; centre it here.
void centreOnDesktop(sf::RenderWindow& window)
{
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    const sf::Vector2u size = window.getSize();
    // The int casts turn a window larger than the desktop into a negative offset instead of an
    // unsigned wrap. A 960 x 540 window on 1920 x 1080 lands at (480, 270).
    window.setPosition({(static_cast<int>(desktop.width) - static_cast<int>(size.x)) / 2,
                        (static_cast<int>(desktop.height) - static_cast<int>(size.y)) / 2});
}
}

sf::Vector2u fitWindowSize(sf::Vector2u saved, sf::Vector2u desktop, unsigned maxTexture)
{
    // Each side is clamped on its own, so the aspect ratio can change. Example: saved 2560 x 1440,
    // desktop 1920 x 1080, texture limit 16384 gives 1920 x 1080.
    const unsigned widest = std::min(desktop.x, maxTexture), tallest = std::min(desktop.y, maxTexture);
    return {std::min(saved.x, widest), std::min(saved.y, tallest)};
}

void createWindow(sf::RenderWindow& window, SaveData& settings)
{
    if (!settings.fullscreen) {
        const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
        const sf::Vector2u saved(settings.windowWidth, settings.windowHeight);
        const sf::Vector2u fitted = fitWindowSize(saved, {desktop.width, desktop.height}, sf::Texture::getMaximumSize());
        if (fitted != saved) {
            std::cerr << "The saved window size " << saved.x << " x " << saved.y << " doesn't fit this desktop ("
                      << desktop.width << " x " << desktop.height << "); the window opens at " << fitted.x << " x "
                      << fitted.y << ".\n";
            settings.windowWidth = fitted.x;
            settings.windowHeight = fitted.y;
        }
    }
    if (settings.fullscreen) {
        const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
        window.create(desktop, WINDOW_TITLE, sf::Style::Fullscreen, contextSettings());
        settings.windowWidth = desktop.width;
        settings.windowHeight = desktop.height;
        settings.changed = true;
    } else {
        window.create(sf::VideoMode(settings.windowWidth, settings.windowHeight, BITS_PER_PIXEL), WINDOW_TITLE,
                      WINDOWED_STYLE, contextSettings());
        centreOnDesktop(window);
    }
    applyIcon(window);
    // In the shell's start-up, applyVerticalSync runs right after this and replaces the vertical
    // sync setting.
    window.setVerticalSyncEnabled(true);
    window.setMouseCursorVisible(false);
}

bool createSceneTexture(GameStuff& game)
{
    sf::RenderTexture& scene = game.canvas->sceneTexture;
    // The texture takes the size from the settings, so it must be created after the window call
    // has fitted or replaced that size.
    if (!scene.create(game.settings.windowWidth, game.settings.windowHeight))  // no depth buffer
        return false;
    scene.setSmooth(true);
    return true;
}

void placeSceneSprite(GameStuff& game)
{
    sf::Sprite& sprite = sceneSprite();
    // true resets the texture rectangle to the whole texture, which a new size needs.
    sprite.setTexture(game.canvas->sceneTexture.getTexture(), true);
    // The sprite turns about its top-left origin, so it would reach up and left of its position.
    // Placing it at (width, height) brings it back over the window: at 960 x 540 it covers 0 to
    // 960 and 0 to 540.
    sprite.setRotation(180.f);
    sprite.setScale(1.f, 1.f);
    sprite.setPosition(static_cast<float>(game.settings.windowWidth), static_cast<float>(game.settings.windowHeight));
}

void compositeLayer(sf::RenderTarget& window, GameStuff& game, const sf::Texture& layer, const sf::RenderStates& states)
{
    sf::Sprite& sprite = sceneSprite();
    // false keeps the scene's rectangle, so the layer lines up only if it has the scene's size.
    sprite.setTexture(layer, false);
    window.draw(sprite, states);
    // Points the sprite back at the scene, so later draws of the scene sprite show the scene
    // again.
    sprite.setTexture(game.canvas->sceneTexture.getTexture(), false);
}

bool switchFullscreen(sf::RenderWindow& window, GameStuff& game)
{
    SaveData& settings = game.settings;
    // The flag flips and is marked changed before anything can fail.
    settings.fullscreen = !settings.fullscreen;
    settings.changed = true;
    if (settings.fullscreen) {
        const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
        window.create(desktop, WINDOW_TITLE, sf::Style::Fullscreen, contextSettings());
        window.setMouseCursorVisible(false);
        window.setVerticalSyncEnabled(true);
        settings.windowWidth = desktop.width;
        settings.windowHeight = desktop.height;
    } else {
        // Leaving fullscreen always opens 960 x 540, not an earlier saved size.
        settings.windowWidth = WINDOWED_WIDTH;
        settings.windowHeight = WINDOWED_HEIGHT;
        window.create(sf::VideoMode(WINDOWED_WIDTH, WINDOWED_HEIGHT, BITS_PER_PIXEL), WINDOW_TITLE, WINDOWED_STYLE,
                      contextSettings());
        centreOnDesktop(window);
        applyIcon(window);
        // The cursor and vertical sync keep the window library's defaults here.
    }
    if (!createSceneTexture(game))
        return false;
    placeSceneSprite(game);
    return true;
}

bool resizeWindow(sf::RenderWindow& window, GameStuff& game, unsigned scale)
{
    SaveData& settings = game.settings;
    if (settings.fullscreen)
        return true;  // the desktop's size: the scale waits for the window
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    // Scale 4 gives 1280 x 720. Scale 8 gives 2560 x 1440, which a 1920 x 1080 desktop cuts to
    // 1920 x 1080.
    const sf::Vector2u size = fitWindowSize({LOGICAL_WIDTH * scale, LOGICAL_HEIGHT * scale},
                                            {desktop.width, desktop.height}, sf::Texture::getMaximumSize());
    // At an unchanged size, the window and the scene texture are kept as they are.
    if (size == window.getSize())
        return true;
    settings.windowWidth = size.x;
    settings.windowHeight = size.y;
    settings.changed = true;
    window.create(sf::VideoMode(size.x, size.y, BITS_PER_PIXEL), WINDOW_TITLE, WINDOWED_STYLE, contextSettings());
    centreOnDesktop(window);
    applyIcon(window);
    if (!createSceneTexture(game))
        return false;
    placeSceneSprite(game);
    return true;
}
} // namespace display

bool switchFullscreen(sf::RenderWindow& window, GameStuff& game)
{
    if (display::switchFullscreen(window, game))
        return true;
    // Without a scene texture there is nothing to draw into; the save file is left as it was.
    std::cerr << display::SCENE_TEXTURE_FAILURE;
    // Exit status -1 is reported as 255 on POSIX systems.
    std::exit(-1);
}
