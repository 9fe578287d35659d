/*
 * Shows the bestiary screen: one creature page at a time, with a portrait, a name picture, a
 * paragraph of text and kill and death counters, plus arrows to turn pages and a Back button. The
 * constructor loads the fixed pictures and calls build, which sets the stage from the window,
 * loads every entry's pictures and places each item in window pixels. Each update reads the
 * session's input: it turns pages from arrow clicks or horizontal pushes, refreshes the counters
 * from the saved settings, and on Back starts a camera move whose callback sets done. draw only
 * paints the current state.
 */
#include "menus/Nursery.h"

#include "audio/SessionAudio.h"
#include "session/GameStuff.h"

#include <algorithm>
#include <cmath>

namespace {
// The title view: straight above the planet, upright.
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;
constexpr float TEXT_SIZE = 14.f;
const sf::Color COUNT_COLOUR(110, 159, 175, 255);

// Layout positions are in logical stage units; stage.at turns them into window pixels, and build
// scales the sprites by stage.scale to match.
constexpr float KILL_COUNT_X = 34.f, DEATH_COUNT_X = 74.f, COUNT_Y = 72.f;
constexpr float KILL_ICON_X = 17.f, DEATH_ICON_X = 58.f, ICON_Y = 77.f;
constexpr float BACK_Y = 150.f;
constexpr float TITLE_Y = 8.f;
constexpr float DIVIDER_X = 92.f, DIVIDER_Y = 35.f;
constexpr float FLAVOUR_X = 97.f, FLAVOUR_Y = 38.f;
constexpr float PORTRAIT_X = 16.f, PORTRAIT_Y = 8.f, NAME_Y = 88.f;
// The arrows start a little wide and settle at their place with the first update.
constexpr float ARROW_START_LEFT_X = 115.f, ARROW_START_RIGHT_X = 179.f, ARROW_START_Y = 162.f;
// update puts the arrows here every frame, so the start positions set in build show only until the
// first update.
constexpr float ARROW_LEFT_X = 140.f, ARROW_RIGHT_X = 182.f, ARROW_Y = 156.f;

// Thresholds on a control's change in one frame: above 0.75 on confirm counts as a press, and a
// horizontal change over 0.2 counts as a push.
constexpr float CONFIRM_CHANGE = 0.75f;
constexpr float PAGE_CHANGE = 0.2f;

constexpr const char* ARROW_LEFT = "hud/bt_arrow_l";
constexpr const char* ARROW_RIGHT = "hud/bt_arrow_r";
constexpr const char* ARROW_LEFT_PUSHED = "hud/bt_arrow_select_l";
constexpr const char* ARROW_RIGHT_PUSHED = "hud/bt_arrow_select_r";

}

// Lines are broken by hand to fit the page: at most 5 lines of about 29 characters.
const char* const Nursery::FLAVOUR[ENTRY_COUNT + 1] = {
    // Acorn
    "Acorns march straight at you\n"
    "with great confidence. Slip\n"
    "past one and it trips over\n"
    "its own petals. Every time.\n"
    "It never learns.",
    // Scrub
    "Scrub does not move. Ever.\n"
    "It turns to glare at you and\n"
    "rolls hard little galls\n"
    "along the ground, like a\n"
    "grumpy bowling champion.",
    // Bulb
    "Bulb wanders about with no\n"
    "plan at all, then sneezes\n"
    "five seeds at the sky.\n"
    "What goes up comes down,\n"
    "usually on your head.",
    // Polyle
    "Polyle digs. Not a little:\n"
    "straight through the whole\n"
    "planet. It pops out the far\n"
    "side upside down and acts\n"
    "like it meant to.",
    // Temper
    "Temper floats up into orbit,\n"
    "low or high, whichever is\n"
    "more annoying, and circles\n"
    "the planet spraying pips\n"
    "like a tiny angry moon.",
    // Plume
    "Plume drifts up, all soft\n"
    "and harmless. Stomp it and\n"
    "it swells, then bursts into\n"
    "eighteen puffs of poison.\n"
    "Hold your breath.",
    // Cactus
    "Cactus fires spines that\n"
    "follow you around. Corner\n"
    "it and it burrows away, only\n"
    "to pop up somewhere else.\n"
    "Somewhere worse.",
    // The boss
    "A great armoured nut that\n"
    "opens only now and then.\n"
    "Vine heads snap, brambles\n"
    "sprout and two tentacles\n"
    "flail. Strike when it opens.",
    // Locked
    "???",
};

