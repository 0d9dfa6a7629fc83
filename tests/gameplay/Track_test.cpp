// Dirt, gates, modifiers, the cut trigger and the finish line, driven by trigger entries (and
// once through the physics step).
#include <vector>

#include "gameplay/Bubbles.h"
#include "gameplay/Dirt_Part.h"
#include "gameplay/Finish.h"
#include "gameplay/Gate.h"
#include "gameplay/Gate_Trigger.h"
#include "gameplay/Player.h"
#include "gameplay/Player_Modifier.h"
#include "gameplay_fixture.h"
#include "levels/LevelController.h"
#include "platform/physics/BoxVolume.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/SphereVolume.h"
#include "platform/render/MeshDrawer.h"
#include "screens/ZorazProgressBar.h"

namespace {

using engine::Vec3;

// Calls onTriggerEnter on dirt, gates, the cut trigger and the finish, then steps the world in
// frames of 1/60 s and checks what changed; one gate test instead lets a moving body reach the
// trigger through the physics step. Each test gets a fresh level with a player, a cloud and two
// colliders that differ in the "Player" tag. Expected moments are counted in frames, so the number
// of steps before a check matters as much as the check. The later tests add a level controller, a
// finish and a progress bar, and follow the money from the crossing to the game model.
struct Track : gameplaytest::World {
    Player* player = nullptr;
    Bubbles* cloud = nullptr;
    engine::SphereVolume* bodyCollider = nullptr;  // tagged "Player"
    engine::SphereVolume* stranger = nullptr;      // any other collider

