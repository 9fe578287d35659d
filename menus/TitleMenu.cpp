/*
 * Runs the title menu: the constructor loads the thirteen pictures in slot order and starts the
 * icon animations, and each update reads the mouse, then the stick and keys, lays everything out
 * again for the target's current size, and steps the mode selector. A confirmed button leaves its
 * TitleChoice in `choice` and may start a camera move, for the caller to act on. Drawing picks
 * each button's normal or hover picture from `selection` and tints unavailable buttons grey. The
 * save notice shows while the save's trouble differs from `toldTrouble`, and any confirm copies
 * the trouble across.
 */
#include "menus/TitleMenu.h"

#include "audio/SessionAudio.h"
#include "session/GameStuff.h"
#include "session/HudLayout.h"

#include <algorithm>
#include <cmath>

namespace {
// Texture slots, in loading order.
enum Slot : size_t {
    // A slot's value indexes both `textures` and TEXTURE_PATHS, so the two lists must keep the
    // same order: the logo first, then each button's normal picture followed by its hover picture.
    LogoTex, QuitTex, QuitHov, OptionsTex, OptionsHov, NurseryTex, NurseryHov, StartTex, StartHov,
    EndlessTex, EndlessHov, LeaderboardTex, LeaderboardHov,
};
// The constructor loads textures[i] from entry i for every texture slot, so this list needs at
// least as many entries as `textures` holds.
constexpr const char* TEXTURE_PATHS[] = {
    "im/menu/title_menu.png",    "im/menu/bt_quit.png",        "im/menu/bt_quit_hov.png",
    "im/menu/bt_options.png",    "im/menu/bt_options_hov.png", "im/menu/bt_nursery.png",
    "im/menu/bt_nursery_hov.png", "im/menu/bt_start.png",      "im/menu/bt_start_hov.png",
    "im/menu/bt_endless.png",    "im/menu/bt_endless_hov.png", "im/menu/bt_leaderboard.png",
    "im/menu/bt_leaderboard_hov.png",
};

// Menu input: a push must both move and reach past the hold threshold.
constexpr float PUSH_CHANGE = 0.2f;
// navigate and modeSelector need both tests at once: a change of 0.3 with a value of 0.5 moves the
// selection, while a change of 0.1 with a value of 0.9 does not.
constexpr float PUSH_VALUE = 0.45f;
// Confirm needs only a change above 0.5; its value is not checked.
constexpr float CONFIRM_CHANGE = 0.5f;

// The layout, in logical pixels of the stage: the logo and a centred column of buttons, with
// the icons beside the column rather than on it, so no button's word is ever covered.
constexpr float LOGO_TOP = 20.f;
constexpr float COLUMN_TOP = 60.f;
// An icon beside a button sits at the plate's top plus floor((13 - height) / 2), so a 9-pixel icon
// starts 2 pixels down.
constexpr float PLATE_HEIGHT = 13.f;  // a button picture is its plate and one clear row
constexpr float ICON_GAP = 2.f;       // between the column and an icon beside it
// Each selector icon starts its own width plus this gap to the right of the previous one.
constexpr float SELECTOR_STEP = 1.f;  // between the selector's arrows and its mode icon

// Camera moves for the screens that the title opens, from the planet centre.
constexpr float LEADERBOARD_CAMERA_X = -210.f, LEADERBOARD_CAMERA_Y = -50.f, LEADERBOARD_CAMERA_ANGLE = -45.f;
// The leaderboard and options targets are offset from half the planet radius, while the nursery's
// x is fixed; with a radius of 400 the leaderboard camera goes to (-10, -50).
constexpr float NURSERY_CAMERA_X = 160.f;
constexpr float OPTIONS_CAMERA_X = -160.f;
// The nursery and options moves both use this angle.
constexpr float CAMERA_UPRIGHT = -90.f;
constexpr float HALF = 0.5f;

// When this bit is set in `unlocks`, the lock plays its burst and the Nursery button is drawn
// without the grey tint.
constexpr uint8_t FIRST_ENTRY = 1;  // bit of the first bestiary entry

// The save notice, in logical pixels: small text in the leaderboard's blue on a dark band,
// standing clear of the prompt line at the foot of the screen. 8 px letters are a whole half
// of the UI face's 16 px grid, as the other menus' rows.
constexpr float NOTICE_TEXT_SIZE = 8.f;
// The notice's visible bottom edge is placed on this logical row.
constexpr float NOTICE_BOTTOM = 162.f;
constexpr float NOTICE_PADDING = 3.f;
constexpr float NOTICE_WIDTH_SHARE = 0.94f;  // of the stage, the longest the text may be
const sf::Color NOTICE_COLOUR(142, 209, 219, 255);
const sf::Color NOTICE_BACKING(12, 16, 28, 215);

// The frame and the clock are rewound after naming the animation, so a repeated refusal replays
// the lock from its first frame.
void restart(Thing& thing, const char* animation)
{
    thing.setAnimationNamed(animation);
    thing.frame = 0;
    thing.animTime = 0.0;
}

// The zero-second step runs the animation once without advancing its clock, before layOut first
// measures the sprite.
void startIcon(Thing& thing, const char* animation, std::function<void()> onEnd = {})
{
    thing.setAnimationNamed(animation, std::move(onEnd));
    thing.stepAnimation(0.f);
}

// A picture's size in logical pixels (its frame for an animated one; none without a window).
sf::Vector2f logicalSize(const sf::Sprite& sprite)
{
    // With no texture, each placement collapses to its anchor point instead of failing.
    if (!sprite.getTexture())
        return {0.f, 0.f};
    // The texture rect is used rather than the bounds, so the size ignores the sprite's scale: it
    // is in logical pixels.
    const sf::IntRect frame = sprite.getTextureRect();
    return {static_cast<float>(frame.width), static_cast<float>(frame.height)};
}

// Scales a sprite to the stage and puts its top-left corner at a logical point, whatever its
// origin: whole logical pixels land on whole window pixels.
void placeOnStage(sf::Sprite& sprite, const Stage& stage, float left, float top)
{
    sprite.setScale(stage.scale, stage.scale);
    // Adding the scaled origin puts the top-left corner at the logical point: with an origin of 40
    // and a scale of 3, the position is 120 window pixels right of that point.
    sprite.setPosition(stage.at(left, top) + sprite.getOrigin() * stage.scale);
}
} // namespace