// build joins these to the "portrait_" and "name_" prefixes; the last one is the locked
// placeholder.
const char* const Nursery::PICTURE_PART[ENTRY_COUNT + 1] = {
    "acon.png", "scrub.png", "bulb.png", "polyle.png", "temper.png", "plume.png", "peash.png", "boss.png", "locked.png",
};

// The fixed pictures are loaded once here. build reloads only the per-entry pictures and redoes
// the layout, so it can run again when the screen reopens.
Nursery::Nursery(GameStuff* game, sf::RenderTarget* win) : session(game), window(win), leftArrow(game), rightArrow(game)
{
    session->assets.loadPicture(dividerTexture, "im/menu/nursery/v_divider.png");
    session->assets.loadPicture(titleTexture, "im/menu/nursery/title_nursery.png");
    session->assets.loadPicture(killIconTexture, "im/menu/ico_kill.png");
    session->assets.loadPicture(deathIconTexture, "im/menu/ico_death.png");
    session->assets.loadPicture(backTexture, "im/menu/bt_back_hov.png");
    show(divider, dividerTexture, true);
    show(title, titleTexture, true);
    show(killIcon, killIconTexture, true);
    show(deathIcon, deathIconTexture, true);
    show(back, backTexture, true);
    countsShown = false;
    build();
}

// A set uiSound hook takes the sound first. Without one, the session's audio plays it if there is
// any; otherwise nothing is heard.
void Nursery::playSound(const std::string& soundName)
{
    if (uiSound)
        uiSound(soundName);
    else if (session && session->audio)
        session->audio->playOneShot(soundName, "", 0.f, true);
}

void Nursery::build()
{
    selection = 0;
    // With no window (tests), the layout follows the session's own stage.
    stage = window ? stageFor(window->getSize()) : session->stage();
    const float s = stage.scale;

    // Uses <= so the locked placeholder at index ENTRY_COUNT is loaded too, filling all nine
    // slots.
    for (int32_t i = 0; i <= ENTRY_COUNT; ++i) {
        session->assets.loadPicture(portraitTextures[i], std::string("im/menu/nursery/portrait_") + PICTURE_PART[i]);
        session->assets.loadPicture(nameTextures[i], std::string("im/menu/nursery/name_") + PICTURE_PART[i]);
    }

    // The size is truncated: 14 at scale 2.5 gives 35.
    const unsigned textSize = static_cast<unsigned>(TEXT_SIZE * s);
    for (sf::Text* counter : {&killCount, &deathCount}) {
        counter->setFont(session->uiFont);
        counter->setFillColor(COUNT_COLOUR);
        counter->setCharacterSize(textSize);
        counter->setString("0");
    }
    killCount.setPosition(stage.at(KILL_COUNT_X, COUNT_Y));
    deathCount.setPosition(stage.at(DEATH_COUNT_X, COUNT_Y));

    killIcon.setPosition(stage.at(KILL_ICON_X, ICON_Y));
    deathIcon.setPosition(stage.at(DEATH_ICON_X, ICON_Y));
    back.setPosition(stage.at((Stage::WIDTH - backTexture.getSize().x) * 0.5f, BACK_Y));
    title.setPosition(stage.at((Stage::WIDTH - titleTexture.getSize().x) * 0.5f, TITLE_Y));
    divider.setPosition(stage.at(DIVIDER_X, DIVIDER_Y));
    for (sf::Sprite* sprite : {&killIcon, &deathIcon, &back, &title, &divider})
        sprite->setScale(s, s);

    leftArrow.setAnimationNamed(ARROW_LEFT);
    rightArrow.setAnimationNamed(ARROW_RIGHT);
    leftArrow.stepAnimation(0.f);
    rightArrow.stepAnimation(0.f);
    leftArrow.sprite.setPosition(stage.at(ARROW_START_LEFT_X, ARROW_START_Y));
    rightArrow.sprite.setPosition(stage.at(ARROW_START_RIGHT_X, ARROW_START_Y));
    leftArrow.sprite.setScale(s, s);
    rightArrow.sprite.setScale(s, s);

    flavour.setFillColor(sf::Color::White);
    flavour.setFont(session->uiFont);
    flavour.setCharacterSize(textSize);
    flavour.setPosition(stage.at(FLAVOUR_X, FLAVOUR_Y));

    portrait.setPosition(stage.at(PORTRAIT_X, PORTRAIT_Y));
    name.setPosition(stage.at(PORTRAIT_X, NAME_Y));
    showEntry(0);
}

