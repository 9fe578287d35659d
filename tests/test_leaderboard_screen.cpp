// The leaderboard screen: flipping views, leaving, the run-time column, the rows and the
// screen without the online service.
#include "SessionFixture.h"

#include "menus/LeaderboardScreen.h"
#include "platform/GameStats.h"

#include <cmath>
#include <limits>
#include <memory>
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
        SessionTest::TearDown();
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
};

// The screen drawn: its text and icons where they belong.
class LeaderboardDrawing : public LeaderboardTest {
protected:
    bool drawsTheSession() const override { return true; }
};

using Strings = std::vector<std::string>;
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

TEST_F(LeaderboardDrawing, WithoutThePlatformTheMessageIsReadableAndInputStillWorks)
{
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(960, 540));
    game->stats->rowCounts[0] = 1;  // rows left from earlier are not shown without the platform
    screen->setTarget(&target);
    screen->draw();
    EXPECT_EQ(screen->text.getString(), std::string(LeaderboardScreen::NOT_CONNECTED));
    const sf::FloatRect shown = screen->text.getGlobalBounds();
    EXPECT_GE(shown.left, 0.f);
    EXPECT_GE(shown.top, 0.f);
    EXPECT_LE(shown.left + shown.width, 960.f);
    EXPECT_LE(shown.top + shown.height, 540.f);

    right();
    EXPECT_EQ(screen->view, 2);
    frame(0.f, 1.f);
    EXPECT_TRUE(screen->leaving);
}

TEST_F(LeaderboardDrawing, RowsUseTheirOwnColourAndIcon)
{
    SessionOnline online(*game, folder);
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(960, 540));
    const float s = screen->scale;
    ASSERT_FLOAT_EQ(s, 3.f);

    LeaderboardRow* rows = game->stats->friendRows;
    rows[0] = LeaderboardRow{1, "Someone", "9000  ", 30, 120, false, true, 300.f};
    rows[1] = LeaderboardRow{2, "Me", "42    ", 12, 40, true, false, 125.9f};
    game->stats->rowCounts[0] = 2;
    screen->draw(target);
    // The last thing drawn is the player's own row: white, the "you" icon one step further left.
    EXPECT_EQ(screen->text.getString(), std::string("2:05"));
    EXPECT_EQ(screen->text.getFillColor(), sf::Color::White);
    EXPECT_EQ(screen->text.getPosition(), sf::Vector2f(277.f * s, (12.f + 25.f) * s));
    EXPECT_EQ(screen->statsIcon.getTexture(), screen->youStatsIconTexture.texture());
    EXPECT_EQ(screen->statsIcon.getPosition(), sf::Vector2f(13.f * s, (12.f + 29.f) * s));
    EXPECT_EQ(screen->friendIcon.getPosition(), sf::Vector2f(13.f * s, 29.f * s));

    // A count beyond the ten rows held is never read past the end.
    game->stats->rowCounts[0] = 1000;
    screen->draw(target);
}

// Rows as a hand-edited or hostile board delivers them: nothing may run into the next column or
// past the board's right end, however long the name or large the numbers.
TEST_F(LeaderboardDrawing, HostileRowsStayInsideTheirColumns)
{
    SessionOnline online(*game, folder);
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(960, 540));
    const float s = screen->scale;
    constexpr int32_t I32_MIN = std::numeric_limits<int32_t>::min(), I32_MAX = std::numeric_limits<int32_t>::max();
    LeaderboardRow* rows = game->stats->globalRows;
    rows[0] = LeaderboardRow{1, "Someone", "9000  ", 30, 120, false, false, 300.f};
    rows[1] = LeaderboardRow{2, std::string(3000, 'M'), "-2147483648", I32_MIN, I32_MIN, false, true, 1e9f};
    rows[2] = LeaderboardRow{3, "two\nlines", "2147483647", I32_MAX, I32_MAX, true, false, 6e5f};
    rows[3] = LeaderboardRow{I32_MAX, "Abcdefghijklmnopq", "CHEATER", 99999, 1234567, false, false, 6000.f};
    constexpr int ROWS = 4;
    screen->view = GameStats::VIEW_GLOBAL;
    auto drawWith = [&](int count) {
        game->stats->rowCounts[GameStats::VIEW_GLOBAL] = count;
        target.clear();
        screen->draw(target);
        target.display();
        return target.getTexture().copyToImage();
    };
    const sf::Image frame = drawWith(0), drawn = drawWith(ROWS);

    // What differs from the bare frame is row text; none of it in the two units before a column
    // starts (score, kills, combo, time) or right of the separator line's end.
    const float clear[][2] = {{146.f, 148.f}, {206.f, 208.f}, {248.f, 250.f}, {275.f, 277.f}, {307.f, 320.f}};
    const auto top = static_cast<unsigned>(25.f * s), bottom = static_cast<unsigned>((25.f + 12.f * ROWS) * s);
    int rowPixels = 0;
    for (const auto& band : clear) {
        for (auto x = static_cast<unsigned>(band[0] * s); x < static_cast<unsigned>(band[1] * s); ++x) {
            for (unsigned y = top; y < bottom; ++y)
                rowPixels += frame.getPixel(x, y) != drawn.getPixel(x, y);
        }
    }
    EXPECT_EQ(rowPixels, 0);

    // An ordinary row is shown whole; a cut one ends in an ellipsis and a line break shows as "?".
    EXPECT_EQ(screen->rowCells(rows[0])[0].text, sf::String("1. Someone"));
    EXPECT_EQ(screen->rowCells(rows[0])[4].text, sf::String("5:00"));
    const sf::String longName = screen->rowCells(rows[1])[0].text;
    EXPECT_EQ(longName[longName.getSize() - 1], sf::Uint32(0x2026));
    EXPECT_EQ(screen->rowCells(rows[2])[0].text, sf::String("3. two?lines"));
}
