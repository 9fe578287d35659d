/*
 * Asks whether to quit, with two rows, Yes and No. Each frame update returns an Answer: a click on
 * a row answers at once, back answers Stay, any vertical step flips between the two rows, and
 * confirm answers with the selected row. draw puts a solid panel from above the question down to
 * the No row, with the highlight bar under the selected row.
 */
#include "menus/QuitDialog.h"

#include "menus/UiSound.h"
#include "session/GameStuff.h"

namespace {
constexpr float PANEL_LEFT = 110.f, PANEL_WIDTH = 100.f;
constexpr float QUESTION_Y = 78.f;
constexpr float FIRST_ROW_Y = 88.f, ROW_STEP = 12.f;
constexpr float PANEL_PAD = 4.f;
// With only two rows, a push in either direction flips the selection.
constexpr float MOVE_CHANGE = 0.1f, MOVE_VALUE = 0.3f;
const char* const LABELS[] = {"Yes, quit", "No"};
}

const menutext::Rows QuitDialog::ROWS{PANEL_LEFT, PANEL_WIDTH, FIRST_ROW_Y, ROW_STEP, 2};

QuitDialog::QuitDialog(GameStuff* game) : session(game) {}

Stage QuitDialog::stage() const { return session->stage(); }

void QuitDialog::playSound(const std::string& name)
{
    playUiSound(uiSound, session, name);
}

QuitDialog::Answer QuitDialog::update()
{
    const InputState& in = session->input;
    // A click answers only when the pointer is over one of the rows; after follow, the selection
    // is that row.
    if (ROWS.follow(in.pointer, stage(), selection, [this] { playSound("UI/Move"); }) >= 0 && in.pointer.clicked)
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
    const Stage stage = this->stage();
    const float s = stage.scale;
    const sf::Font& font = session->uiFont;
    // The panel is sized from the last row, since both rows have the same left edge and width.
    const sf::FloatRect last = ROWS.rect(1, stage);
    const float pad = PANEL_PAD * s, top = stage.at(0.f, QUESTION_Y - 8.f).y;
    menutext::drawPanel(target, {last.left - pad, top, last.width + 2.f * pad, last.top + last.height + pad - top}, s,
                        menutext::PANEL_SOLID);
    menutext::place(text, font, "Quit Quillbarrow?", menutext::TEXT_SIZE, s, stage.at(Stage::WIDTH / 2.f, QUESTION_Y), 0.5f,
                    menutext::TEXT);
    target.draw(text);
    menutext::drawBar(target, ROWS.rect(selection, stage));
    for (int32_t row = 0; row < 2; ++row) {
        const sf::FloatRect area = ROWS.rect(row, stage);
        menutext::place(text, font, LABELS[row], menutext::TEXT_SIZE, s,
                        {area.left + area.width * 0.5f, area.top + area.height * 0.5f}, 0.5f,
                        row == selection ? menutext::HIGHLIGHT : menutext::TEXT);
        target.draw(text);
    }
}