    void SetUp() override {
        World::SetUp();
        auto& root = make("Level");
        auto& po = make("Player", &root);
        player = &po.addComponent<Player>();
        player->Speed = 1;
        // The file name carries the running test's name, so tests do not share a template file.
        // The object inside is named "Drop", which drops() searches for, and has gravity off.
        player->FoamIns.path = writeTemplate(
            "drop_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".template.json",
            R"({"root": {"name": "Drop", "components": [{"type": "PhysicsBody", "fields": {"useGravity": false}}]}})");
        auto& body = make("Body", &po);
        body.setTag("Player");
        bodyCollider = &body.addComponent<engine::SphereVolume>();
        stranger = &make("Stranger").addComponent<engine::SphereVolume>();
        cloud = &make("Cloud").addComponent<Bubbles>();
    }
    // Counts physics bodies by object name, so a body a test adds for another purpose, such as the
    // player's own, is not taken for foam.
    int drops() const {
        int n = 0;
        for (auto* r : world->findAll<engine::PhysicsBody>()) n += r->object().name() == "Drop";
        return n;
    }
};

// ---- Dirt ------------------------------------------------------------------------------------

TEST_F(Track, DirtIsCleanedOnlyByThePlayerWhileTheCloudCanClean) {
    // The first two cases differ in the cloud alone and the first and third in the collider alone,
    // so each condition is shown to matter by itself.
    struct Case { const char* name; bool byPlayer; bool alive; bool cleaned; };
    const Case cases[] = {
        {"player, cloud alive", true, true, true},
        {"player, cloud deflated", true, false, false},
        {"another collider", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& d = make(std::string("Dirt ") + c.name);
        d.transform().setLocalScale({2, 2, 2});
        auto& dirt = d.addComponent<Dirt_Part>();
        frame();
        cloud->IsFoamsAlive = c.alive;
        dirt.onTriggerEnter(c.byPlayer ? static_cast<engine::Collider&>(*bodyCollider) : *stranger);
        EXPECT_EQ(dirt.IsCleaning(), c.cleaned);
        // 31 frames are 0.517 s, just past the half second that cleaning takes, so cleaned dirt
        // must be switched off by now.
        frames(31);
        EXPECT_EQ(d.ownActive(), !c.cleaned);
        // Put back so that the next case's first frame does not run with a deflated cloud.
        cloud->IsFoamsAlive = true;
    }
}

TEST_F(Track, DirtLeftByADeflatedCloudIsCleanedOnTheNextTouchAndATouchWhileShrinkingDoesNotRestart) {
    auto& d = make("Dirt");
    auto& dirt = d.addComponent<Dirt_Part>();
    frame();
    cloud->IsFoamsAlive = false;
    dirt.onTriggerEnter(*bodyCollider);
    EXPECT_FALSE(dirt.IsCleaning());
    cloud->IsFoamsAlive = true;
    dirt.onTriggerEnter(*bodyCollider);
    EXPECT_TRUE(dirt.IsCleaning());
    // Ten frames are a sixth of a second, about a third of the way through the shrinking.
    frames(10);
    const float shrunk = d.transform().localScale().x;
    EXPECT_LT(shrunk, 1.0f);
    dirt.onTriggerEnter(*bodyCollider);
    frame();
    EXPECT_LT(d.transform().localScale().x, shrunk) << "the second touch must not start over from full size";
    // This makes 36 frames since cleaning began. Had the touch at frame 10 restarted it, the dirt
    // would last until about frame 40 and still be active here.
    frames(25);
    EXPECT_FALSE(d.ownActive()) << "gone half a second after the first touch";
}

// ---- Gates -----------------------------------------------------------------------------------

struct GateSetup {
    Gate* gate;
    // Filled in the same order as the gate's own lists, so index i here is entry i there. The
    // world holds the objects; these are plain pointers to them.
    std::vector<engine::SceneObject*> points;
    std::vector<Player_Modifier*> mods;
};

// Builds a gate wired to the test's player, with its points and modifiers as children of the gate.
// The modifiers therefore start with the gate as parent, and a later change of parent to the
// player shows that they were handed over.
GateSetup makeGate(Track& t, int points, int modifiers, engine::ValueCurve curve) {
    GateSetup g;
    auto& go = t.make("Gate");
    g.gate = &go.addComponent<Gate>();
    g.gate->Player = t.player;
    g.gate->Curve = std::move(curve);
    for (int i = 0; i < points; ++i) {
        g.points.push_back(&t.make("Point " + std::to_string(i), &go));
        g.gate->SpownFoam_Points.emplace_back(g.points.back());
    }
    for (int i = 0; i < modifiers; ++i) {
        auto& m = t.make("Modifier " + std::to_string(i), &go);
        g.mods.push_back(&m.addComponent<Player_Modifier>());
        g.gate->ModifiersToPlayer.emplace_back(g.mods.back());
    }
    return g;
}

TEST_F(Track, AGateFiresForAnyColliderOnceAndItsCurveSetsTheSpeed) {
    // The curve runs from 1 at time 0 to 1.2 at time 1 and is a factor on the speed at entry, not
    // a speed in itself.
    GateSetup g = makeGate(*this, 0, 0, engine::ValueCurve::Linear(0, 1, 1, 1.2f));
    frame();
    g.gate->onTriggerEnter(*stranger);
    EXPECT_TRUE(g.gate->IsEntered());
    g.gate->onTriggerEnter(*bodyCollider);  // a second entry starts nothing more
    // 125 frames are a little over two seconds, enough for the speed change to reach the end of
    // the curve.
    frames(125);
    EXPECT_NEAR(player->Speed, 1.2f, 1e-5f);
    // A second gate starts from the speed the first one left.
    GateSetup g2 = makeGate(*this, 0, 0, engine::ValueCurve::Linear(0, 1, 1, 0.5f));
    g2.gate->onTriggerEnter(*bodyCollider);
    frames(125);
    // 1.2 from the first gate times 0.5 gives 0.6. A factor on the original speed of 1 would give
    // 0.5 instead.
    EXPECT_NEAR(player->Speed, 0.6f, 1e-5f);
}

TEST_F(Track, ThreeSpawnPointsGiveFoamEveryTwoFramesThenTheModifiersAttachAndSlide) {
    // A constant factor of 1 keeps the player's Speed at 1, on which the slide distances below
    // depend.
    GateSetup g = makeGate(*this, 3, 2, engine::ValueCurve::Constant(0, 1, 1));
    g.points[2]->transform().setPosition({0.5f, 1, 2});
    g.mods[1]->X_Direction = -1;
    frame();
    g.gate->onTriggerEnter(*bodyCollider);
    // The first count is taken before any frame runs: one drop already appears during the trigger
    // call.
    std::vector<int> seen = {drops()};
    for (int i = 0; i < 6; ++i) {
        // Checked before each step, so the modifiers must still be unattached after five frames
        // and attached after the sixth.
        EXPECT_NE(g.mods[0]->transform().parent(), &player->transform()) << "frame " << i;
        frame();
        seen.push_back(drops());
    }
    // The index is the number of frames since entry: drops appear at 0, 2 and 4, and the two
    // frames after the last one pass before the modifiers attach.
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 2, 2, 3, 3, 3}));
    for (auto* m : g.mods) EXPECT_EQ(m->transform().parent(), &player->transform());
    // Sliding: Speed × X_Direction sideways and half of Speed backwards, per frame.
    Vec3 p0 = g.mods[0]->transform().localPosition(), p1 = g.mods[1]->transform().localPosition();
    frames(10);
    // With Speed 1, ten frames move the first modifier 0.05 sideways and 0.025 backwards. The
    // second one moves 0.05 the other way because its X_Direction is -1.
    EXPECT_NEAR(g.mods[0]->transform().localPosition().x - p0.x, 10 * 0.005f, 1e-5f);
    EXPECT_NEAR(g.mods[1]->transform().localPosition().x - p1.x, -10 * 0.005f, 1e-5f);
    EXPECT_NEAR(g.mods[0]->transform().localPosition().z - p0.z, -10 * 0.0025f, 1e-5f);
    // Together with the ten frames above this is 310, past the 300 frames that make five seconds.
    frames(300);
    Vec3 still = g.mods[0]->transform().localPosition();
    frames(10);
    EXPECT_EQ(g.mods[0]->transform().localPosition(), still) << "the slide ends after five seconds";
}

