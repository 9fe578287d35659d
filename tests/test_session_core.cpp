// The session's object list, spawn drain and update pass, and the effects it builds.
#include "SessionFixture.h"

#include "world/Effects.h"

namespace {
// A world object that counts its updates and can ask for things.
class Probe : public Thing {
public:
    // The kind is set in the body because the Thing base constructor takes only the game.
    Probe(GameStuff* game, Kind k, int id = 0) : Thing(game), id(id) { kind = k; }
    void update(float dt) override
    {
        ++updates;
        if (removeOnUpdate)
            removed = true;
        // The request is made once and then cleared, so the test counts exactly one spawned
        // object.
        if (requestOnUpdate) {
            game->spawn(SpawnRequest{kind::Glass, 0.f, 100.f, kind::NoPayload, nullptr});
            requestOnUpdate = false;
        }
        Thing::update(dt);
    }
    void updateDying(float) override { ++dyingUpdates; }
    int id = 0;
    int updates = 0;
    int dyingUpdates = 0;
    bool removeOnUpdate = false;
    bool requestOnUpdate = false;
};

// Probe ids in list order. Objects that are not probes are skipped.
std::vector<int> ids(const GameStuff& game)
{
    std::vector<int> out;
    for (const auto& o : game.objects)
        if (auto* p = dynamic_cast<Probe*>(o.get()))
            out.push_back(p->id);
    return out;
}
}

// Worked through: Acorn 1, Seed 2, Acorn 3 and Player 4 end up as 2, 3, 1, 4. The seed comes
// first, the newer acorn goes before the older one, and the player goes last. The player's add
// returns its index, 3.
TEST_F(SessionTest, AddObjectKeepsKindOrderAndPutsNewerFirst)
{
    game->addObject(std::make_unique<Probe>(game, kind::Acorn, 1));
    game->addObject(std::make_unique<Probe>(game, kind::Seed, 2));
    game->addObject(std::make_unique<Probe>(game, kind::Acorn, 3));
    EXPECT_EQ(game->addObject(std::make_unique<Probe>(game, kind::Player, 4)), 3u);
    EXPECT_EQ(ids(*game), (std::vector<int>{2, 3, 1, 4}));
    // The kinds form a bit mask, and the first match in list order is the newer acorn at index 1.
    EXPECT_EQ(game->findFirstOfKinds(kind::Acorn | kind::Player), game->objects[1].get());
    EXPECT_EQ(game->findFirstOfKinds(kind::Bulb), nullptr);
    EXPECT_EQ(game->objects[1]->countFromFirstOfKind(), 3u);
}

TEST_F(SessionTest, UpdatePassCompactsInPlaceAndFeedsTheDying)
{
    for (int i = 0; i < 6; ++i)
        game->addObject(std::make_unique<Probe>(game, kind::Acorn, i));
    auto& list = game->objects;
    // The probes at indices 1 and 4 remove themselves during their own update. The pass must drop
    // them in that same pass, so four of the six objects are left.
    static_cast<Probe*>(list[1].get())->removeOnUpdate = true;
    static_cast<Probe*>(list[4].get())->removeOnUpdate = true;
    auto* dying = static_cast<Probe*>(list[2].get());
    dying->dying = true;
    // The front object is not removed, so compacting must keep it first.
    const int before = ids(*game)[0];
    game->update(0.016f);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(ids(*game)[0], before);
    // A dying object gets updateDying instead of update. Every other object, including the removed
    // ones, is updated once.
    EXPECT_EQ(dying->updates, 0);
    EXPECT_EQ(dying->dyingUpdates, 1);
    for (const auto& o : list) {
        if (o.get() != dying) {
            EXPECT_EQ(static_cast<Probe*>(o.get())->updates, 1);
        }
    }
}

TEST_F(SessionTest, RequestsFromObjectsBecomeObjectsOneFrameLater)
{
    auto& probe = add(std::make_unique<Probe>(game, kind::Acorn));
    probe.requestOnUpdate = true;
    // A request made during the object pass is not built in the same update. It waits in the queue
    // and becomes an object in the next update.
    game->update(0.016f);
    EXPECT_EQ(game->findFirstOfKinds(kind::Glass), nullptr);
    EXPECT_EQ(game->spawnQueue.size(), 1u);
    game->update(0.016f);
    EXPECT_NE(game->findFirstOfKinds(kind::Glass), nullptr);
    EXPECT_TRUE(game->spawnQueue.empty());
}

