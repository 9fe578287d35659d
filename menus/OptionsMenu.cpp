/*
 * Runs the Options screen: each frame update lets the pointer follow the rows, then acts on one of
 * back, a vertical step, confirm or a side push, in that order, and finally steps the two arrows
 * and lays them beside the selected row. Every value change goes through change, which writes the
 * session's options directly (volumes through setVolumes) or, for fullscreen, window scale and
 * vertical sync, raises a flag that the screen flow turns into a request. draw reads the same
 * options through valueText, so a change shows as soon as the screen is drawn. leave saves the
 * settings, saves the options only if they changed, and swings the camera back to the title view.
 */
#include "menus/OptionsMenu.h"

#include "menus/UiSound.h"
#include "session/GameStuff.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// The title view: straight above the planet, upright.
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;

// The column, in logical pixels.
constexpr float PANEL_LEFT = 56.f, PANEL_WIDTH = 208.f;
constexpr float HEADING_Y = 12.f;
// FIRST_ROW_Y and ROW_STEP go into ROWS, which turns them into each row's rectangle on the stage
// for hit tests, the highlight bar and drawing.
constexpr float FIRST_ROW_Y = 24.f, ROW_STEP = 12.f;
constexpr float PANEL_PAD = 4.f;
constexpr float LABEL_X = 64.f;
constexpr float VALUE_X = 222.f;       // the value's middle
// With the value's middle at 222, the arrows' middles sit at 194 and 250 logical pixels.
constexpr float ARROW_SPREAD = 28.f;   // value middle to each arrow's middle

// Input thresholds of this screen.
constexpr float MOVE_CHANGE = 0.1f;
// A vertical step needs both a change above 0.1 in one frame and a value beyond 0.3 in the same
// direction, so a steady stick, whose change stays small, does not step again.
constexpr float MOVE_VALUE = 0.3f;
// A side push only needs the value beyond 0.5, with no change test, so a held push stays on and
// sidePushes decides when it repeats.
constexpr float SIDE_VALUE = 0.5f;

constexpr const char* ARROW_LEFT = "hud/bt_arrow_select_l";
constexpr const char* ARROW_RIGHT = "hud/bt_arrow_select_r";

// Indexed by the Row enum, so the labels must stay in the enum's order.
const char* const LABELS[OptionsMenu::ROW_COUNT] = {
    "Fullscreen", "Music volume", "Effects volume", "Screen shake", "Flashes", "Game speed",
    "Invincible", "Window scale", "Vertical sync", "Controls", "Back",
};

// Rewinds an arrow so that the arrow on the pushed side replays its animation from the start on
// every change.
void restartAnimation(Thing& thing)
{
    thing.animTime = 0.0;
    thing.frame = 0;
}

const char* onOff(bool on) { return on ? "On" : "Off"; }

// Every row but Controls and Back shows a value, takes side pushes and gets arrows; change leaves
// those two without a value change or sound.
bool hasValue(int32_t row) { return row != OptionsMenu::CONTROLS_ROW && row != OptionsMenu::BACK_ROW; }
// Rows whose value is a number: a held push repeats on them (a switch would flicker).
bool steps(int32_t row)
{
    return row == OptionsMenu::MUSIC_ROW || row == OptionsMenu::EFFECTS_ROW || row == OptionsMenu::SPEED_ROW ||
           row == OptionsMenu::SCALE_ROW;
}
}

// Shared by pointer following, the highlight bar and the drawn rows, so all three agree on where
// each row is.
const menutext::Rows OptionsMenu::ROWS{PANEL_LEFT, PANEL_WIDTH, FIRST_ROW_Y, ROW_STEP, ROW_COUNT};

// layOut centres each arrow on its texture rectangle, so both arrows get their animation and a
// zero step before the first layout.
OptionsMenu::OptionsMenu(unsigned w, unsigned h, GameStuff* game)
    : session(game), width(w), height(h), leftArrow(game), rightArrow(game)
{
    leftArrow.setAnimationNamed(ARROW_LEFT);
    rightArrow.setAnimationNamed(ARROW_RIGHT);
    leftArrow.stepAnimation(0.f);
    rightArrow.stepAnimation(0.f);
    layOut();
}