TitleMenu::TitleMenu(unsigned w, unsigned h, sf::RenderTarget* target, GameStuff* owner)
    : game(owner), width(w), height(h), window(target), lock(owner), alert(owner), arrowLeft(owner),
      modeIcon(owner), arrowRight(owner)
{
    for (size_t i = 0; i < textures.size(); ++i)
        game->assets.loadPicture(textures[i], TEXTURE_PATHS[i]);
    const std::pair<sf::Sprite*, Slot> sprites[] = {
        {&logo, LogoTex}, {&quit, QuitTex}, {&options, OptionsTex}, {&start, StartTex},
        {&nursery, NurseryTex}, {&leaderboard, LeaderboardTex},
    };
    // Only the base slots are given here; draw swaps in the hover pictures each frame.
    for (const auto& [sprite, slot] : sprites) {
        show(*sprite, textures[slot], true);
        // The origin is the top centre, and placeOnStage makes up for it, so layout code still
        // passes left and top edges.
        sprite->setOrigin(static_cast<float>(textures[slot].getSize().x) / 2.f, 0.f);
    }

    startIcon(alert, "hud/menuanim/ico_alert");
    // After the first entry is unlocked, the burst's end clears both alerts in the save data. Once
    // newAlert is false, layOut stops stepping the lock and draw stops showing it.
    if (game->settings.unlocks & FIRST_ENTRY) {
        SaveData& settings = game->settings;
        startIcon(lock, "hud/menuanim/ico_lock_burst", [&settings] {
            settings.bestiaryAlert = false;
            settings.newAlert = false;
        });
    } else {
        startIcon(lock, "hud/menuanim/ico_lock");
    }
    startIcon(arrowLeft, "hud/bt_arrow_select_l");
    startIcon(arrowRight, "hud/bt_arrow_select_r");
    startIcon(modeIcon, "hud/menuanim/ico_mode_normal");
}

