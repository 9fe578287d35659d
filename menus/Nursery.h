#pragma once
// Nursery: the bestiary screen, drawn straight onto the window: one of the eight creature pages
// (portrait, name, a paragraph about it, kill and death counters), paged with left and right.
#include "assets/Picture.h"
#include "session/Stage.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class GameStuff;

class Nursery {
public:
    static constexpr int32_t ENTRY_COUNT = 8;   // seven plants and the boss, in save-data order
    static constexpr int32_t LOCKED_ENTRY = 8;  // the placeholder of an entry not yet unlocked
    // The paragraph of each entry; the last one is the locked entry's "???".
    static const char* const FLAVOUR[ENTRY_COUNT + 1];
    // The file part of each entry's portrait and name pictures.
    static const char* const PICTURE_PART[ENTRY_COUNT + 1];

    // The target may be null (tests): the layout then follows the saved window size.
    Nursery(GameStuff* session, sf::RenderTarget* window);
    Nursery(const Nursery&) = delete;
    Nursery& operator=(const Nursery&) = delete;

    // Reloads the pictures and shows the first entry; called again each time the title opens
    // the nursery. `countsShown` survives it.
    void build();
    void update(float dt);
    void update(const float* dt) { update(dt ? *dt : 0.f); }
    // Draws onto the window (nothing without one), or onto any target with its default view.
    void draw();
    void draw(sf::RenderTarget& target);

    GameStuff* session = nullptr;
    sf::RenderTarget* window = nullptr;
    // Set once Back's camera move has arrived at the title view; the screen flow clears it.
    bool done = false;
    Picture dividerTexture, titleTexture, killIconTexture, deathIconTexture, backTexture;
    sf::Sprite divider, title;
    sf::Sprite portrait, name;
    sf::Text flavour;
    sf::Sprite killIcon, deathIcon;
    sf::Sprite back;  // the only button, always highlighted
    // The counters appear after the first page turn and stay for the rest of the process.
    bool countsShown = false;
    Thing leftArrow, rightArrow;
    std::array<Picture, ENTRY_COUNT + 1> portraitTextures, nameTextures;
    sf::Text killCount, deathCount;
    int32_t selection = 0;
    Stage stage;  // of the window (or the saved size), set by build()
    // Where the screen's UI sounds go; empty plays them through the session's sound runtime.
    std::function<void(const std::string&)> uiSound;

private:
    void showEntry(int32_t entry);
    void turnPage(bool left);
    void playSound(const std::string& name);
};
