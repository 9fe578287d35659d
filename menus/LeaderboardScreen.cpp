#include "menus/LeaderboardScreen.h"

#include "menus/UiSound.h"
#include "platform/GameStats.h"
#include "session/GameStuff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
constexpr unsigned LOGICAL_WIDTH = 320;
// The title view: straight above the planet, upright.
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;
constexpr float LOGICAL_CENTRE_X = 160.f, LOGICAL_CENTRE_Y = 90.f;
constexpr float TEXT_SIZE = 14.f;
// Our UI face is wider and taller than the rows were drawn for: at 14 a line overruns the
// 12-pixel row pitch and long names run into the score column. At 10 a row fits its line
// and the widest name (rank, ". " and 17 characters) ends before the score.
constexpr float ROW_TEXT_SIZE = 10.f;
const sf::Color ROW_COLOUR(142, 209, 219, 255);

constexpr float SEPARATOR_X = 13.f, SEPARATOR_Y = 26.f;
constexpr float TITLE_X = 180.f, TITLE_Y = 8.f;
constexpr float ARROW_LEFT_X = 150.f, ARROW_RIGHT_X = 210.f;
constexpr float ARROW_DROP = 8.f;  // below the arrow's own height

constexpr float ROW_STEP = 12.f;
constexpr float ROW_TEXT_Y = 25.f, ROW_ICON_Y = 29.f;
constexpr float FRIEND_ICON_X = 13.f;
constexpr float MY_STATS_ICON_X = 13.f, STATS_ICON_X = 23.f;
constexpr float NAME_X = 25.f, SCORE_X = 148.f, KILLS_X = 208.f, COMBO_X = 250.f, TIME_X = 277.f;
// Every column ends this far before the next one starts; the last ends with the separator line.
constexpr float COLUMN_GAP = 3.f;
constexpr float BOARD_RIGHT = 307.f;
// No column holds more characters than this, so a longer text is cut before it is measured.
constexpr size_t CELL_CHARS_MAX = 256;
const sf::Uint32 ELLIPSIS = 0x2026;

constexpr float SIDE_CHANGE = 0.1f, SIDE_VALUE = 0.5f;
constexpr float CONFIRM_CHANGE = 0.75f;

constexpr const char* ARROW_LEFT = "hud/bt_arrow_select_l";
constexpr const char* ARROW_RIGHT = "hud/bt_arrow_select_r";

void restartAnimation(Thing& thing)
{
    thing.animTime = 0.0;
    thing.frame = 0;
}
}

LeaderboardScreen::LeaderboardScreen(GameStuff* session) : game(session), arrowLeft(session), arrowRight(session)
{
    game->assets.loadPicture(friendIconTexture, "im/menu/leaderboard/ico_friend.png");
    game->assets.loadPicture(statsIconTexture, "im/menu/leaderboard/ico_stats.png");
    game->assets.loadPicture(youStatsIconTexture, "im/menu/leaderboard/ico_you_stats.png");
    game->assets.loadPicture(separatorTexture, "im/menu/leaderboard/separator.png");
    game->assets.loadPicture(titleTextures[0], "im/menu/leaderboard/friends.png");
    game->assets.loadPicture(titleTextures[1], "im/menu/leaderboard/global.png");
    game->assets.loadPicture(titleTextures[2], "im/menu/leaderboard/top.png");

    // The scene texture has the window's size once it exists; before that the saved size is it.
    unsigned renderWidth = game->canvas ? game->canvas->sceneTexture.getSize().x : 0;
    if (renderWidth == 0)
        renderWidth = game->settings.windowWidth;
    scale = static_cast<float>(std::max(1u, renderWidth / LOGICAL_WIDTH));
    const float s = scale;

    text.setFont(game->uiFont);
    text.setCharacterSize(static_cast<unsigned>(TEXT_SIZE * s));
    text.setFillColor(ROW_COLOUR);

    show(friendIcon, friendIconTexture, true);
    show(statsIcon, statsIconTexture, true);
    show(separator, separatorTexture, true);
    show(title, titleTextures[view], true);
    title.setOrigin(titleTextures[view].getSize().x * 0.5f, 0.f);
    for (sf::Sprite* sprite : {&friendIcon, &statsIcon, &separator, &title})
        sprite->setScale(s, s);
    separator.setPosition(SEPARATOR_X * s, SEPARATOR_Y * s);
    title.setPosition(TITLE_X * s, TITLE_Y * s);

    arrowLeft.setAnimationNamed(ARROW_LEFT);
    arrowRight.setAnimationNamed(ARROW_RIGHT);
    arrowLeft.stepAnimation(0.f);
    arrowRight.stepAnimation(0.f);
    const float arrowY = (arrowLeft.frameHeight() + ARROW_DROP) * s;
    arrowLeft.sprite.setScale(s, s);
    arrowRight.sprite.setScale(s, s);
    arrowLeft.sprite.setPosition(ARROW_LEFT_X * s, arrowY);
    arrowRight.sprite.setPosition(ARROW_RIGHT_X * s, arrowY);
}

