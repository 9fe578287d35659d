/*
 * Shows the pause overlay: the constructor loads a normal and a hover picture for each button, and
 * activate lays the heading and buttons out once for the window's size, or the saved size without
 * a window. Each frame, update clears choice, keeps the pause sound going and forces the session
 * to Idle while remembering the state it had. It then lets the pointer, a vertical step or confirm
 * move or confirm the selection. confirmSelection leaves the chosen button in choice for one
 * frame; choosing Menu also turns the menu off, and draw then draws nothing.
 */
#include "menus/PauseMenu.h"

#include "audio/SessionAudio.h"
#include "menus/UiSound.h"
#include "session/GameStuff.h"

#include <algorithm>
#include <cmath>

namespace {
// On the stage: the heading's middle and the buttons' middles, top to bottom.
constexpr float HEADING_Y = 46.f;
constexpr float HEADING_SIZE = 16.f;    // stage pixels: 16 s is on the pixel font's grid
// The three buttons' middles, 26 stage pixels apart, indexed like Choice: Resume, Menu, Quit.
constexpr float BUTTON_YS[] = {72.f, 98.f, 124.f};
constexpr float BUTTON_WIDTH = 76.f, BUTTON_HEIGHT = 14.f;
const sf::Color HEADING_COLOUR(255, 205, 117);  // the palette's yellow, as the menus' highlight
constexpr float MOVE_CHANGE = 0.2f;
// A confirm counts only when its control rises by more than 0.75 in one frame.
constexpr float CONFIRM_CHANGE = 0.75f;

// Puts the origin at the sprite's middle, so setPosition places its centre.
void centreOrigin(sf::Sprite& sprite)
{
    const sf::IntRect rect = sprite.getTextureRect();
    sprite.setOrigin(rect.width * 0.5f, rect.height * 0.5f);
}

}

// Dark blue-black at a bit over half: the world shows through, quieter than the menu.
const sf::Color PauseMenu::SHADE(10, 10, 24, 150);

// With Stage::WIDTH at 320, this is 76 x 16 at (122, 38) in stage pixels.
sf::FloatRect PauseMenu::headingBox()
{
    return {Stage::WIDTH / 2.f - BUTTON_WIDTH / 2.f, HEADING_Y - HEADING_SIZE / 2.f, BUTTON_WIDTH, HEADING_SIZE};
}

// The button index must be 0 to 2. For Resume this is 76 x 14 at (122, 65).
sf::FloatRect PauseMenu::buttonBox(int32_t button)
{
    return {Stage::WIDTH / 2.f - BUTTON_WIDTH / 2.f, BUTTON_YS[button] - BUTTON_HEIGHT / 2.f, BUTTON_WIDTH,
            BUTTON_HEIGHT};
}

// showSelection gives the sprites their textures and origins before the first activate.
PauseMenu::PauseMenu(GameStuff* game, sf::RenderTarget* win) : session(game), window(win)
{
    session->assets.loadPicture(resumeTexture, "im/menu/bt_resume.png");
    session->assets.loadPicture(resumeHoverTexture, "im/menu/bt_resume_hov.png");
    session->assets.loadPicture(menuTexture, "im/menu/bt_go_menu.png");
    session->assets.loadPicture(menuHoverTexture, "im/menu/bt_go_menu_hov.png");
    session->assets.loadPicture(quitTexture, "im/menu/bt_go_quit.png");
    session->assets.loadPicture(quitHoverTexture, "im/menu/bt_go_quit_hov.png");
    heading.setFont(session->uiFont);
    heading.setString("Paused");
    heading.setFillColor(HEADING_COLOUR);
    showSelection();
}

void PauseMenu::playSound(const std::string& name)
{
    playUiSound(uiSound, session, name);
}

void PauseMenu::showSelection()
{
    // The selected button gets its hover picture. Origins are centred again afterwards, since they
    // are taken from the texture set here.
    show(resumeButton, selection == RESUME ? resumeHoverTexture : resumeTexture, true);
    show(menuButton, selection == MENU ? menuHoverTexture : menuTexture, true);
    show(quitButton, selection == QUIT ? quitHoverTexture : quitTexture, true);
    centreOrigin(resumeButton);
    centreOrigin(menuButton);
    centreOrigin(quitButton);
}