void Nursery::showEntry(int32_t entry)
{
    const bool unlocked = (session->settings.unlocks >> entry) & 1u;
    const int32_t shown = unlocked ? entry : LOCKED_ENTRY;
    flavour.setString(FLAVOUR[shown]);
    show(portrait, portraitTextures[shown], true);
    show(name, nameTextures[shown], true);
    // The portrait and name are rescaled every time the shown entry changes.
    portrait.setScale(stage.scale, stage.scale);
    name.setScale(stage.scale, stage.scale);
}

void Nursery::turnPage(bool left)
{
    playSound("UI/Move");
    countsShown = true;
    // Wraps around: left from 0 goes to 7 and right from 7 goes to 0, so selection never lands on
    // the locked index.
    selection += left ? -1 : 1;
    if (selection < 0)
        selection = ENTRY_COUNT - 1;
    else if (selection >= ENTRY_COUNT)
        selection = 0;

    Thing& arrow = left ? leftArrow : rightArrow;
    const char* rest = left ? ARROW_LEFT : ARROW_RIGHT;
    // Plays the pushed animation and hands it a callback that sets the resting one back. The arrow
    // is a member, so the reference it captures lives as long as the screen.
    arrow.setAnimationNamed(left ? ARROW_LEFT_PUSHED : ARROW_RIGHT_PUSHED,
                            [&arrow, rest] { arrow.setAnimationNamed(rest); });
    // Restarts from the first frame, so quick repeated turns replay the push each time.
    arrow.animTime = 0.0;
    arrow.frame = 0;
    showEntry(selection);
}

void Nursery::update(float dt)
{
    const InputState& in = session->input;
    const Pointer& pointer = in.pointer;
    // A click on Back wins, and no arrow click is checked in that frame.
    const bool clickedBack = pointer.clicked && back.getGlobalBounds().contains(pointer.position);
    if (pointer.clicked && !clickedBack) {
        if (leftArrow.sprite.getGlobalBounds().contains(pointer.position))
            turnPage(true);
        else if (rightArrow.sprite.getGlobalBounds().contains(pointer.position))
            turnPage(false);
    }
    // Leaving does not finish at once: done is set only when the camera reaches the title view,
    // and the return skips the rest of this frame.
    if (in.confirm.change > CONFIRM_CHANGE || in.back.pressed() || clickedBack) {
        playSound("UI/Select");
        session->camera.moveTo(TITLE_VIEW_OFFSET, TITLE_VIEW_ANGLE, [this] { done = true; });
        return;
    }

    // A page turns only when the change and the value share a sign. Pushing right from rest (hc =
    // 1, hv = 1) turns right; holding (hc = 0) does nothing; letting go (hc = -1, hv = 0) does
    // nothing.
    const float hc = in.horizontal.change, hv = in.horizontal.value;
    // Only a push that starts in this frame turns a page: change and value agree in sign.
    if (std::fabs(hc) > PAGE_CHANGE && hv != 0.f && (hc > 0.f) == (hv > 0.f))
        turnPage(hv > 0.f);

    // Guards the index into the save's counters. turnPage keeps selection between 0 and 7, and any
    // other value shows 0.
    const bool creature = selection >= 0 && selection < ENTRY_COUNT;
    killCount.setString(std::to_string(creature ? session->settings.kills[selection] : 0u));
    deathCount.setString(std::to_string(creature ? session->settings.deaths[selection] : 0u));

    leftArrow.stepAnimation(dt);
    rightArrow.stepAnimation(dt);
    leftArrow.sprite.setPosition(stage.at(ARROW_LEFT_X, ARROW_Y));
    rightArrow.sprite.setPosition(stage.at(ARROW_RIGHT_X, ARROW_Y));
}

void Nursery::draw()
{
    if (window)
        draw(*window);
}

void Nursery::draw(sf::RenderTarget& target)
{
    // Uses the default view, so the window-pixel positions from build land exactly where they were
    // placed.
    target.setView(target.getDefaultView());
    target.draw(title);
    target.draw(divider);
    target.draw(deathIcon);
    target.draw(killIcon);
    // The counters stay hidden until the first page turn sets countsShown.
    if (countsShown) {
        target.draw(killCount);
        target.draw(deathCount);
    }
    target.draw(back);
    target.draw(leftArrow.sprite);
    target.draw(rightArrow.sprite);
    target.draw(flavour);
    target.draw(portrait);
    target.draw(name);
}
