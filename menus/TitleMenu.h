#pragma once
// The title menu: the logo and a column of five buttons (Start, Leaderboard, Nursery, Options,
// Quit) drawn over the living world, the nursery's lock and alert icons, and the mode selector
// once the hard mode is unlocked. A chosen button leaves a TitleChoice for the main loop.
#include "assets/Picture.h"
#include "platform/SaveData.h"
#include "session/Stage.h"
#include "world/Thing.h"

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>

class GameStuff;

enum class TitleChoice : int32_t {
    None = 0,
    StartNormal = 1,
    StartHard = 2,
    Leaderboard = 3,
    Nursery = 4,
    Options = 5,
    Quit = 6,
};

class TitleMenu {
public:
    enum Button : int32_t { Start = 0, LeaderboardButton = 1, NurseryButton = 2, OptionsButton = 3, QuitButton = 4 };
    static constexpr int32_t BUTTON_COUNT = 5;

    // `target` is the window (or any render target in tests); its default view lays the menu out.
    TitleMenu(unsigned width, unsigned height, sf::RenderTarget* target, GameStuff* game);

    // Reads the input, lays the menu out for the target's current size and runs the icons.
    void update(float dt);
    void draw();

    GameStuff* game = nullptr;
    unsigned width = 0, height = 0;  // size when built; the layout follows the target instead
    sf::RenderTarget* window = nullptr;
    int32_t selection = Start;
    std::array<Picture, 13> textures;
    sf::Sprite logo, quit, options, start, nursery, leaderboard;
    Thing lock, alert;
    Thing arrowLeft, modeIcon, arrowRight;
    bool hard = false;
    TitleChoice choice = TitleChoice::None;
    // A player who starts from the desktop never sees the error stream: when the save could not
    // be read or written, a plain notice stands at the foot of the title until the player acts.
    sf::Text notice;
    sf::RectangleShape noticeBacking;
    SaveData::Trouble toldTrouble = SaveData::Trouble::None;

    // The notice for a trouble, empty for none.
    static const char* noticeText(SaveData::Trouble trouble);

private:
    void navigate();
    // Hover highlights a button, a click chooses it; true when the click chose.
    bool pointWithMouse();
    void confirm();
    void layOut(float dt);
    void modeSelector(float dt);
    void refuseNursery();
    void layOutNotice(const Stage& stage);
    bool nurseryLocked() const;
};