const char* TitleMenu::noticeText(SaveData::Trouble trouble)
{
    switch (trouble) {
    case SaveData::Trouble::Unreadable:
        return "Your save could not be read; progress will not be saved this time.\nSee the terminal for details.";
    case SaveData::Trouble::Damaged:
        return "Your save was damaged and has been set aside; a new one was started.\nSee the terminal for details.";
    case SaveData::Trouble::NotSaved:
        return "Your progress could not be saved.\nSee the terminal for details.";
    case SaveData::Trouble::None:
        break;
    }
    // Reached for None and for any value not listed above.
    return "";
}

// The nursery counts as locked only when no unlock bit at all is set.
bool TitleMenu::nurseryLocked() const { return game->settings.unlocks == 0; }

void TitleMenu::refuseNursery() { restart(lock, "hud/menuanim/ico_lock_nah"); }

void TitleMenu::update(float dt)
{
    // Hit tests in navigate use the bounds from the previous frame's layOut, because layOut runs
    // after them.
    navigate();
    layOut(dt);
    modeSelector(dt);
}

bool TitleMenu::pointWithMouse()
{
    const Pointer& pointer = game->input.pointer;
    // A resting mouse does nothing, so it never overrides a selection made with keys.
    if (!pointer.moved && !pointer.clicked)
        return false;
    // The order matches the Button values, so the loop index is the button.
    const sf::Sprite* column[] = {&start, &leaderboard, &nursery, &options, &quit};
    for (int32_t button = 0; button < BUTTON_COUNT; ++button) {
        if (!column[button]->getGlobalBounds().contains(pointer.position))
            continue;
        // Hovering a locked Nursery neither selects it nor plays a sound. A click plays the
        // refusal and returns true, which uses up the frame's input.
        if (button == NurseryButton && nurseryLocked()) {
            if (pointer.clicked)
                refuseNursery();
            // Hovering alone returns false, so the same frame's stick or keys are still read.
            return pointer.clicked;
        }
        // The move sound plays only when the hovered button is different from the selection.
        if (button != selection) {
            selection = button;
            game->audio->playOneShot("UI/Move", "", 0.f, true);
        }
        if (pointer.clicked) {
            game->audio->playOneShot("UI/Select", "", 0.f, true);
            confirm();
        }
        return pointer.clicked;
    }
    return false;
}

void TitleMenu::navigate()
{
    const InputState& input = game->input;
    if (pointWithMouse())
        return;
    if (input.vertical.change > PUSH_CHANGE && input.vertical.value > PUSH_VALUE) {
        game->audio->playOneShot("UI/Move", "", 0.f, true);
        // A push up wraps from Start to Quit. From Options it lands on a locked Nursery and skips
        // to Leaderboard, while a push down from Leaderboard skips to Options.
        selection = selection == Start ? QuitButton : selection - 1;
        if (selection == NurseryButton && nurseryLocked()) {
            selection = LeaderboardButton;
            refuseNursery();
        }
    } else if (input.vertical.change < -PUSH_CHANGE && input.vertical.value < -PUSH_VALUE) {
        game->audio->playOneShot("UI/Move", "", 0.f, true);
        selection = selection == QuitButton ? Start : selection + 1;
        if (selection == NurseryButton && nurseryLocked()) {
            selection = OptionsButton;
            refuseNursery();
        }
    } else if (input.confirm.change > CONFIRM_CHANGE) {
        game->audio->playOneShot("UI/Select", "", 0.f, true);
        confirm();
    }
}

