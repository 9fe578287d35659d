#include "menus/PauseMenu.h"

#include "audio/SessionAudio.h"
#include "menus/UiSound.h"
#include "session/GameStuff.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr unsigned LOGICAL_WIDTH = 320;
constexpr float BUTTON_GAP = 16.f;      // logical pixels between the buttons
constexpr float MOVE_CHANGE = 0.2f;
constexpr float CONFIRM_CHANGE = 0.75f;

void centreOrigin(sf::Sprite& sprite)
{
    const sf::IntRect rect = sprite.getTextureRect();
    sprite.setOrigin(rect.width * 0.5f, rect.height * 0.5f);
}

float textureHeight(const sf::Sprite& sprite)
{
    return static_cast<float>(sprite.getTextureRect().height);
}
}

PauseMenu::PauseMenu(GameStuff* game, sf::RenderTarget* win) : session(game), window(win)
{
    session->assets.loadPicture(resumeTexture, "im/menu/bt_resume.png");
    session->assets.loadPicture(resumeHoverTexture, "im/menu/bt_resume_hov.png");
    session->assets.loadPicture(menuTexture, "im/menu/bt_go_menu.png");
    session->assets.loadPicture(menuHoverTexture, "im/menu/bt_go_menu_hov.png");
    session->assets.loadPicture(quitTexture, "im/menu/bt_go_quit.png");
    session->assets.loadPicture(quitHoverTexture, "im/menu/bt_go_quit_hov.png");
    showSelection();
}

void PauseMenu::playSound(const std::string& name)
{
    playUiSound(uiSound, session, name);
}

void PauseMenu::showSelection()
{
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
    resumeState = SessionState::Playing;

    sf::Vector2f centre;
    unsigned windowWidth = 0;
    if (window) {
        windowWidth = window->getSize().x;
        centre = window->getDefaultView().getCenter();
    } else if (session) {
        windowWidth = session->settings.windowWidth;
        centre = {session->settings.windowWidth * 0.5f, session->settings.windowHeight * 0.5f};
    }
    // A window narrower than the logical screen still shows the buttons at their own size.
    scale = static_cast<float>(std::max(1u, windowWidth / LOGICAL_WIDTH));

    showSelection();
    resumeButton.setPosition(centre.x, centre.y - (textureHeight(resumeButton) + BUTTON_GAP) * scale);
    menuButton.setPosition(centre.x, centre.y);
    quitButton.setPosition(centre.x, centre.y + (textureHeight(quitButton) + BUTTON_GAP) * scale);
    for (sf::Sprite* button : {&resumeButton, &menuButton, &quitButton})
        button->setScale(scale, scale);
}

void PauseMenu::update()
{
    choice = NO_CHOICE;
    if (session->audio)
        session->audio->updatePauseSound();
    if (!active)
        return;

    // The world stands still while paused; remember what to go back to.
    if (session->state != SessionState::Idle)
        resumeState = session->state;
    session->state = SessionState::Idle;

    const Pointer& pointer = session->input.pointer;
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

void PauseMenu::draw(sf::RenderTarget& target) const
{
    target.draw(resumeButton);
    target.draw(menuButton);
    target.draw(quitButton);
}