TEST_F(SessionTest, DispatchBuildsEffectsAndAnUnknownKindBecomesASmash)
{
    struct Case {
        Kind request;
        Kind built;
    };
    // Several request kinds build a shared effect kind, such as KillPoof or Dust. A kind value the
    // dispatch does not recognise still builds something, namely a Smash.
    const Case cases[] = {
        {kind::KillPoof, kind::KillPoof},         {kind::PipTrail, kind::KillPoof},
        {kind::PolyleTrail, kind::KillPoof},      {kind::ImpactClink, kind::KillPoof},
        {kind::ImpactDustBig, kind::ImpactDustBig}, {kind::HurtBurst, kind::HurtBurst},
        {kind::JumpDust, kind::Dust},             {kind::TurnDustAlt, kind::Dust},
        {kind::WalkDust, kind::WalkDust},         {kind::Glass, kind::Glass},
        {kind::PlumeDeath, kind::PlumeDeath},     {kind::Fume, kind::Fume},
        {kind::Smash, kind::Smash},               {0x80000000000ULL, kind::Smash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const auto built = game->buildFromRequest(SpawnRequest{c.request, 30.f, 100.f, kind::NoPayload, nullptr});
        ASSERT_TRUE(built);
        EXPECT_EQ(built->kind, c.built);
    }
}

TEST_F(SessionTest, SmashLivesHalfASecond)
{
    auto smash = game->buildFromRequest(SpawnRequest{0x80000000000ULL, 10.f, 0.f, kind::NoPayload, nullptr});
    // The smash is still there at 0.45 s and gone by 0.51 s, which puts its life in between.
    smash->update(0.45f);
    EXPECT_FALSE(smash->removed);
    smash->update(0.06f);
    EXPECT_TRUE(smash->removed);
}

// The letters do not follow the count in order (55 gives 'k' but 60 gives 'g'), so each value is
// pinned on its own.
TEST(ComboBanner, LetterTable)
{
    EXPECT_EQ(FXCombo::letterFor(5), 'a');
    EXPECT_EQ(FXCombo::letterFor(10), 'b');
    EXPECT_EQ(FXCombo::letterFor(55), 'k');
    EXPECT_EQ(FXCombo::letterFor(60), 'g');
    EXPECT_EQ(FXCombo::letterFor(65), 'h');
    EXPECT_EQ(FXCombo::letterFor(75), 'e');
    EXPECT_EQ(FXCombo::letterFor(80), 'f');
}

TEST_F(SessionTest, FumeStopsHurtingAtEightyPercentButStaysVisible)
{
    FxFume fume(game, game->findAnimation("projectile/fume_a"), {90.f, 120.f});
    EXPECT_GT(fume.hitSize, 0.f);
    EXPECT_TRUE(fume.stompProof);
    // At 79% of its life the fume still hurts. By 81% its hit size is 0, but it stays in the world
    // until its life runs out, at 101%.
    fume.update(fume.life * 0.79f);
    EXPECT_GT(fume.hitSize, 0.f);
    fume.update(fume.life * 0.02f);
    EXPECT_EQ(fume.hitSize, 0.f);
    EXPECT_FALSE(fume.removed);
    fume.update(fume.life * 0.2f);
    EXPECT_TRUE(fume.removed);
}

TEST_F(SessionTest, CloudsDriftByVariantAndTenTimesFasterWhenHard)
{
    // A default-constructed picture is enough, because only rotation is measured.
    const Picture texture;  // the drift needs no texture
    Cloud small(game, 0.f, 200.f, texture, kind::CloudSmall);
    const float before = small.rotation();
    small.update(1.f);
    // A small cloud turns 2.5 per second in normal mode. hardMode is set before the big cloud is
    // built, so this test cannot tell whether the speed is read at construction or on each update.
    EXPECT_NEAR(small.rotation() - before, 2.5f, 1e-3);
    game->hardMode = true;
    Cloud big(game, 0.f, 200.f, texture, kind::CloudBig);
    const float start = big.rotation();
    big.update(1.f);
    EXPECT_NEAR(big.rotation() - start, 15.f, 1e-3);
}

TEST_F(SessionTest, UnknownAnimationShowsTheFallback)
{
    EXPECT_EQ(game->findAnimation("fx/no_such_effect"), game->assets.error());
    Thing thing(game);
    thing.setAnimationNamed("fx/no_such_effect");
    thing.stepAnimation(0.f);
    EXPECT_EQ(thing.anim, game->assets.error());
    EXPECT_NE(thing.sprite.getTextureRect().width, 0) << "it shows the fallback's frame";
}

TEST_F(SessionTest, SkyHasCloudsAndOneMoonAndThousandsOfObjectsStillUpdate)
{
    game->buildSky();
    int moons = 0, clouds = 0;
    for (const auto& o : game->objects) {
        moons += o->kind == kind::Moon;
        clouds += o->kind == kind::CloudBig || o->kind == kind::CloudSmall;
    }
    EXPECT_EQ(moons, 1);
    EXPECT_GT(clouds, 10);
    // The angles cycle through 0 to 359, so the 5000 pieces of glass are spread around the world.
    // All of them are drained from the queue in one update.
    for (int i = 0; i < 5000; ++i)
        game->spawnQueue.push_back(SpawnRequest{kind::Glass, float(i % 360), 100.f, kind::NoPayload, nullptr});
    game->update(0.016f);
    EXPECT_GT(game->objects.size(), 5000u);
    // After 3 s all the glass is gone, and fewer than 100 objects remain, clouds and the moon
    // among them.
    game->update(3.f);
    EXPECT_LT(game->objects.size(), 100u);
}

// The music volume decides the save's music flag; leaving it at 0 is music off.
TEST_F(SessionTest, MusicVolumeKeepsTheSavesMusicFlag)
{
    game->settings.musicOn = true;
    game->options.musicVolume = 80;
    // A music volume of 0 turns the save's music flag off. The flag and the volumes live in two
    // stores, and both are marked changed.
    game->setVolumes(0, 40);
    EXPECT_FALSE(game->settings.musicOn);
    EXPECT_TRUE(game->settings.changed);
    EXPECT_TRUE(game->options.changed);
    EXPECT_EQ(game->options.effectsVolume, 40);
    // Worked through: 150 is clamped to 100, which also turns music back on, and -3 is clamped to
    // 0.
    game->setVolumes(150, -3);  // clamped
    EXPECT_TRUE(game->settings.musicOn);
    EXPECT_EQ(game->options.musicVolume, 100);
    EXPECT_EQ(game->options.effectsVolume, 0);
}