void TitleMenu::confirm()
{
    // Any confirm dismisses the notice, even one that changes nothing; a later, different trouble
    // shows it again.
    toldTrouble = game->settings.trouble;  // the player has read the notice and moves on
    const float r = game->planetRadius();
    switch (selection) {
    case Start:
        choice = hard ? TitleChoice::StartHard : TitleChoice::StartNormal;
        break;
    case LeaderboardButton:
        // Offline, the choice and the camera are left unchanged, though the select sound still
        // plays in the caller.
        if (!game->onlineAvailable())
            break;
        game->camera.moveTo(sf::Vector2f(r * HALF + LEADERBOARD_CAMERA_X, LEADERBOARD_CAMERA_Y),
                            LEADERBOARD_CAMERA_ANGLE, {});
        choice = TitleChoice::Leaderboard;
        break;
    case NurseryButton:
        game->camera.moveTo(sf::Vector2f(NURSERY_CAMERA_X, 0.f), CAMERA_UPRIGHT, {});
        choice = TitleChoice::Nursery;
        break;
    case OptionsButton:
        game->camera.moveTo(sf::Vector2f(r * HALF + OPTIONS_CAMERA_X, 0.f), CAMERA_UPRIGHT, {});
        choice = TitleChoice::Options;
        break;
    // Covers QuitButton and any other value of `selection`.
    default:
        choice = TitleChoice::Quit;
        break;
    }
}

void TitleMenu::layOut(float dt)
{
    // The stage is rebuilt from the target's view every frame, so a resized window is laid out
    // again on the next update.
    const Stage stage = stageFor(window->getDefaultView().getSize());
    const float middle = Stage::WIDTH * HALF;

    placeOnStage(logo, stage, middle - logicalSize(logo).x * HALF, LOGO_TOP);
    sf::Sprite* column[] = {&start, &leaderboard, &nursery, &options, &quit};
    float top = COLUMN_TOP;
    // Each button starts where the one above ends: if Start is 14 pixels tall, Leaderboard's top
    // is 74.
    for (sf::Sprite* button : column) {
        placeOnStage(*button, stage, middle - logicalSize(*button).x * HALF, top);
        top += logicalSize(*button).y;
    }
    // The column's edges come from Start's width, and the icons are placed against them.
    const float columnLeft = middle - logicalSize(start).x * HALF;
    const float columnRight = middle + logicalSize(start).x * HALF;

    // The mode selector stands to the right of Start, centred on its plate.
    const float startTop = COLUMN_TOP;
    float left = columnRight + ICON_GAP;
    // The selector is laid out even while it is locked, though draw skips it.
    for (Thing* icon : {&arrowLeft, &modeIcon, &arrowRight}) {
        const sf::Vector2f size = logicalSize(icon->sprite);
        placeOnStage(icon->sprite, stage, left, startTop + std::floor((PLATE_HEIGHT - size.y) * HALF));
        left += size.x + SELECTOR_STEP;
    }

    // The lock stands to the left of the Nursery button, the alert to its right.
    const float nurseryTop = COLUMN_TOP + logicalSize(start).y + logicalSize(leaderboard).y;
    if (game->settings.newAlert) {
        lock.stepAnimation(dt);
        const sf::Vector2f size = logicalSize(lock.sprite);
        placeOnStage(lock.sprite, stage, columnLeft - ICON_GAP - size.x,
                     nurseryTop + std::floor((PLATE_HEIGHT - size.y) * HALF));
    }
    alert.stepAnimation(dt);
    const sf::Vector2f alertSize = logicalSize(alert.sprite);
    placeOnStage(alert.sprite, stage, columnRight + ICON_GAP, nurseryTop + std::floor((PLATE_HEIGHT - alertSize.y) * HALF));
    layOutNotice(stage);
}