void PauseMenu::activate()
{
    active = true;
    selection = RESUME;
    // A new run's pause resumes to Playing unless update sees another state.
    resumeState = SessionState::Playing;

    sf::Vector2u size;
    if (window)
        size = window->getSize();
    else if (session)
        size = {session->settings.windowWidth, session->settings.windowHeight};
    // The scale is read once here, so a window resized later keeps this layout until the next
    // activate.
    stage = stageFor(size);
    scale = stage.scale;

    showSelection();
    sf::Sprite* const buttons[CHOICE_COUNT] = {&resumeButton, &menuButton, &quitButton};
    for (int32_t button = 0; button < CHOICE_COUNT; ++button) {
        buttons[button]->setScale(scale, scale);
        buttons[button]->setPosition(stage.at(Stage::WIDTH / 2.f, BUTTON_YS[button]));
    }

    heading.setCharacterSize(static_cast<unsigned>(HEADING_SIZE * scale));
    if (session->drawing()) {  // measuring text makes its glyphs' textures
        const sf::FloatRect bounds = heading.getLocalBounds();
        // Rounding the origin to whole pixels keeps the pixel font sharp.
        heading.setOrigin(std::round(bounds.left + bounds.width / 2.f), std::round(bounds.top + bounds.height / 2.f));
    }
    heading.setPosition(stage.at(Stage::WIDTH / 2.f, HEADING_Y));
}

void PauseMenu::update()
{
    // Cleared every frame, so a confirmed choice lasts only the frame it was made in.
    choice = NO_CHOICE;
    // The pause sound is kept going even while the menu is off.
    if (session->audio)
        session->audio->updatePauseSound();
    if (!active)
        return;

    // The world stands still while paused; remember what to go back to.
    if (session->state != SessionState::Idle)
        resumeState = session->state;
    session->state = SessionState::Idle;

    const Pointer& pointer = session->input.pointer;
    // A still pointer is ignored, so it does not take the selection back from the keys.
    if (pointer.moved || pointer.clicked) {
        const sf::Sprite* buttons[] = {&resumeButton, &menuButton, &quitButton};
        for (int32_t button = 0; button < CHOICE_COUNT; ++button) {
            if (!buttons[button]->getGlobalBounds().contains(pointer.position))
                continue;
            if (button != selection) {
                selection = button;
                playSound("UI/Move");
                showSelection();
            }
            if (pointer.clicked) {
                confirmSelection();
                return;
            }
        }
    }

    const Control& vertical = session->input.vertical;
    // Only a push that leaves the rest position in this very frame moves the selection.
    if (std::fabs(vertical.change) > MOVE_CHANGE && vertical.value == vertical.change) {
        playSound("UI/Move");
        // A positive change moves up. Up from Resume wraps to Quit, and down from Quit wraps to
        // Resume.
        selection += vertical.change > 0.f ? -1 : 1;
        if (selection < 0)
            selection = CHOICE_COUNT - 1;
        else if (selection >= CHOICE_COUNT)
            selection = 0;
        showSelection();
        return;
    }

    if (session->input.confirm.change > CONFIRM_CHANGE)
        confirmSelection();
}

// Choosing Menu turns the menu off and resets it to Resume, so the next pause opens on Resume.
void PauseMenu::confirmSelection()
{
    if (session->audio)
        session->audio->cuePauseSound();
    playSound("UI/Select");
    choice = selection;
    if (choice == MENU) {
        active = false;
        selection = RESUME;
        showSelection();
    }
}

// The shade covers the whole stage area in window pixels under the default view, and the heading
// and buttons are drawn over it.
void PauseMenu::draw(sf::RenderTarget& target) const
{
    if (!active)
        return;  // Menu was chosen: the world shows as the camera swings back to the title
    const sf::FloatRect whole = stage.whole();
    sf::RectangleShape shade({whole.width, whole.height});
    shade.setPosition(whole.left, whole.top);
    shade.setFillColor(SHADE);
    target.setView(target.getDefaultView());
    target.draw(shade);
    target.draw(heading);
    target.draw(resumeButton);
    target.draw(menuButton);
    target.draw(quitButton);
}