void LeaderboardScreen::playSound(const std::string& name)
{
    playUiSound(uiSound, game, name);
}

void LeaderboardScreen::update(float dt)
{
    show(title, titleTextures[view], true);
    leaving = false;

    const InputState& in = game->input;
    const float hc = in.horizontal.change, hv = in.horizontal.value;
    // A click on an arrow flips the view; anywhere else it leaves, as confirm does.
    const Pointer& pointer = in.pointer;
    const bool clickLeft = pointer.clicked && arrowLeft.sprite.getGlobalBounds().contains(pointer.position);
    const bool clickRight = pointer.clicked && arrowRight.sprite.getGlobalBounds().contains(pointer.position);
    if ((hc > SIDE_CHANGE && hv > SIDE_VALUE) || clickLeft) {
        playSound("UI/Move");
        ++view;
        restartAnimation(arrowLeft);
    } else if ((hc < -SIDE_CHANGE && hv < -SIDE_VALUE) || clickRight) {
        --view;
        restartAnimation(arrowRight);
    }
    if (view < 0)
        view = VIEW_COUNT - 1;
    else if (view >= VIEW_COUNT)
        view = 0;
    show(title, titleTextures[view], true);
    title.setOrigin(titleTextures[view].getSize().x * 0.5f, 0.f);

    const bool clickElsewhere = pointer.clicked && !clickLeft && !clickRight;
    if (in.confirm.change > CONFIRM_CHANGE || in.back.pressed() || clickElsewhere) {
        playSound("UI/Select");
        game->camera.moveTo(TITLE_VIEW_OFFSET, TITLE_VIEW_ANGLE, {});
        leaving = true;
        // Reached from the game-over panel, the ended run is left in Starting (with no rules
        // thread). Back on the title that would keep the title scene and its rules switched off.
        if (game->state == SessionState::Starting && !game->rulesThread.joinable())
            game->state = SessionState::Idle;
    }

    arrowLeft.stepAnimation(dt);
    arrowRight.stepAnimation(dt);
}

void LeaderboardScreen::draw()
{
    if (target)
        draw(*target);
}

void LeaderboardScreen::draw(sf::RenderTarget& into)
{
    into.setView(into.getDefaultView());
    into.draw(separator);
    into.draw(title);
    into.draw(arrowLeft.sprite);
    into.draw(arrowRight.sprite);

    if (!game->onlineAvailable()) {
        // In the middle of the frame, where it can be read.
        text.setFillColor(ROW_COLOUR);
        text.setCharacterSize(static_cast<unsigned>(TEXT_SIZE * scale));
        text.setString(NOT_CONNECTED);
        const sf::FloatRect bounds = text.getLocalBounds();
        text.setOrigin(std::round(bounds.left + bounds.width * 0.5f), std::round(bounds.top + bounds.height * 0.5f));
        text.setPosition(std::round(LOGICAL_CENTRE_X * scale), std::round(LOGICAL_CENTRE_Y * scale));
        into.draw(text);
        return;
    }
    drawRows(into);
}

