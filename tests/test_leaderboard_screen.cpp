// The leaderboard screen: flipping views, leaving, the run-time column, the board laid out on the
// stage at every window shape, the player's own row, an empty view and the screen without the
// online service.
#include "LayoutChecks.h"
#include "SessionFixture.h"

#include "menus/LeaderboardScreen.h"
#include "menus/NullRenderTarget.h"
#include "platform/GameStats.h"
#include "platform/ServerOnlineService.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
class LeaderboardTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        screen = std::make_unique<LeaderboardScreen>(game);
        screen->uiSound = [this](const std::string& name) { sounds.push_back(name); };
    }
    void TearDown() override
    {
        for (int view = 0; view < GameStats::VIEW_COUNT; ++view)
            game->stats->rowCounts[view] = 0;
        if (online) {
            game->stats = std::make_unique<GameStats>(nullptr);
            online.reset();
        }
        SessionTest::TearDown();
    }

    // The local online service in a folder of the test's own, lent to the session.
    LocalOnlineService& goOnline()
    {
        online.emplace(*game, onlineFolder.path.string());
        return online->service;
    }
    // Fills the board as a started game does: the scores go to the service, the session's
    // statistics find the board and download the three views.
    void downloadViews()
    {
        game->stats = std::make_unique<GameStats>(&online->service);
        game->stats->findBoard();
        online->service.runCallbacks();  // the board is found and the views are asked for
        online->service.runCallbacks();  // the views arrive
    }
    void windowOf(sf::Vector2u size)
    {
        game->settings.windowWidth = size.x;
        game->settings.windowHeight = size.y;
        screen->layOut();
    }

    void frame(float h, float j = 0.f)
    {
        game->input.horizontal.read(h);
        game->input.confirm.read(j);
        game->input.back.read(escape ? 1.f : 0.f);
        screen->update(0.f);
    }
    void left()
    {
        frame(1.f);
        frame(0.f);
    }
    void right()
    {
        frame(-1.f);
        frame(0.f);
    }

    std::unique_ptr<LeaderboardScreen> screen;
    std::vector<std::string> sounds;
    bool escape = false;
    ScratchFolder onlineFolder{"qbboard"};
    std::optional<SessionOnline> online;
};

// The screen drawn: its text and icons where they belong.
class LeaderboardDrawing : public LeaderboardTest {
protected:
    bool drawsTheSession() const override { return true; }
};

using Strings = std::vector<std::string>;

using layout::inside;
using layout::named;
using layout::WINDOWS;
// The prompts' line takes the stage's foot (logical pixels from its top).
constexpr float PROMPTS_TOP = 164.f;

bool overlap(const sf::FloatRect& a, const sf::FloatRect& b)
{
    return a.intersects(b);
}

}

TEST_F(LeaderboardTest, ViewsWrapAndOnlyTheLeftPushSounds)
{
    left();
    EXPECT_EQ(screen->view, 1);
    left();
    left();
    EXPECT_EQ(screen->view, 0);
    EXPECT_EQ(sounds, Strings(3, "UI/Move"));

    sounds.clear();
    right();
    EXPECT_EQ(screen->view, 2);
    EXPECT_EQ(screen->title.getTexture(), screen->titleTextures[2].texture());
    EXPECT_TRUE(sounds.empty());
    EXPECT_FALSE(screen->leaving);
}

TEST_F(LeaderboardTest, ConfirmOrEscapeLeavesTowardsTheTitle)
{
    frame(0.f, 1.f);
    EXPECT_TRUE(screen->leaving);
    EXPECT_EQ(game->camera.moveTarget, sf::Vector2f(160.f, 0.f));
    EXPECT_EQ(sounds, Strings{"UI/Select"});
    frame(0.f, 0.f);
    EXPECT_FALSE(screen->leaving);

    escape = true;
    frame(0.f, 0.f);
    EXPECT_TRUE(screen->leaving);
}

// The game-over panel hands over in Starting; leaving for the title ends that for good.
TEST_F(LeaderboardTest, LeavingAfterARunGoesBackToIdle)
{
    game->state = SessionState::Starting;
    frame(1.f);
    EXPECT_EQ(game->state, SessionState::Starting);
    frame(0.f, 1.f);
    EXPECT_EQ(game->state, SessionState::Idle);
}

