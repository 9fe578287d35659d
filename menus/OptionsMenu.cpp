#include "menus/OptionsMenu.h"

#include "audio/SessionAudio.h"
#include "session/GameStuff.h"

#include <cstdlib>
#include <iostream>

namespace {
constexpr float LOGICAL_WIDTH = 320.f;
// The title view: straight above the planet, upright.
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;
constexpr float CENTRE_X = 160.f;
constexpr float OPTION_ROWS_Y = 90.f;   // the two option buttons sit above and below this line
constexpr float BACK_Y = 150.f;
constexpr float ARROW_GAP = 2.f;        // button's right edge to the left arrow
constexpr float BOX_GAP = 0.5f;         // left arrow to the check box
constexpr float RIGHT_ARROW_GAP = 3.f;  // check box to the right arrow
constexpr float MUSIC_BOX_DROP = 0.25f; // the music box sits a quarter box below its button's top
constexpr float FULLSCREEN_BOX_DROP = 0.5f;

// Input thresholds of this screen.
constexpr float MOVE_CHANGE = 0.1f;
constexpr float MOVE_VALUE = 0.3f;
constexpr float CONFIRM_CHANGE = 0.5f;
constexpr float SIDE_CHANGE = 0.1f;
constexpr float SIDE_VALUE = 0.5f;

constexpr const char* ARROW_LEFT = "hud/bt_arrow_select_l";
constexpr const char* ARROW_RIGHT = "hud/bt_arrow_select_r";

void restartAnimation(Thing& thing)
{
    thing.animTime = 0.0;
    thing.frame = 0;
}

float right(const sf::FloatRect& r) { return r.left + r.width; }
}

OptionsMenu::OptionsMenu(unsigned w, unsigned h, GameStuff* game) : session(game), width(w), height(h)
{
    session->assets.loadPicture(fullscreenTexture, "im/menu/options/bt_fullscreen.png");
    session->assets.loadPicture(fullscreenHoverTexture, "im/menu/options/bt_fullscreen_hov.png");
    session->assets.loadPicture(backTexture, "im/menu/bt_back.png");
    session->assets.loadPicture(backHoverTexture, "im/menu/bt_back_hov.png");
    session->assets.loadPicture(musicTexture, "im/menu/options/bt_music.png");
    session->assets.loadPicture(musicHoverTexture, "im/menu/options/bt_music_hov.png");
    session->assets.loadPicture(boxTexture, "im/menu/options/ico_box.png");
    session->assets.loadPicture(boxCheckedTexture, "im/menu/options/ico_box_check.png");

    showSelection();
    showBoxes();

    for (int row = 0; row < 2; ++row) {
        leftArrows[row].game = session;
        rightArrows[row].game = session;
        leftArrows[row].setAnimationNamed(ARROW_LEFT);
        rightArrows[row].setAnimationNamed(ARROW_RIGHT);
        leftArrows[row].stepAnimation(0.f);
        rightArrows[row].stepAnimation(0.f);
    }
    layOut();
}

float OptionsMenu::layoutScale() const
{
    return session ? static_cast<float>(session->settings.windowWidth) / LOGICAL_WIDTH : 1.f;
}

void OptionsMenu::playSound(const std::string& name)
{
    if (uiSound)
        uiSound(name);
    else if (session && session->audio)
        session->audio->playOneShot(name, "", 0.f, true);
}

void OptionsMenu::update(float dt)
{
    const InputState& in = session->input;
    const float vc = in.vertical.change, vv = in.vertical.value;
    const float hc = in.horizontal.change, hv = in.horizontal.value;

    if (vc > MOVE_CHANGE && vv > MOVE_VALUE) {
        moveSelection(-1);
    } else if (vc < -MOVE_CHANGE && vv < -MOVE_VALUE) {
        moveSelection(1);
    } else if (in.jump.change > CONFIRM_CHANGE) {
        choose(false);
    } else if (hc < -SIDE_CHANGE && hv < -SIDE_VALUE) {
        if (selection == FULLSCREEN_ROW || selection == MUSIC_ROW)
            restartAnimation(rightArrows[selection]);
        choose(true);
    } else if (hc > SIDE_CHANGE && hv > SIDE_VALUE) {
        if (selection == FULLSCREEN_ROW || selection == MUSIC_ROW)
            restartAnimation(leftArrows[selection]);
        choose(true);
    }

    for (int row = 0; row < 2; ++row) {
        leftArrows[row].stepAnimation(dt);
        rightArrows[row].stepAnimation(dt);
    }
    layOut();
}

void OptionsMenu::moveSelection(int32_t step)
{
    selection += step;
    if (selection < 0)
        selection = ROW_COUNT - 1;
    else if (selection >= ROW_COUNT)
        selection = 0;
    playSound("UI/Move");
    showSelection();
}

