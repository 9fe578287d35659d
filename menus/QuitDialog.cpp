#include "menus/QuitDialog.h"

#include "menus/UiSound.h"
#include "session/GameStuff.h"

namespace {
constexpr float PANEL_LEFT = 110.f, PANEL_WIDTH = 100.f;
constexpr float QUESTION_Y = 78.f;
constexpr float FIRST_ROW_Y = 88.f, ROW_STEP = 12.f;
constexpr float PANEL_PAD = 4.f;
constexpr float MOVE_CHANGE = 0.1f, MOVE_VALUE = 0.3f;
const char* const LABELS[] = {"Yes, quit", "No"};
}

const menutext::Rows QuitDialog::ROWS{PANEL_LEFT, PANEL_WIDTH, FIRST_ROW_Y, ROW_STEP, 2};

QuitDialog::QuitDialog(GameStuff* game) : session(game) {}

float QuitDialog::layoutScale() const
{
    return static_cast<float>(session->settings.windowWidth) / menutext::LOGICAL_WIDTH;
}

void QuitDialog::playSound(const std::string& name)
{
    playUiSound(uiSound, session, name);
}

QuitDialog::Answer QuitDialog::update()
{
    const InputState& in = session->input;
    if (ROWS.follow(in.pointer, layoutScale(), selection, [this] { playSound("UI/Move"); }) >= 0 && in.pointer.clicked)
        return choose();
    if (in.back.pressed()) {
        playSound("UI/Select");
        return Answer::Stay;
    }
    if (std::fabs(in.vertical.change) > MOVE_CHANGE && std::fabs(in.vertical.value) > MOVE_VALUE) {
        selection = selection == YES ? NO : YES;
        playSound("UI/Move");
    } else if (in.confirm.pressed()) {
        return choose();
    }
    return Answer::None;
}

QuitDialog::Answer QuitDialog::choose()
{
    playSound("UI/Select");
    return selection == YES ? Answer::Quit : Answer::Stay;
}

void QuitDialog::draw(sf::RenderTarget& target) const
{
    const float s = layoutScale();
    const sf::Font& font = session->uiFont;
    const sf::FloatRect last = ROWS.rect(1, s);
    const float pad = PANEL_PAD * s, top = (QUESTION_Y - 8.f) * s;
    menutext::drawPanel(target, {last.left - pad, top, last.width + 2.f * pad, last.top + last.height + pad - top}, s,
                        menutext::PANEL_SOLID);
    menutext::place(text, font, "Quit Quillbarrow?", menutext::TEXT_SIZE, s, {160.f * s, QUESTION_Y * s}, 0.5f,
                    menutext::TEXT);
    target.draw(text);
    menutext::drawBar(target, ROWS.rect(selection, s));
    for (int32_t row = 0; row < 2; ++row) {
        const sf::FloatRect area = ROWS.rect(row, s);
        menutext::place(text, font, LABELS[row], menutext::TEXT_SIZE, s,
                        {area.left + area.width * 0.5f, area.top + area.height * 0.5f}, 0.5f,
                        row == selection ? menutext::HIGHLIGHT : menutext::TEXT);
        target.draw(text);
    }
}