Stage OptionsMenu::stage() const
{
    // Without a session this falls back to a default-constructed Stage.
    return session ? session->stage() : Stage{};
}

// Divides the saved width by Stage::WIDTH and rounds: with 320, a width of 1000 gives 3.125 and so
// 3, while 1120 gives 3.5 and so 4; a width of 320 gives 1, clamped up to 2.
unsigned OptionsMenu::windowScale() const
{
    const float width = session ? static_cast<float>(session->settings.windowWidth) : Stage::WIDTH;
    const unsigned nearest = static_cast<unsigned>(std::lround(width / Stage::WIDTH));
    return std::clamp(nearest, MIN_WINDOW_SCALE, MAX_WINDOW_SCALE);
}

void OptionsMenu::playSound(const std::string& name)
{
    // Sends the sound through uiSound when it is set, or else through the session.
    playUiSound(uiSound, session, name);
}

std::string OptionsMenu::valueText(int32_t row) const
{
    const Options& options = session->options;
    // Zero reads as "Off", so a volume of 0 shows "Off" and 80 shows "80%".
    const auto percent = [](int value) { return value == 0 ? std::string("Off") : std::to_string(value) + "%"; };
    switch (row) {
    case FULLSCREEN_ROW:
        return onOff(session->settings.fullscreen);
    case MUSIC_ROW:
        return percent(options.musicVolume);
    case EFFECTS_ROW:
        return percent(options.effectsVolume);
    case SHAKE_ROW:
        return onOff(options.screenShake);
    case FLASHES_ROW:
        return onOff(options.flashes);
    case SPEED_ROW:
        return std::to_string(options.gameSpeed) + "%";
    case INVINCIBLE_ROW:
        return onOff(options.invincible);
    case SCALE_ROW:
        // In fullscreen the scale row shows "-", because the window then has the desktop's size.
        return session->settings.fullscreen ? "-" : std::to_string(windowScale()) + "x";
    case VSYNC_ROW:
        return onOff(options.verticalSync);
    default:
        return "";
    }
}

// Only one of back, step, confirm or side push acts in a frame, so a frame that moves the
// selection changes no value. The arrows are laid out after the input, so they follow a selection
// moved in this same frame.
void OptionsMenu::update(float dt)
{
    const InputState& in = session->input;
    pointWithMouse();
    if (in.back.pressed()) {
        playSound("UI/Select");
        leave();
    } else if (in.vertical.change > MOVE_CHANGE && in.vertical.value > MOVE_VALUE) {
        moveSelection(-1);
    } else if (in.vertical.change < -MOVE_CHANGE && in.vertical.value < -MOVE_VALUE) {
        moveSelection(1);
    } else if (in.confirm.pressed()) {
        choose();
    } else {
        sidePushes(dt);
    }

    leftArrow.stepAnimation(dt);
    rightArrow.stepAnimation(dt);
    layOut();
}

void OptionsMenu::pointWithMouse()
{
    const Pointer& pointer = session->input.pointer;
    const Stage stage = this->stage();
    // follow is given the move sound as a callback and returns a negative number when the pointer
    // is over no row.
    const int row = ROWS.follow(pointer, stage, selection, [this] { playSound("UI/Move"); });
    if (row < 0 || !pointer.clicked)
        return;
    // A click on Controls, Back or Fullscreen acts like confirm; on Fullscreen, choose raises the
    // fullscreen request through change.
    if (!hasValue(row) || row == FULLSCREEN_ROW)
        choose();
    else  // left of the value's middle lowers it, right of it raises it
        change(row, pointer.position.x < stage.at(VALUE_X, 0.f).x ? -1 : 1);
}

