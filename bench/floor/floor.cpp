// The launch floor: what any game of ours must do before its first frame, and nothing else. It
// opens a window of the game's default size with the game's GL context, makes one render texture
// of that size, draws one frame through it and exits. bench/compare times the game beside it.
#include "app/Display.h"
#include "platform/SaveData.h"

#include <SFML/Graphics.hpp>

#include <iostream>

int main()
{
    constexpr unsigned WIDTH = SaveData::DEFAULT_WIDTH, HEIGHT = SaveData::DEFAULT_HEIGHT;
    sf::RenderWindow window(sf::VideoMode(WIDTH, HEIGHT), display::WINDOW_TITLE, display::WINDOWED_STYLE,
                            display::contextSettings());
    window.setVerticalSyncEnabled(true);
    sf::RenderTexture scene;
    if (!scene.create(WIDTH, HEIGHT)) {
        std::cerr << "quillfloor: can't make a " << WIDTH << " x " << HEIGHT
                  << " render texture; check the display's GL driver\n";
        return 1;
    }
    scene.clear(sf::Color::Black);
    scene.display();
    window.clear();
    window.draw(sf::Sprite(scene.getTexture()));
    window.display();
    return 0;
}
