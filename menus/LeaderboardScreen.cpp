#include "menus/LeaderboardScreen.h"

#include "menus/MenuText.h"
#include "menus/UiSound.h"
#include "platform/GameStats.h"
#include "session/GameStuff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// The title view: straight above the planet, upright.
const sf::Vector2f TITLE_VIEW_OFFSET(0.f, -180.f);
constexpr float TITLE_VIEW_ANGLE = -90.f;

// Everything below is in logical pixels of the 320 x 180 stage. The prompts' line at the foot of
// the stage stays clear: ten rows end above it.
// Row text is drawn at the menus' 8 px, so the pixel face keeps whole multiples of its grid
// where the scale allows; its letters are 4 px wide, so 17 of them (the longest name) take 68.
constexpr float ROW_TEXT_SIZE = 8.f;
constexpr float TEXT_DROP = 1.f;  // from a line's top to the text's top: the capitals sit in its middle
const sf::Color ROW_COLOUR(142, 209, 219, 255);
const sf::Color HEADER_COLOUR = menutext::HIGHLIGHT;

constexpr float TITLE_CENTRE_X = 160.f, TITLE_Y = 8.f, TITLE_HEIGHT = 11.f;
// The page arrows stand this far either side of the title's centre, level with it.
constexpr float ARROW_SPREAD = 30.f, ARROW_WIDTH = 8.f, ARROW_HEIGHT = 9.f;

constexpr float BOARD_LEFT = 8.f, BOARD_RIGHT = 312.f, BOARD_TOP = 24.f;
constexpr float BOARD_FOOT = 2.f;  // below the last row
constexpr float HEADER_TOP = 26.f, LINE_HEIGHT = 12.f;
// Between the headers and the first row, never through a line of text.
constexpr float SEPARATOR_X = 13.f, SEPARATOR_Y = HEADER_TOP + LINE_HEIGHT + 1.f, SEPARATOR_HEIGHT = 2.f;
constexpr float FIRST_ROW_TOP = SEPARATOR_Y + SEPARATOR_HEIGHT + 1.f;
constexpr float MESSAGE_HEIGHT = 36.f;
// The server's state, below the tenth row.
constexpr float LINK_LINE_Y = 168.f;

// The two icons stand left of the rank: the friend's heart (or the player's star), then the
// stats icon of every row but the player's own.
constexpr float FRIEND_ICON_X = 12.f, MY_STATS_ICON_X = 12.f, STATS_ICON_X = 21.f;
constexpr float ICON_DROP = 2.f;

// Columns: left and right ends; numbers keep to the right.
struct Column {
    const char* header;
    float left, right;
    bool alignRight;
};
constexpr Column COLUMNS[LeaderboardScreen::COLUMN_COUNT] = {
    {"Rank", 32.f, 52.f, true},   {"Name", 58.f, 132.f, false}, {"Score", 136.f, 184.f, true},
    {"Kills", 188.f, 224.f, true}, {"Combo", 228.f, 264.f, true}, {"Time", 268.f, 306.f, true},
};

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

std::string withoutTrailingSpaces(std::string value)
{
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}
} // namespace

LeaderboardScreen::LeaderboardScreen(GameStuff* session) : game(session), arrowLeft(session), arrowRight(session)
{
    game->assets.loadPicture(friendIconTexture, "im/menu/leaderboard/ico_friend.png");
    game->assets.loadPicture(statsIconTexture, "im/menu/leaderboard/ico_stats.png");
    game->assets.loadPicture(youStatsIconTexture, "im/menu/leaderboard/ico_you_stats.png");
    game->assets.loadPicture(separatorTexture, "im/menu/leaderboard/separator.png");
    game->assets.loadPicture(titleTextures[0], "im/menu/leaderboard/friends.png");
    game->assets.loadPicture(titleTextures[1], "im/menu/leaderboard/global.png");
    game->assets.loadPicture(titleTextures[2], "im/menu/leaderboard/top.png");

    text.setFont(game->uiFont);
    text.setFillColor(ROW_COLOUR);
    show(friendIcon, friendIconTexture, true);
    show(statsIcon, statsIconTexture, true);
    show(separator, separatorTexture, true);

    arrowLeft.setAnimationNamed(ARROW_LEFT);
    arrowRight.setAnimationNamed(ARROW_RIGHT);
    arrowLeft.stepAnimation(0.f);
    arrowRight.stepAnimation(0.f);
    stage.scale = 0.f;  // not laid out yet
    layOut();
}