TEST_F(Track, AGateFadesItsOwnMaterialCopiesThenDisappears) {
    GateSetup g = makeGate(*this, 0, 0, engine::ValueCurve::Constant(0, 1, 1));
    engine::Material alpha("Transparent");
    alpha.SetColor("_Color", {1, 0, 0, 1});
    g.gate->AlphaMaterial.ptr = &alpha;
    // One drawer sits on a child and the other on the gate itself, so the fade has to reach both
    // places.
    auto& post = make("Post", &g.gate->object());
    auto& r1 = post.addComponent<engine::MeshDrawer>();
    auto& r2 = g.gate->object().addComponent<engine::MeshDrawer>();
    auto& effect = make("Effect", &g.gate->object());
    effect.setActive(false);
    g.gate->Effects.emplace_back(&effect);
    frame();
    g.gate->onTriggerEnter(*bodyCollider);
    // 89 frames are 1.483 s and two more make 1.517 s, so the two checks enclose the effects'
    // start at 1.5 s.
    frames(89);
    EXPECT_FALSE(effect.ownActive());
    frames(2);
    EXPECT_TRUE(effect.ownActive());
    // At 101 frames the fade is under way but not finished, so alpha lies strictly between 0 and
    // 1.
    frames(10);
    ASSERT_TRUE(r1.hasOwnMaterial());
    ASSERT_TRUE(r2.hasOwnMaterial());
    // Each drawer holds a copy of its own, so changing one does not change the other.
    EXPECT_NE(r1.material(), r2.material());
    float a = r1.material()->GetColor("_Color").a;
    EXPECT_LT(a, 1.0f);
    EXPECT_GT(a, 0.0f);
    EXPECT_EQ(alpha.GetColor("_Color").a, 1.0f) << "the shared material is left alone";
    frames(40);
    EXPECT_FALSE(g.gate->object().ownActive());
}