TEST(LeaderboardRunTime, MinutesAndTwoDigitSeconds)
{
    const struct {
        float seconds;
        const char* shown;
    } cases[] = {
        {125.9f, "2:05"}, {59.5f, "0:59"}, {0.f, "0:00"},  {60.f, "1:00"},
        {3600.f, "60:00"}, {-5.f, "0:00"}, {std::numeric_limits<float>::quiet_NaN(), "0:00"},
        {std::numeric_limits<float>::infinity(), "0:00"}, {1e20f, "35791394:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeaderboardScreen::formatRunTime(c.seconds), c.shown) << c.seconds;
}

TEST_F(LeaderboardDrawing, WithoutTheServiceAndOnAnEmptyViewALineSaysSo)
{
    for (const sf::Vector2u size : WINDOWS) {
        SCOPED_TRACE(named(size));
        windowOf(size);
        NullRenderTarget target(size);
        game->stats->rowCounts[0] = 1;  // rows left from earlier are not shown without the service
        for (const char* line : {LeaderboardScreen::NOT_AVAILABLE, LeaderboardScreen::NO_SCORES}) {
            if (line == LeaderboardScreen::NO_SCORES) {
                game->stats->rowCounts[0] = 0;  // the friends view came back empty
                goOnline();
            }
            screen->draw(target);
            EXPECT_EQ(screen->text.getString(), sf::String::fromUtf8(line, line + std::strlen(line)));
            const sf::FloatRect shown = screen->text.getGlobalBounds();
            EXPECT_TRUE(inside(shown, screen->messageArea()));
            EXPECT_TRUE(inside(screen->messageArea(), screen->stage.rect(0.f, 0.f, 320.f, 180.f)));
            EXPECT_FALSE(overlap(shown, screen->title.getGlobalBounds()));
        }
        online.reset();
    }

    // Input still flips the title and leaves the screen.
    right();
    EXPECT_EQ(screen->view, 2);
    frame(0.f, 1.f);
    EXPECT_TRUE(screen->leaving);
}

// On a leaderboard server that can't be reached the screen says so: in place of an empty view, and
// under a board of kept rows, inside the stage and clear of the tenth row.
TEST_F(LeaderboardDrawing, AnUnreachableServerIsNamedInPlaceOfOrUnderTheBoard)
{
    ServerOnlineService server(onlineFolder.path.string(), "http://127.0.0.1:1");  // nothing listens there
    ASSERT_TRUE(server.init());
    OnlineService* previous = game->online;
    game->online = &server;
    for (int frames = 0; frames < 2000 && server.link() != OnlineService::Link::Offline; ++frames) {
        server.runCallbacks();
        sf::sleep(sf::milliseconds(5));
    }
    ASSERT_EQ(server.link(), OnlineService::Link::Offline);
    const auto fromUtf8 = [](const char* line) { return sf::String::fromUtf8(line, line + std::strlen(line)); };
    const sf::String offline = fromUtf8(LeaderboardScreen::OFFLINE);
    const sf::String unreachable = fromUtf8(LeaderboardScreen::UNREACHABLE);
    for (const sf::Vector2u size : WINDOWS) {
        SCOPED_TRACE(named(size));
        windowOf(size);
        NullRenderTarget target(size);
        game->stats->rowCounts[0] = 0;
        screen->draw(target);
        EXPECT_EQ(screen->text.getString(), unreachable) << "no view kept: no last scores to speak of";
        EXPECT_TRUE(inside(screen->text.getGlobalBounds(), screen->messageArea()));

        game->stats->rowCounts[0] = GameStats::MAX_ROWS;
        for (int i = 0; i < GameStats::MAX_ROWS; ++i)
            game->stats->friendRows[i].name = "Kept";
        screen->draw(target);
        EXPECT_EQ(screen->text.getString(), offline) << "the line is drawn last, under the board";
        const sf::FloatRect line = screen->text.getGlobalBounds();
        EXPECT_TRUE(inside(line, screen->stage.rect(0.f, 0.f, 320.f, 180.f)));
        EXPECT_GE(line.top, screen->stage.at(0.f, 162.f).y) << "below the tenth row";
    }
    game->online = previous;
    server.shutdown();
}

// A full board from the service, with the widest texts it can deliver, at every window shape:
// nothing leaves the stage or runs into the prompts, the title and the arrows keep clear of each
// other and of the board, no text leaves its column or its line, the separator lies between the
// headers and the first row, and the icons stand clear of the row's text.
TEST_F(LeaderboardDrawing, TheBoardFitsEveryWindowAndNothingCrossesARow)
{
    LocalOnlineService& service = goOnline();
    const int32_t wide[GameStats::DETAIL_COUNT] = {std::numeric_limits<int32_t>::min(), 0, 0, 2000000000, 0,
                                                   std::numeric_limits<int32_t>::min()};
    const int32_t plain[GameStats::DETAIL_COUNT] = {30, 1, 0, 754, 100, 600};
    for (int i = 0; i < 11; ++i) {
        const auto user = static_cast<UserId>(1000 + i);
        const std::string name = i == 0 ? std::string(30, 'W') : "Player " + std::to_string(i);
        ASSERT_TRUE(service.insertScore(user, name, i == 0 ? std::numeric_limits<int32_t>::max() : 50000 - i,
                                        i == 0 ? wide : plain, GameStats::DETAIL_COUNT));
        if (i == 8) {
            ASSERT_TRUE(service.addFriend(user, name));  // tenth on the board, after the player
        }
    }
    ASSERT_TRUE(service.insertScore(service.localUserId(), "tester", 49995, plain, GameStats::DETAIL_COUNT));
    downloadViews();
    ASSERT_EQ(game->stats->rowCounts[GameStats::VIEW_GLOBAL], 10);
    const LeaderboardRow* rows = game->stats->rows(GameStats::VIEW_GLOBAL);
    ASSERT_TRUE(rows[9].isFriend);
    screen->view = GameStats::VIEW_GLOBAL;

    for (const sf::Vector2u size : WINDOWS) {
        SCOPED_TRACE(named(size));
        windowOf(size);
        frame(0.f);
        NullRenderTarget target(size);
        screen->draw(target);

        const Stage& stage = screen->stage;
        EXPECT_EQ(stage.scale, stageFor(size).scale);
        const sf::FloatRect board = screen->boardArea(10), title = screen->title.getGlobalBounds(),
                            left = screen->arrowLeft.sprite.getGlobalBounds(),
                            right = screen->arrowRight.sprite.getGlobalBounds(),
                            separator = screen->separator.getGlobalBounds();
        ASSERT_GT(title.width, 0.f);
        ASSERT_GT(left.width, 0.f);
        ASSERT_GT(separator.width, 0.f);
        for (const sf::FloatRect& part : {board, title, left, right})
            EXPECT_TRUE(inside(part, stage.rect(0.f, 0.f, 320.f, PROMPTS_TOP)));
        EXPECT_FALSE(overlap(title, left) || overlap(title, right) || overlap(left, right));
        for (const sf::FloatRect& part : {title, left, right})
            EXPECT_FALSE(overlap(part, board));

        EXPECT_TRUE(inside(separator, board));
        EXPECT_FALSE(overlap(separator, screen->headerArea()));
        auto checkLine = [&](const std::array<LeaderboardScreen::Cell, LeaderboardScreen::COLUMN_COUNT>& cells,
                             const sf::FloatRect& line) {
            EXPECT_TRUE(inside(line, board));
            EXPECT_FALSE(overlap(line, separator));
            std::vector<sf::FloatRect> texts;
            for (const LeaderboardScreen::Cell& cell : cells) {
                const sf::FloatRect shown = screen->placed(cell, line.top).getGlobalBounds();
                EXPECT_GE(shown.left, cell.left) << cell.text.toAnsiString();
                EXPECT_LE(shown.left + shown.width, cell.right) << cell.text.toAnsiString();
                EXPECT_TRUE(inside(shown, line)) << cell.text.toAnsiString();
                texts.push_back(shown);
            }
            return texts;
        };
        checkLine(screen->headerCells(), screen->headerArea());
        std::vector<sf::FloatRect> lastRow;
        for (int i = 0; i < 10; ++i)
            lastRow = checkLine(screen->rowCells(rows[i]), screen->rowArea(i));

        // The icons as the last row (a friend's) left them.
        const sf::FloatRect heart = screen->friendIcon.getGlobalBounds(), stats = screen->statsIcon.getGlobalBounds();
        EXPECT_FALSE(overlap(heart, stats));
        for (const sf::FloatRect& icon : {heart, stats}) {
            EXPECT_TRUE(inside(icon, screen->rowArea(9)));
            for (const sf::FloatRect& shown : lastRow)
                EXPECT_FALSE(overlap(icon, shown));
        }
    }
}

TEST_F(LeaderboardDrawing, ThePlayersOwnRowIsWhiteOnABar)
{
    goOnline();
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(960, 540));
    const Stage& stage = screen->stage;
    ASSERT_FLOAT_EQ(stage.scale, 3.f);

    LeaderboardRow* rows = game->stats->friendRows;
    rows[0] = LeaderboardRow{1, "Someone", "9000  ", 30, 120, false, true, 300.f};
    rows[1] = LeaderboardRow{2, "Me", "42    ", 12, 40, true, false, 125.9f};
    game->stats->rowCounts[0] = 2;
    auto leftMargin = [&](int row) {  // left of the icons, where only the panel or the bar shows
        target.clear();
        screen->draw(target);
        target.display();
        const sf::FloatRect line = screen->rowArea(row);
        return target.getTexture().copyToImage().getPixel(static_cast<unsigned>(line.left + stage.scale),
                                                          static_cast<unsigned>(line.top + line.height / 2));
    };
    const sf::Color other = leftMargin(0), mine = leftMargin(1);
    EXPECT_NE(other, mine);
    // The last thing drawn is the player's own row: white, the "you" icon where the heart goes.
    EXPECT_EQ(screen->text.getString(), std::string("2:05"));
    EXPECT_EQ(screen->text.getFillColor(), sf::Color::White);
    EXPECT_EQ(screen->statsIcon.getTexture(), screen->youStatsIconTexture.texture());
    EXPECT_EQ(screen->statsIcon.getPosition().x, screen->friendIcon.getPosition().x);

    rows[1].isMe = false;
    EXPECT_EQ(leftMargin(1), other) << "no bar behind another player's row";

    // A count beyond the ten rows held is never read past the end.
    game->stats->rowCounts[0] = 1000;
    screen->draw(target);
}

// Rows as a hand-edited or hostile board delivers them: nothing may run into the next column or
// past the board's right end, however long the name or large the numbers.
TEST_F(LeaderboardDrawing, HostileRowsStayInsideTheirColumns)
{
    goOnline();
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(960, 540));
    const float s = screen->stage.scale;
    constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min(), I32_MAX = std::numeric_limits<int32_t>::max();
    LeaderboardRow* rows = game->stats->globalRows;
    rows[0] = LeaderboardRow{1, "Someone", "9000  ", 30, 120, false, false, 300.f};
    rows[1] = LeaderboardRow{2, std::string(3000, 'M'), "-2147483648", I32_MIN, I32_MIN, false, true, 1e9f};
    rows[2] = LeaderboardRow{3, "two\nlines", "2147483647", I32_MAX, I32_MAX, false, false, 6e5f};
    rows[3] = LeaderboardRow{I32_MAX, "Abcdefghijklmnopq", "CHEATER", 99999, 1234567, false, false, 6000.f};
    constexpr int ROWS = 4;
    screen->view = GameStats::VIEW_GLOBAL;
    game->stats->rowCounts[GameStats::VIEW_GLOBAL] = ROWS;
    target.clear();
    screen->draw(target);
    target.display();
    const sf::Image drawn = target.getTexture().copyToImage();

    // Between one column's end and the next one's start, and right of the last, the rows' lines
    // show the bare panel.
    const sf::FloatRect first = screen->rowArea(0);
    const sf::Color panel = drawn.getPixel(static_cast<unsigned>(first.left + s), static_cast<unsigned>(first.top));
    const auto cells = screen->rowCells(rows[0]);
    int rowPixels = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        const float from = cells[c].right, to = c + 1 < cells.size() ? cells[c + 1].left : first.left + first.width;
        for (auto x = static_cast<unsigned>(from); x < static_cast<unsigned>(to); ++x) {
            for (int row = 0; row < ROWS; ++row) {
                const sf::FloatRect line = screen->rowArea(row);
                for (auto y = static_cast<unsigned>(line.top); y < static_cast<unsigned>(line.top + line.height); ++y)
                    rowPixels += drawn.getPixel(x, y) != panel;
            }
        }
    }
    EXPECT_EQ(rowPixels, 0);

    // An ordinary row is shown whole, the score without its padding; a cut one ends in an
    // ellipsis and a line break shows as "?".
    EXPECT_EQ(cells[0].text, sf::String("1"));
    EXPECT_EQ(cells[1].text, sf::String("Someone"));
    EXPECT_EQ(cells[2].text, sf::String("9000"));
    EXPECT_EQ(cells[5].text, sf::String("5:00"));
    const sf::String longName = screen->rowCells(rows[1])[1].text;
    EXPECT_EQ(longName[longName.getSize() - 1], sf::Uint32(0x2026));
    EXPECT_EQ(screen->rowCells(rows[2])[1].text, sf::String("two?lines"));
    EXPECT_EQ(screen->rowCells(rows[3])[2].text, sf::String("CHEATER"));
}

TEST_F(LeaderboardDrawing, TheHeadersNameEveryColumn)
{
    Strings shown;
    for (const LeaderboardScreen::Cell& cell : screen->headerCells())
        shown.push_back(cell.text.toAnsiString());
    EXPECT_EQ(shown, (Strings{"Rank", "Name", "Score", "Kills", "Combo", "Time"}));
}