void OptionsMenu::showSelection()
{
    show(fullscreenButton, selection == FULLSCREEN_ROW ? fullscreenHoverTexture : fullscreenTexture, true);
    show(musicButton, selection == MUSIC_ROW ? musicHoverTexture : musicTexture, true);
    show(backButton, selection == BACK_ROW ? backHoverTexture : backTexture, true);
}

void OptionsMenu::showSettings()
{
    showBoxes();
    layOut();
}

void OptionsMenu::showBoxes()
{
    const bool fullscreen = session && session->settings.fullscreen;
    const bool music = session && session->settings.musicOn;
    show(fullscreenBox, fullscreen ? boxCheckedTexture : boxTexture, true);
    show(musicBox, music ? boxCheckedTexture : boxTexture, true);
}

void OptionsMenu::choose(bool fromSide)
{
    playSound("UI/Select");
    SaveData& settings = session->settings;
    switch (selection) {
    case FULLSCREEN_ROW:
        fullscreenAsked = true;
        break;
    case MUSIC_ROW:
        session->setVolumes(settings.musicOn ? 0 : Options::DEFAULT_MUSIC_VOLUME, session->options.effectsVolume);
        showBoxes();
        break;
    case BACK_ROW:
        if (fromSide)
            break;
        done = true;
        session->camera.moveTo(TITLE_VIEW_OFFSET, TITLE_VIEW_ANGLE, {});
        settings.changed = true;
        settings.save();
        session->options.save();
        selection = FULLSCREEN_ROW;
        // The next visit starts on Fullscreen, so it is the highlighted button again.
        showSelection();
        break;
    default:
        break;
    }
}

void OptionsMenu::layOut()
{
    const float s = layoutScale();

    auto placeButton = [s](sf::Sprite& sprite, bool centredVertically, float x, float y) {
        const sf::Vector2u size = sprite.getTexture() ? sprite.getTexture()->getSize() : sf::Vector2u();
        sprite.setOrigin(size.x * 0.5f, centredVertically ? size.y * 0.5f : 0.f);
        sprite.setScale(s, s);
        sprite.setPosition(x, y);
    };
    auto textureHeight = [](const sf::Sprite& sprite) {
        return sprite.getTexture() ? static_cast<float>(sprite.getTexture()->getSize().y) : 0.f;
    };

    placeButton(fullscreenButton, true, CENTRE_X * s, (OPTION_ROWS_Y - textureHeight(fullscreenButton) * 0.5f) * s);
    placeButton(musicButton, true, CENTRE_X * s, (textureHeight(musicButton) * 0.5f + OPTION_ROWS_Y) * s);
    placeButton(backButton, false, CENTRE_X * s, BACK_Y * s);

    for (int row = 0; row < 2; ++row) {
        leftArrows[row].sprite.setScale(s, s);
        rightArrows[row].sprite.setScale(s, s);
    }
    fullscreenBox.setScale(s, s);
    musicBox.setScale(s, s);

    // Fullscreen row.
    const sf::FloatRect fullTop = fullscreenButton.getGlobalBounds();
    Thing& fullLeft = leftArrows[FULLSCREEN_ROW];
    Thing& fullRight = rightArrows[FULLSCREEN_ROW];
    fullLeft.sprite.setPosition(right(fullTop) + ARROW_GAP * s, fullTop.top + fullLeft.sprite.getGlobalBounds().height);
    fullscreenBox.setPosition(right(fullLeft.sprite.getGlobalBounds()) + s * BOX_GAP,
                              fullTop.top + fullscreenBox.getGlobalBounds().height * FULLSCREEN_BOX_DROP);
    fullRight.sprite.setPosition(right(fullscreenBox.getGlobalBounds()) + RIGHT_ARROW_GAP * s,
                                 fullTop.top + fullRight.sprite.getGlobalBounds().height);

    // Music row, aligned on the Fullscreen row's arrows.
    const sf::FloatRect musicTop = musicButton.getGlobalBounds();
    Thing& musicLeft = leftArrows[MUSIC_ROW];
    Thing& musicRight = rightArrows[MUSIC_ROW];
    musicLeft.sprite.setPosition(fullLeft.sprite.getPosition().x, musicTop.top + musicLeft.sprite.getGlobalBounds().height);
    musicBox.setPosition(musicLeft.sprite.getGlobalBounds().left + fullLeft.sprite.getGlobalBounds().width + s * BOX_GAP,
                         musicTop.top + fullscreenBox.getGlobalBounds().height * MUSIC_BOX_DROP);
    musicRight.sprite.setPosition(fullRight.sprite.getPosition().x, musicTop.top + musicRight.sprite.getGlobalBounds().height);
}

void OptionsMenu::draw(sf::RenderTarget& target) const
{
    target.draw(fullscreenButton);
    target.draw(musicButton);
    target.draw(leftArrows[0].sprite);
    target.draw(leftArrows[1].sprite);
    target.draw(rightArrows[0].sprite);
    target.draw(rightArrows[1].sprite);
    target.draw(fullscreenBox);
    target.draw(musicBox);
    target.draw(backButton);
}