TEST_F(Track, ABodyMovedByPhysicsThroughAGateTriggersIt) {
    GateSetup g = makeGate(*this, 0, 0, engine::ValueCurve::Constant(0, 1, 1));
    g.gate->object().transform().setPosition({0, 0, 5});
    auto& box = g.gate->object().addComponent<engine::BoxVolume>();
    box.isTrigger = true;
    // The box is half a unit deep around z = 5, so its near face is at 4.75.
    box.size = {3, 3, 0.5f};
    auto& rb = player->object().addComponent<engine::PhysicsBody>();
    rb.isKinematic = true;
    player->StartLevel();  // one unit per frame along z
    // At one unit per frame the player is near z = 3 here, short of the box. Five more frames
    // carry it to about 8, through the gate.
    frames(3);
    EXPECT_FALSE(g.gate->IsEntered());
    frames(5);
    EXPECT_TRUE(g.gate->IsEntered());
}

// Stands in for a component that cuts the controller's mesh.
struct CutReceiver : engine::Component {
    ENGINE_REFLECT(CutReceiver)
public:
    int cuts = 0;
    engine::Ref<engine::SceneObject> cutter;
    void Cutt(engine::Ref<engine::SceneObject> with) {
        ++cuts;
        cutter = with;
    }
};
// Publishes the method under the name "Cutt", by which the request finds it without knowing the
// component's type.
void CutReceiver::reflect(engine::TypeBuilder<CutReceiver>& t) { t.method("Cutt", &CutReceiver::Cutt); }

// A receiver written without the parameter still hears the request.
struct PlainCutReceiver : engine::Component {
    ENGINE_REFLECT(PlainCutReceiver)
public:
    int cuts = 0;
    void Cutt() { ++cuts; }
};
void PlainCutReceiver::reflect(engine::TypeBuilder<PlainCutReceiver>& t) { t.method("Cutt", &PlainCutReceiver::Cutt); }

TEST_F(Track, TheCutTriggerSendsItsRequestOnceToAnyColliderAndSurvivesNoReceiver) {
    engine::Registry::instance().add<CutReceiver>();
    engine::Registry::instance().add<PlainCutReceiver>();
    auto& ctl = make("Controller");
    // Both receivers sit on one object, so a single request must reach the method that takes the
    // cutter as well as the one that takes nothing.
    auto& receiver = ctl.addComponent<CutReceiver>();
    auto& plain = ctl.addComponent<PlainCutReceiver>();
    auto& trig = make("CutTrigger").addComponent<Gate_Trigger>();
    auto& blade = make("Blade");
    trig.Controller = &ctl;
    trig.Cutter = &blade;
    frame();
    // The untagged collider comes first and uses up the request; the player's entry after it must
    // add no cut.
    trig.onTriggerEnter(*stranger);
    trig.onTriggerEnter(*bodyCollider);
    EXPECT_TRUE(trig.IsSent());
    EXPECT_EQ(receiver.cuts, 1);
    EXPECT_EQ(receiver.cutter.get(), &blade);  // the request carries the cutter
    EXPECT_EQ(plain.cuts, 1);
    auto& lonely = make("Lonely").addComponent<Gate_Trigger>();
    // This controller has no component that answers to "Cutt". The trigger still counts as sent.
    lonely.Controller = &make("Nobody");
    lonely.onTriggerEnter(*stranger);
    EXPECT_TRUE(lonely.IsSent());
}

// ---- Finish and the level controller ----------------------------------------------------------

struct Level : Track {
    LevelController* lc = nullptr;
    Finish* finish = nullptr;
    ZorazProgressBar* bar = nullptr;
    engine::SceneObject* tutor = nullptr;
    void SetUp() override {
        Track::SetUp();
        // Also runs a frame and begins the game, so the model is in state Game before the level's
        // own objects are made.
        makeController();
        lc = &make("LevelController").addComponent<LevelController>();
        auto& f = make("Finish");
        // With the start at the origin, a distance of 100 lets a position be read as a percentage:
        // z = 25 is 0.25.
        f.transform().setPosition({0, 0, 100});
        finish = &f.addComponent<Finish>();
        auto& b = make("ProgressBar");
        bar = &b.addComponent<ZorazProgressBar>();
        tutor = &make("Tutor", &b);
        tutor->setActive(false);
        bar->Tutor = tutor;
        // The bar shows its value as the fill of its picture; a mark shows it was never fed.
        auto& fill = make("Fill", &b);
        auto& img = fill.addComponent<engine::Image>();
        img.fillAmount = 0.33f;
        bar->ValueSprite = &img;
        // Keeps the player where a test puts it, even after StartLevel.
        player->Speed = 0;
        frame();
    }
};

