// The nursery: paging with wrap, locked entries, the counters and the paragraphs' fit.
#include "SessionFixture.h"

#include "menus/Nursery.h"

#include <memory>
#include <string>
#include <vector>

namespace {
class NurseryTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        nursery = std::make_unique<Nursery>(game, nullptr);
        nursery->uiSound = [this](const std::string& name) { sounds.push_back(name); };
    }

    void frame(float h, float j = 0.f)
    {
        game->input.horizontal.read(h);
        game->input.confirm.read(j);
        nursery->update(0.f);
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

    std::unique_ptr<Nursery> nursery;
    std::vector<std::string> sounds;
};

// Text measured in the game's font (its glyphs are textures).
class NurseryDrawing : public NurseryTest {
protected:
    bool drawsTheSession() const override { return true; }
};

using Strings = std::vector<std::string>;
}

TEST_F(NurseryTest, PagesWrapBothWaysAndAHeldPushTurnsOnePage)
{
    game->settings.unlocks = 0xFF;
    nursery->build();
    left();
    EXPECT_EQ(nursery->selection, 7);
    EXPECT_EQ(nursery->flavour.getString(), std::string(Nursery::FLAVOUR[7]));
    EXPECT_EQ(nursery->portrait.getTexture(), nursery->portraitTextures[7].texture());
    right();
    EXPECT_EQ(nursery->selection, 0);

    frame(-1.f);
    frame(-1.f);
    frame(-1.f);
    EXPECT_EQ(nursery->selection, 1);
    // Straight from right to left is a new push.
    frame(1.f);
    EXPECT_EQ(nursery->selection, 0);
    EXPECT_EQ(sounds, Strings(4, "UI/Move"));
}

TEST_F(NurseryTest, LockedEntryHidesItselfButShowsRealCounters)
{
    game->settings.unlocks = 0b0000'0001;
    game->settings.kills[1] = 12;
    game->settings.deaths[1] = 4;
    nursery->build();
    right();
    EXPECT_EQ(nursery->selection, 1);
    EXPECT_EQ(nursery->flavour.getString(), std::string("???"));
    EXPECT_EQ(nursery->portrait.getTexture(), nursery->portraitTextures[Nursery::LOCKED_ENTRY].texture());
    EXPECT_EQ(nursery->name.getTexture(), nursery->nameTextures[Nursery::LOCKED_ENTRY].texture());
    EXPECT_EQ(nursery->killCount.getString(), std::string("12"));
    EXPECT_EQ(nursery->deathCount.getString(), std::string("4"));

    left();
    EXPECT_EQ(nursery->flavour.getString(), std::string(Nursery::FLAVOUR[0]));
    EXPECT_EQ(nursery->name.getTexture(), nursery->nameTextures[0].texture());
}

TEST_F(NurseryTest, CountersAppearAfterTheFirstPageTurnAndStay)
{
    EXPECT_FALSE(nursery->countsShown);
    frame(0.f);
    EXPECT_FALSE(nursery->countsShown);
    right();
    EXPECT_TRUE(nursery->countsShown);

    // Opening the nursery again rebuilds it at the first entry but keeps the counters on.
    nursery->build();
    EXPECT_EQ(nursery->selection, 0);
    EXPECT_TRUE(nursery->countsShown);
}

TEST_F(NurseryTest, ConfirmGoesBackToTheTitleWhenTheCameraArrives)
{
    frame(-1.f, 1.f);  // confirm wins over a page push in the same frame
    EXPECT_EQ(nursery->selection, 0);
    EXPECT_EQ(sounds, Strings{"UI/Select"});
    EXPECT_EQ(game->camera.moveTarget, sf::Vector2f(160.f, 0.f));
    EXPECT_FALSE(nursery->done);
    ASSERT_TRUE(game->camera.onArrive);
    game->camera.onArrive();
    EXPECT_TRUE(nursery->done) << "the flow shows the title";
}

// Each paragraph must stay on the page: right of the divider up to the frame's edge, and
// above the arrows and the Back button.
TEST_F(NurseryDrawing, EveryParagraphFitsThePage)
{
    constexpr float PAGE_LEFT = 97.f, PAGE_RIGHT = 312.f, PAGE_TOP = 38.f, PAGE_BOTTOM = 150.f;
    for (int entry = 0; entry <= Nursery::ENTRY_COUNT; ++entry) {
        sf::Text text(Nursery::FLAVOUR[entry], game->uiFont, 14);
        const sf::FloatRect bounds = text.getLocalBounds();
        EXPECT_LE(PAGE_LEFT + bounds.left + bounds.width, PAGE_RIGHT) << "entry " << entry;
        EXPECT_LE(PAGE_TOP + bounds.top + bounds.height, PAGE_BOTTOM) << "entry " << entry;
    }
}