void LeaderboardScreen::drawRows(sf::RenderTarget& into)
{
    if (!game->stats || view < 0 || view >= VIEW_COUNT)
        return;
    const int32_t count = std::min<int32_t>(game->stats->rowCounts[view], GameStats::MAX_ROWS);
    const LeaderboardRow* rows = game->stats->rows(view);
    if (count <= 0 || !rows)
        return;

    const float s = scale;
    text.setOrigin(0.f, 0.f);
    for (int32_t i = 0; i < count; ++i) {
        const LeaderboardRow& row = rows[i];
        const float textY = (ROW_STEP * i + ROW_TEXT_Y) * s;
        const float iconY = (ROW_STEP * i + ROW_ICON_Y) * s;

        if (row.isFriend) {
            friendIcon.setPosition(FRIEND_ICON_X * s, iconY);
            into.draw(friendIcon);
        }
        show(statsIcon, row.isMe ? youStatsIconTexture : statsIconTexture, true);
        statsIcon.setPosition((row.isMe ? MY_STATS_ICON_X : STATS_ICON_X) * s, iconY);
        into.draw(statsIcon);

        text.setFillColor(row.isMe ? sf::Color::White : ROW_COLOUR);
        for (const Cell& cell : rowCells(row)) {
            text.setString(cell.text);
            text.setPosition(cell.left, textY);
            into.draw(text);
        }
    }
}

std::array<LeaderboardScreen::Cell, LeaderboardScreen::COLUMN_COUNT> LeaderboardScreen::rowCells(
    const LeaderboardRow& row)
{
    const float s = scale;
    text.setCharacterSize(static_cast<unsigned>(ROW_TEXT_SIZE * s));
    const struct {
        float left, next;
        std::string value;
    } columns[COLUMN_COUNT] = {
        {NAME_X, SCORE_X, std::to_string(row.rank) + ". " + row.name},
        {SCORE_X, KILLS_X, row.scoreText},
        {KILLS_X, COMBO_X, std::to_string(row.kills)},
        {COMBO_X, TIME_X, std::to_string(row.bestCombo)},
        {TIME_X, BOARD_RIGHT + COLUMN_GAP, formatRunTime(row.runTime)},
    };
    std::array<Cell, COLUMN_COUNT> cells;
    for (int i = 0; i < COLUMN_COUNT; ++i) {
        Cell& cell = cells[static_cast<size_t>(i)];
        cell.left = columns[i].left * s;
        cell.right = (columns[i].next - COLUMN_GAP) * s;
        cell.text = fitToWidth(text, columns[i].value, cell.right - cell.left);
    }
    return cells;
}

sf::String LeaderboardScreen::fitToWidth(const sf::Text& style, const std::string& value, float width)
{
    sf::String whole = sf::String::fromUtf8(value.begin(), value.end());
    std::basic_string<sf::Uint32> chars = whole.toUtf32().substr(0, CELL_CHARS_MAX + 1);
    for (sf::Uint32& c : chars) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            c = '?';
    }
    sf::Text measure(style);
    auto fits = [&](const std::basic_string<sf::Uint32>& shown) {
        measure.setString(sf::String(shown));
        const sf::FloatRect bounds = measure.getLocalBounds();
        return bounds.left + bounds.width <= width;
    };
    if (chars.size() <= CELL_CHARS_MAX && fits(chars))
        return sf::String(chars);
    // The longest start of the text that fits with the ellipsis after it.
    auto cut = [&](size_t length) {
        std::basic_string<sf::Uint32> shown = chars.substr(0, length);
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        return shown + ELLIPSIS;
    };
    size_t low = 0, high = std::min(chars.size(), CELL_CHARS_MAX);
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (fits(cut(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    const std::basic_string<sf::Uint32> shown = cut(low);
    return fits(shown) ? sf::String(shown) : sf::String();
}

std::string LeaderboardScreen::formatRunTime(float seconds)
{
    // The time comes from the online board: anything negative or not a number shows as 0:00,
    // and the largest stored time (a 32-bit count of seconds) bounds it.
    double total = std::isfinite(seconds) && seconds > 0.f ? static_cast<double>(seconds) : 0.0;
    total = std::min(total, static_cast<double>(std::numeric_limits<int32_t>::max()));
    const long long minutes = static_cast<long long>(std::trunc(total / 60.0));
    const int wholeSeconds = static_cast<int>(std::trunc(std::fmod(total, 60.0)));
    return std::to_string(minutes) + ":" + (wholeSeconds < 10 ? "0" : "") + std::to_string(wholeSeconds);
}