TEST_F(Level, ProgressIsTheStraightLineFractionOfTheStartToFinishDistance) {
    bar->ValueSprite->fillAmount = 0.33f;
    frame();
    EXPECT_FLOAT_EQ(bar->value(), 0.33f) << "untouched before the start";
    lc->StartLevel();
    EXPECT_TRUE(player->IsGoing());
    struct Case { Vec3 pos; float dist; };
    // The second case shows that GetDist itself goes past 1. The last two show that it measures
    // distance from the start in any direction: 10 to the side gives 0.1, and 20 backwards gives
    // 0.2, not a negative value.
    const Case cases[] = {{{0, 0, 25}, 0.25f}, {{0, 0, 110}, 1.1f}, {{10, 0, 0}, 0.1f}, {{0, 0, -20}, 0.2f}};
    for (const Case& c : cases) {
        player->transform().setPosition(c.pos);
        EXPECT_NEAR(lc->GetDist(), c.dist, 1e-6f);
        frame();
        EXPECT_NEAR(bar->value(), std::min(c.dist, 1.0f), 1e-6f) << "the bar clamps what it shows";
    }
}

TEST_F(Level, AFinishOnTheStartReportsNoProgressInsteadOfNotANumber) {
    // Start and finish coincide, so the length to divide by is 0. The result must be 0 even with
    // the player 5 units away.
    finish->transform().setPosition({0, 0, 0});
    lc->StartLevel();
    player->transform().setPosition({0, 0, 5});
    EXPECT_EQ(lc->GetDist(), 0.0f);
}

TEST_F(Level, FinishLevelPaysTheCoinsPlusTheBonusOnceAndASecondFinishOnlyAddsLevelMoney) {
    model.AddLevelMoney(40);
    lc->FinishLevel(true);
    EXPECT_EQ(model.State, Models::GameState::LevelCompleted);
    // 40 collected plus the bonus of 500.
    EXPECT_EQ(model.Money, 540);
    lc->FinishLevel(true);
    // The second call adds another 500 to LevelMoney, 540 + 500 = 1040, while Money stays at what
    // the first call paid out.
    EXPECT_EQ(model.LevelMoney, 1040);
    EXPECT_EQ(model.Money, 540);
}

TEST_F(Level, TheFinishIsReportedWonFiveSecondsAfterTheFirstCrossingOnly) {
    lc->StartLevel();
    finish->onTriggerEnter(*bodyCollider);
    const double crossed = world->time().time;
    EXPECT_FALSE(player->IsGoing());
    EXPECT_TRUE(tutor->ownActive());
    // One second later the player crosses again. If that restarted the wait, the report would come
    // at six seconds and miss the upper bound below.
    frames(60);
    finish->onTriggerEnter(*bodyCollider);  // a second crossing does nothing
    while (model.State == Models::GameState::Game && world->time().time < crossed + 10) frame();
    const double reported = world->time().time;
    EXPECT_GE(reported - crossed, 5.0 - 1e-6);
    // Allows a frame and a half, since the report can only fall on a frame and not exactly on the
    // five-second mark.
    EXPECT_LE(reported - crossed, 5.0 + 1.5 / 60);
    EXPECT_EQ(model.State, Models::GameState::LevelCompleted);
    EXPECT_EQ(model.LevelMoney, 500);
    EXPECT_EQ(model.Money, 500);
    EXPECT_FALSE(tutor->ownActive());
    // 400 frames are over six seconds, well past the moment a report from the second crossing
    // would have come, which would raise LevelMoney to 1000.
    frames(400);
    EXPECT_EQ(model.LevelMoney, 500) << "the second crossing started no second report";
}

} // namespace