void LeaderboardScreen::layOut()
{
    const Stage now = game->stage();
    if (now.scale == stage.scale && now.origin == stage.origin && now.window == stage.window)
        return;
    stage = now;
    const float s = stage.scale;
    text.setCharacterSize(static_cast<unsigned>(ROW_TEXT_SIZE * s));
    for (sf::Sprite* sprite : {&friendIcon, &statsIcon, &separator, &title})
        sprite->setScale(s, s);
    separator.setPosition(stage.at(SEPARATOR_X, SEPARATOR_Y));
    showTitle();

    // Level with the title, whatever the arrows' pictures hold.
    const float arrowY = TITLE_Y + (TITLE_HEIGHT - ARROW_HEIGHT) * 0.5f;
    arrowLeft.sprite.setScale(s, s);
    arrowRight.sprite.setScale(s, s);
    arrowLeft.sprite.setPosition(stage.at(TITLE_CENTRE_X - ARROW_SPREAD - ARROW_WIDTH, std::floor(arrowY)));
    arrowRight.sprite.setPosition(stage.at(TITLE_CENTRE_X + ARROW_SPREAD, std::floor(arrowY)));
}

void LeaderboardScreen::showTitle()
{
    show(title, titleTextures[view], true);
    // Centred on whole logical pixels, so an odd-width title keeps its pixels square.
    title.setOrigin(std::floor(titleTextures[view].getSize().x * 0.5f), 0.f);
    title.setPosition(stage.at(TITLE_CENTRE_X, TITLE_Y));
}

sf::FloatRect LeaderboardScreen::boardArea(int rowCount) const
{
    const float bottom = FIRST_ROW_TOP + LINE_HEIGHT * static_cast<float>(rowCount) + BOARD_FOOT;
    return stage.rect(BOARD_LEFT, BOARD_TOP, BOARD_RIGHT - BOARD_LEFT, bottom - BOARD_TOP);
}

sf::FloatRect LeaderboardScreen::headerArea() const
{
    return stage.rect(BOARD_LEFT, HEADER_TOP, BOARD_RIGHT - BOARD_LEFT, LINE_HEIGHT);
}

sf::FloatRect LeaderboardScreen::rowArea(int index) const
{
    return stage.rect(BOARD_LEFT, FIRST_ROW_TOP + LINE_HEIGHT * static_cast<float>(index), BOARD_RIGHT - BOARD_LEFT,
                      LINE_HEIGHT);
}

sf::FloatRect LeaderboardScreen::messageArea() const
{
    return stage.rect(BOARD_LEFT, BOARD_TOP, BOARD_RIGHT - BOARD_LEFT, MESSAGE_HEIGHT);
}

void LeaderboardScreen::playSound(const std::string& name)
{
    playUiSound(uiSound, game, name);
}

void LeaderboardScreen::update(float dt)
{
    layOut();
    showTitle();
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
    showTitle();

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
    layOut();
    into.setView(into.getDefaultView());
    into.draw(title);
    into.draw(arrowLeft.sprite);
    into.draw(arrowRight.sprite);

    if (!game->onlineAvailable()) {
        drawMessage(into, NOT_AVAILABLE);
        return;
    }
    const int32_t count =
        game->stats && view >= 0 && view < VIEW_COUNT ? std::min<int32_t>(game->stats->rowCounts[view], GameStats::MAX_ROWS)
                                                      : 0;
    const LeaderboardRow* rows = game->stats ? game->stats->rows(view) : nullptr;
    const char* link = game->online ? linkLine(game->online->link()) : nullptr;
    if (count <= 0 || !rows) {
        drawMessage(into, link == OFFLINE ? UNREACHABLE : link ? link : NO_SCORES);
        return;
    }
    drawBoard(into, rows, count);
    if (link) {
        menutext::place(text, game->uiFont, link, ROW_TEXT_SIZE, stage.scale, stage.at(TITLE_CENTRE_X, LINK_LINE_Y), 0.5f,
                        ROW_COLOUR);
        into.draw(text);
    }
}

const char* LeaderboardScreen::linkLine(OnlineService::Link link)
{
    switch (link) {
    case OnlineService::Link::Ready:
        break;
    case OnlineService::Link::Connecting:
        return CONNECTING;
    case OnlineService::Link::Offline:
        return OFFLINE;
    case OnlineService::Link::ServerError:
        return SERVER_ERROR;
    }
    return nullptr;
}

