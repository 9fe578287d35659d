#pragma once
// QuitDialog: "Quit Quillbarrow?" over the title, opened by the back control there. Yes quits;
// No, or back again, returns to the title.
#include "menus/MenuText.h"

#include <SFML/Graphics.hpp>

#include <cstdint>
#include <functional>
#include <string>

class GameStuff;

class QuitDialog {
public:
    enum Row : int32_t { YES = 0, NO = 1 };
    enum class Answer { None, Quit, Stay };
    static const menutext::Rows ROWS;

    explicit QuitDialog(GameStuff* session);

    // Opens on No, so a second press of confirm does not quit by accident.
    void open() { selection = NO; }
    // The player's answer in this frame.
    Answer update();
    void draw(sf::RenderTarget& target) const;
    Stage stage() const;

    GameStuff* session = nullptr;
    int32_t selection = NO;
    std::function<void(const std::string&)> uiSound;

private:
    Answer choose();
    void playSound(const std::string& name);
    mutable sf::Text text;
};
