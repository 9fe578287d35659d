#pragma once
// The controls as the world and the menus read them (the session's input reader fills them each
// frame), and the mouse as the menus read it.
#include <SFML/System/Vector2.hpp>

struct Control {
    float change = 0.f;
    float previous = 0.f;
    float value = 0.f;
    void read(float v)
    {
        previous = value;
        value = v;
        change = v - previous;
    }
    // Went down in this frame.
    bool pressed() const { return change > 0.5f && value > 0.5f; }
};

// The mouse in the window's pixels (the menus' layout), as the program reports it each frame.
struct Pointer {
    sf::Vector2f position;
    bool moved = false;    // moved in this frame: a hover may take the highlight
    bool clicked = false;  // the left button went down in this frame
};

struct Controls {
    Control horizontal;  // 1 = left, -1 = right
    Control vertical;    // 1 = up, -1 = down
    Control jump;
    Control action;      // the drill
    Control pause;
    Control confirm;     // the menus' confirm and back
    Control back;
    Pointer pointer;
};