void LeaderboardScreen::drawMessage(sf::RenderTarget& into, const char* line)
{
    const float s = stage.scale;
    const sf::FloatRect area = messageArea();
    menutext::drawPanel(into, area, s);
    const std::string value = line;
    menutext::place(text, game->uiFont, value, ROW_TEXT_SIZE, s,
                    {area.left + area.width * 0.5f, area.top + area.height * 0.5f}, 0.5f, ROW_COLOUR);
    into.draw(text);
}

void LeaderboardScreen::drawBoard(sf::RenderTarget& into, const LeaderboardRow* rows, int32_t count)
{
    const float s = stage.scale;
    menutext::drawPanel(into, boardArea(count), s);
    text.setFillColor(HEADER_COLOUR);
    drawLine(into, headerCells(), headerArea().top);
    into.draw(separator);

    for (int32_t i = 0; i < count; ++i) {
        const LeaderboardRow& row = rows[i];
        const sf::FloatRect line = rowArea(i);
        if (row.isMe)
            menutext::drawBar(into, line);
        const float iconY = line.top + ICON_DROP * s;
        if (row.isFriend) {
            friendIcon.setPosition(stage.at(FRIEND_ICON_X, 0.f).x, iconY);
            into.draw(friendIcon);
        }
        show(statsIcon, row.isMe ? youStatsIconTexture : statsIconTexture, true);
        statsIcon.setPosition(stage.at(row.isMe ? MY_STATS_ICON_X : STATS_ICON_X, 0.f).x, iconY);
        into.draw(statsIcon);

        text.setFillColor(row.isMe ? sf::Color::White : ROW_COLOUR);
        drawLine(into, rowCells(row), line.top);
    }
}

void LeaderboardScreen::drawLine(sf::RenderTarget& into, const std::array<Cell, COLUMN_COUNT>& cells, float lineTop)
{
    for (const Cell& cell : cells) {
        setCell(text, cell, lineTop);
        into.draw(text);
    }
}

sf::Text LeaderboardScreen::placed(const Cell& cell, float lineTop) const
{
    sf::Text shown(text);
    setCell(shown, cell, lineTop);
    return shown;
}

void LeaderboardScreen::setCell(sf::Text& shown, const Cell& cell, float lineTop) const
{
    shown.setOrigin(0.f, 0.f);
    shown.setString(cell.text);
    float x = cell.left;
    if (cell.alignRight) {
        const sf::FloatRect bounds = shown.getLocalBounds();
        x = cell.right - (bounds.left + bounds.width);
    }
    shown.setPosition(std::round(x), std::round(lineTop + TEXT_DROP * stage.scale));
}

std::array<LeaderboardScreen::Cell, LeaderboardScreen::COLUMN_COUNT> LeaderboardScreen::rowCells(
    const LeaderboardRow& row)
{
    return cellsOf({
        std::to_string(row.rank),
        row.name,
        withoutTrailingSpaces(row.scoreText),
        std::to_string(row.kills),
        std::to_string(row.bestCombo),
        formatRunTime(row.runTime),
    });
}

std::array<LeaderboardScreen::Cell, LeaderboardScreen::COLUMN_COUNT> LeaderboardScreen::headerCells()
{
    std::array<std::string, COLUMN_COUNT> headers;
    for (int i = 0; i < COLUMN_COUNT; ++i)
        headers[static_cast<size_t>(i)] = COLUMNS[i].header;
    return cellsOf(headers);
}

std::array<LeaderboardScreen::Cell, LeaderboardScreen::COLUMN_COUNT> LeaderboardScreen::cellsOf(
    const std::array<std::string, COLUMN_COUNT>& values)
{
    text.setCharacterSize(static_cast<unsigned>(ROW_TEXT_SIZE * stage.scale));
    std::array<Cell, COLUMN_COUNT> cells;
    for (int i = 0; i < COLUMN_COUNT; ++i) {
        Cell& cell = cells[static_cast<size_t>(i)];
        cell.left = stage.at(COLUMNS[i].left, 0.f).x;
        cell.right = stage.at(COLUMNS[i].right, 0.f).x;
        cell.alignRight = COLUMNS[i].alignRight;
        cell.text = fitToWidth(text, values[static_cast<size_t>(i)], cell.right - cell.left);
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