// Holding right: the first frame changes the value once and arms the timer at 0.4 s. After 0.4 s
// held, a second change comes, and then one every 0.08 s, but only on the number rows.
void OptionsMenu::sidePushes(float dt)
{
    const Control& h = session->input.horizontal;
    const int side = h.value > SIDE_VALUE ? -1 : h.value < -SIDE_VALUE ? 1 : 0;  // horizontal 1 is left
    if (side == 0) {
        heldSide = 0;
        return;
    }
    // A new direction, or a push after release, counts as a fresh press and changes once at once.
    if (side != heldSide) {
        heldSide = side;
        repeatTimer = REPEAT_DELAY;
        change(selection, side);
        return;
    }
    // Switch rows change once per push, so a held push on them does not flicker the switch.
    if (!steps(selection))
        return;
    repeatTimer -= dt;
    // A long frame catches up. With the timer at 0.05 and dt 0.25, it reaches -0.2, and three
    // changes follow as it climbs to -0.12, -0.04 and then 0.04.
    while (repeatTimer <= 0.f) {
        repeatTimer += REPEAT_INTERVAL;
        change(selection, side);
    }
}

void OptionsMenu::moveSelection(int32_t step)
{
    // Wraps at both ends: from Fullscreen a step of -1 gives (0 - 1 + 11) % 11 = 10, which is
    // Back. Adding ROW_COUNT keeps the left side non-negative.
    selection = (selection + step + ROW_COUNT) % ROW_COUNT;
    // Forgets the held side, so a push still held counts as fresh on the new row.
    heldSide = 0;
    playSound("UI/Move");
}

// Confirm flips the switch rows through change with +1, leaves the number rows alone, asks for the
// controls page or leaves.
void OptionsMenu::choose()
{
    switch (selection) {
    case CONTROLS_ROW:
        playSound("UI/Select");
        controlsAsked = true;
        break;
    case BACK_ROW:
        playSound("UI/Select");
        leave();
        break;
    case MUSIC_ROW:
    case EFFECTS_ROW:
    case SPEED_ROW:
    case SCALE_ROW:
        break;  // a number changes with left and right only
    default:
        change(selection, 1);
        break;
    }
}

void OptionsMenu::change(int32_t row, int step)
{
    Options& options = session->options;
    // Volumes move by 10 and stay within 0 to 100: 100 raised stays 100, and 5 lowered becomes 0.
    const auto volume = [step](int value) { return std::clamp(value + step * VOLUME_STEP, 0, 100); };
    restartAnimation(step < 0 ? leftArrow : rightArrow);
    switch (row) {
    case FULLSCREEN_ROW:
        fullscreenAsked = true;
        break;
    case MUSIC_ROW:
        // setVolumes takes both volumes, with only the edited one changed.
        session->setVolumes(volume(options.musicVolume), options.effectsVolume);
        break;
    case EFFECTS_ROW:
        session->setVolumes(options.musicVolume, volume(options.effectsVolume));
        break;
    case SHAKE_ROW:
        options.screenShake = !options.screenShake;
        break;
    case FLASHES_ROW:
        options.flashes = !options.flashes;
        break;
    case SPEED_ROW: {
        // Finds the current speed in GAME_SPEEDS and moves one index, clamped to the table's ends.
        // A speed that is not in the table snaps to the last entry whatever the step. For example,
        // index 0 lowered stays at index 0.
        const int* speeds = std::begin(Options::GAME_SPEEDS);
        const int count = static_cast<int>(std::size(Options::GAME_SPEEDS));
        const int at = static_cast<int>(std::find(speeds, speeds + count, options.gameSpeed) - speeds);
        options.gameSpeed = speeds[std::clamp(at == count ? count - 1 : at + step, 0, count - 1)];
        break;
    }
    case INVINCIBLE_ROW:
        options.invincible = !options.invincible;
        break;
    // From 3 a raise asks for 4. At 6 a raise asks for 6 again, because of the clamp.
    case SCALE_ROW:
        // A fullscreen window has the desktop's size: the scale is for the window.
        if (!session->settings.fullscreen)
            windowScaleAsked = static_cast<unsigned>(std::clamp(static_cast<int>(windowScale()) + step,
                                                                static_cast<int>(MIN_WINDOW_SCALE),
                                                                static_cast<int>(MAX_WINDOW_SCALE)));
        break;
    case VSYNC_ROW:
        options.verticalSync = !options.verticalSync;
        // The option flips here, and the program is asked to apply it to the window.
        verticalSyncAsked = true;
        break;
    default:
        return;  // Controls and Back have no value
    }
    // Marks the options for saving; leave writes them only when this is set.
    options.changed = true;
    // The effects sample tells how loud they now are; the other rows click.
    playSound("UI/Select");
}

