#pragma once
// The window and the scene texture: creation at start-up, the fullscreen switch, and the one
// sprite that shows the scene texture on the window, turned by 180 degrees (so the window shows
// the scene mirrored left to right; everything drawn into the scene that must read correctly
// is drawn with a horizontal scale of -1).
#include <SFML/Graphics.hpp>

#include <string>

class GameStuff;
struct SaveData;

namespace display {
constexpr const char* WINDOW_TITLE = "Quillbarrow";
constexpr const char* SCENE_TEXTURE_FAILURE = "Couldn't make the rendertexture at the desired size. Quitting.\n";
// Style value 4: a close button only, no title bar, not resizable.
constexpr sf::Uint32 WINDOWED_STYLE = sf::Style::Close;
constexpr unsigned WINDOWED_WIDTH = 960;
constexpr unsigned WINDOWED_HEIGHT = 540;

// Inline, so the launch benchmark's bare window (bench/floor) asks the driver for the same context.
inline sf::ContextSettings contextSettings()
{
    constexpr unsigned DEPTH_BITS = 1, STENCIL_BITS = 1, ANTIALIASING = 16;
    constexpr unsigned GL_MAJOR = 2, GL_MINOR = 0;
    sf::ContextSettings settings(DEPTH_BITS, STENCIL_BITS, ANTIALIASING, GL_MAJOR, GL_MINOR);
    settings.attributeFlags = sf::ContextSettings::Default;
    settings.sRgbCapable = false;
    return settings;
}
// Whether an X display can be opened; without one the window library would abort the process.
// On false, `why` is the line to tell the player.
bool available(std::string& why);
// The screen's refresh rate in frames a second; 60 where the display doesn't say (a virtual one).
constexpr unsigned DEFAULT_REFRESH_RATE = 60;
unsigned refreshRate();
// The window icon, loaded once at start-up and kept for re-creating the window.
sf::Image& windowIcon();
// Shows one of the session's render textures on the window.
sf::Sprite& sceneSprite();

// The largest window that can be seen and drawn: no larger than the desktop, nor than the largest
// texture the GL driver makes (the scene is drawn into one of the window's size).
sf::Vector2u fitWindowSize(sf::Vector2u saved, sf::Vector2u desktop, unsigned maxTexture);

// Start-up: the saved fullscreen flag picks the desktop mode (and overwrites the saved size);
// otherwise the saved size, fitted to the desktop, in a close-button-only window. Icon, vertical
// sync, no cursor.
void createWindow(sf::RenderWindow& window, SaveData& settings);
// Makes the session's scene texture at the saved window size; false when it cannot.
bool createSceneTexture(GameStuff& game);
// Points the scene sprite at the scene texture, turned by 180 degrees at the window's corner.
void placeSceneSprite(GameStuff& game);
// Draws a render texture through the scene sprite with the given states, then points the
// sprite back at the scene texture (the texture rectangle is kept).
void compositeLayer(sf::RenderTarget& window, GameStuff& game, const sf::Texture& layer, const sf::RenderStates& states);
// The options menu's window scale: a window of scale x 320 x 180 (no larger than the desktop),
// nothing in fullscreen. Returns false when the scene texture could not be made.
constexpr unsigned LOGICAL_WIDTH = 320, LOGICAL_HEIGHT = 180;
bool resizeWindow(sf::RenderWindow& window, GameStuff& game, unsigned scale);
// The options menu's fullscreen switch. Returns false when the scene texture could not be made.
bool switchFullscreen(sf::RenderWindow& window, GameStuff& game);
} // namespace display

// The options menu's switch: on failure it writes the message and ends the process with -1.
bool switchFullscreen(sf::RenderWindow& window, GameStuff& game);