void TitleMenu::layOutNotice(const Stage& stage)
{
    const SaveData::Trouble trouble = game->settings.trouble;
    // The notice is only laid out while draw would show it.
    if (trouble == toldTrouble)
        return;
    const float s = stage.scale;
    notice.setFont(game->uiFont);
    notice.setString(noticeText(trouble));
    notice.setFillColor(NOTICE_COLOUR);
    notice.setCharacterSize(static_cast<unsigned>(NOTICE_TEXT_SIZE * s));
    // Resetting the scale before measuring keeps the previous frame's shrink from building on
    // itself.
    notice.setScale(1.f, 1.f);
    // Text longer than the stage is shrunk rather than cut.
    const float widest = Stage::WIDTH * s * NOTICE_WIDTH_SHARE;
    const sf::FloatRect local = notice.getLocalBounds();
    if (local.width > widest)
        notice.setScale(widest / local.width, widest / local.width);
    const sf::FloatRect size = notice.getGlobalBounds();
    const sf::Vector2f foot = stage.at(Stage::WIDTH * HALF, NOTICE_BOTTOM);
    // Subtracting the bounds' offset from the position centres the visible glyphs rather than the
    // text origin, and sets their bottom on NOTICE_BOTTOM. The result is rounded to whole pixels.
    notice.setPosition(std::round(foot.x - size.width * HALF - (size.left - notice.getPosition().x)),
                       std::round(foot.y - size.height - (size.top - notice.getPosition().y)));
    const sf::FloatRect placed = notice.getGlobalBounds();
    const float pad = NOTICE_PADDING * s;
    noticeBacking.setPosition(placed.left - pad, placed.top - pad);
    noticeBacking.setSize({placed.width + 2.f * pad, placed.height + 2.f * pad});
    noticeBacking.setFillColor(NOTICE_BACKING);
    noticeBacking.setOutlineColor(NOTICE_COLOUR);
    // The outline is never thinner than 1 pixel: a scale of 3 gives floor(1.5) = 1, and a scale of
    // 4 gives 2.
    noticeBacking.setOutlineThickness(std::max(1.f, std::floor(s * HALF)));
}

void TitleMenu::modeSelector(float dt)
{
    // Until endless is unlocked, the selector neither toggles nor animates.
    if (!game->settings.endlessUnlocked)
        return;
    const InputState& input = game->input;
    const bool left = input.horizontal.change > PUSH_CHANGE && input.horizontal.value > PUSH_VALUE;
    const bool right = input.horizontal.change < -PUSH_CHANGE && input.horizontal.value < -PUSH_VALUE;
    if (left || right) {
        game->audio->playOneShot("UI/Move", "", 0.f, true);
        // A push either way toggles between the two modes.
        hard = !hard;
        restart(modeIcon, hard ? "hud/menuanim/ico_mode_hard_select" : "hud/menuanim/ico_mode_normal_select");
        // A positive change rewinds arrowLeft and a negative one rewinds arrowRight, keeping the
        // arrow's animation.
        Thing& arrow = input.horizontal.change > 0.f ? arrowLeft : arrowRight;
        arrow.frame = 0;
        arrow.animTime = 0.0;
    }
    for (Thing* icon : {&arrowLeft, &modeIcon, &arrowRight})
        icon->stepAnimation(dt);
}

void TitleMenu::draw()
{
    const sf::Color grey(hud::GREY, hud::GREY, hud::GREY);
    show(start, textures[selection == Start ? StartHov : StartTex]);
    window->draw(start);
    show(leaderboard, textures[selection == LeaderboardButton ? LeaderboardHov : LeaderboardTex]);
    // Offline, the leaderboard is greyed, and confirming it then does nothing.
    leaderboard.setColor(game->onlineAvailable() ? sf::Color::White : grey);
    window->draw(leaderboard);
    show(nursery, textures[selection == NurseryButton ? NurseryHov : NurseryTex]);
    nursery.setColor((game->settings.unlocks & FIRST_ENTRY) ? sf::Color::White : grey);
    window->draw(nursery);
    show(options, textures[selection == OptionsButton ? OptionsHov : OptionsTex]);
    window->draw(options);
    show(quit, textures[selection == QuitButton ? QuitHov : QuitTex]);
    window->draw(quit);
    // The logo is drawn after the buttons, so where they overlap the logo is on top.
    window->draw(logo);
    if (game->settings.newAlert)
        window->draw(lock.sprite);
    if (game->settings.bestiaryAlert)
        window->draw(alert.sprite);
    if (game->settings.endlessUnlocked)
        for (Thing* icon : {&arrowLeft, &modeIcon, &arrowRight})
            window->draw(icon->sprite);
    // The notice is drawn last, over everything else.
    if (game->settings.trouble != toldTrouble) {
        window->draw(noticeBacking);
        window->draw(notice);
    }
}