// The settings are always marked changed and saved on leaving, while the options are saved only
// after a change. The empty callback leaves the switch to the title to the screen flow, which
// reads done.
void OptionsMenu::leave()
{
    done = true;
    session->camera.moveTo(TITLE_VIEW_OFFSET, TITLE_VIEW_ANGLE, {});
    session->settings.changed = true;
    session->settings.save();
    if (session->options.changed)
        session->options.save();
    selection = FULLSCREEN_ROW;  // the next visit starts at the top
}

void OptionsMenu::showSettings() { layOut(); }

// Puts both arrows at the selected row's vertical middle and at the value's middle plus or minus
// ARROW_SPREAD across, scaled to the stage. Origins are taken from the current texture rectangle
// each time, so they follow the animation's frame.
void OptionsMenu::layOut()
{
    const Stage stage = this->stage();
    const sf::FloatRect row = ROWS.rect(selection, stage);
    const float middle = row.top + row.height * 0.5f;
    for (Thing* arrow : {&leftArrow, &rightArrow}) {
        const sf::IntRect rect = arrow->sprite.getTextureRect();
        arrow->sprite.setOrigin(rect.width * 0.5f, rect.height * 0.5f);
        arrow->sprite.setScale(stage.scale, stage.scale);
    }
    leftArrow.sprite.setPosition(stage.at(VALUE_X - ARROW_SPREAD, 0.f).x, middle);
    rightArrow.sprite.setPosition(stage.at(VALUE_X + ARROW_SPREAD, 0.f).x, middle);
}

// Draws the panel, the heading, the highlight bar, each label and value, and then the arrows. The
// panel runs from 8 logical pixels above the heading's middle down to the Back row plus padding,
// and it is as wide as a row plus padding on both sides.
void OptionsMenu::draw(sf::RenderTarget& target) const
{
    const Stage stage = this->stage();
    const float s = stage.scale;
    const sf::Font& font = session->uiFont;
    const sf::FloatRect first = ROWS.rect(0, stage), last = ROWS.rect(ROW_COUNT - 1, stage);
    const float pad = PANEL_PAD * s, top = stage.at(0.f, HEADING_Y - 8.f).y;
    menutext::drawPanel(target, {first.left - pad, top, first.width + 2.f * pad, last.top + last.height + pad - top}, s);
    menutext::place(text, font, "Options", menutext::HEADING_SIZE, s, stage.at(Stage::WIDTH / 2.f, HEADING_Y), 0.5f,
                    menutext::TEXT);
    target.draw(text);
    menutext::drawBar(target, ROWS.rect(selection, stage));
    for (int32_t row = 0; row < ROW_COUNT; ++row) {
        const sf::FloatRect area = ROWS.rect(row, stage);
        const float middle = area.top + area.height * 0.5f;
        const bool lit = row == selection;
        const sf::Color colour = lit ? menutext::HIGHLIGHT : menutext::TEXT;
        menutext::place(text, font, LABELS[row], menutext::TEXT_SIZE, s, {stage.at(LABEL_X, 0.f).x, middle}, 0.f, colour);
        target.draw(text);
        if (!hasValue(row))
            continue;
        // In fullscreen the scale's "-" is dimmed, because it takes no change there.
        const bool greyed = row == SCALE_ROW && session->settings.fullscreen;
        menutext::place(text, font, valueText(row), menutext::TEXT_SIZE, s, {stage.at(VALUE_X, 0.f).x, middle}, 0.5f,
                        greyed ? menutext::DIM : colour);
        target.draw(text);
    }
    // The arrows show only on a row that has a value.
    if (hasValue(selection)) {
        target.draw(leftArrow.sprite);
        target.draw(rightArrow.sprite);
    }
}
