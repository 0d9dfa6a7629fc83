// The shipped player and gate templates, run as the levels run them: the ring stays on the
// body through the finish, the modifiers a gate hands over end on the body, and the foam on
// the body waits for the run.
#include <cmath>

#include "gameplay/Foam.h"
#include "gameplay/Gate.h"
#include "gameplay/Player.h"
#include "gameplay/Player_Modifier.h"
#include "gameplay_fixture.h"
#include "platform/physics/Collider.h"

namespace {

using engine::Vec3;

struct Shipped : gameplaytest::World {
    Player* player = nullptr;
    engine::SceneObject* level = nullptr;

    void SetUp() override {
        World::SetUp();
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        level = &make("Level");
        engine::SceneObject* p = engine::spawnTemplate(*world, engine::TemplateRef{"templates/Player.template.json"},
                                                       &level->transform());
        ASSERT_NE(p, nullptr);
        player = p->getComponent<Player>();
        ASSERT_NE(player, nullptr);
        frame();
    }
    // `p` in the body's own frame (its axis is local y, its middle at 0).
    Vec3 onBody(const Vec3& p) const {
        return Vec3(glm::inverse(player->Container->transform().localToWorld()) * engine::Vec4(p, 1));
    }
};

TEST_F(Shipped, TheRingLiftsALittleAndStaysOnTheBodyThroughTheFinishTurn) {
    player->StartLevel();
    frames(10);
    player->Finish();
    frames(150);  // rise, turn, then the finish phase
    ASSERT_TRUE(player->IsFinishPhase());
    Vec3 ring = onBody(player->Ring->transform().position());
    // The body is 2 long: the ring stays within its length and round its axis.
    EXPECT_LT(std::fabs(ring.y), 0.85f) << "ring at " << ring.y << " along the body";
    EXPECT_LT(std::hypot(ring.x, ring.z), 0.05f);
    EXPECT_GT(ring.y, 0.0f);  // it did lift
}

TEST_F(Shipped, ModifiersHandedOverByAGateEndOnTheBody) {
    engine::SceneObject* g = engine::spawnTemplate(*world, engine::TemplateRef{"templates/Gate.template.json"},
                                                   &level->transform());
    ASSERT_NE(g, nullptr);
    g->transform().setPosition({0, 0, 0.1f});
    Gate* gate = g->getComponent<Gate>();
    ASSERT_NE(gate, nullptr);
    gate->Player = player;
    player->Speed = 0;
    frame();
    gate->onTriggerEnter(*player->MeshCol);
    frames(6 * 60);  // the five-second slide and a second more
    ASSERT_FALSE(gate->ModifiersToPlayer.empty());
    for (auto& ref : gate->ModifiersToPlayer) {
        Player_Modifier* m = ref.get();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->transform().parent(), &player->transform());
        Vec3 p = m->transform().localPosition();
        float fromAxis = std::hypot(p.x, p.z);
        // The body's radius is 0.5 and a modifier ball's 0.09: resting on the surface.
        EXPECT_GT(fromAxis, 0.45f) << m->object().name();
        EXPECT_LT(fromAxis, 0.7f) << m->object().name();
    }
}

TEST_F(Shipped, FoamOnTheBodyWaitsForTheRunThenGrowsAndFallsOff) {
    std::vector<Foam*> pieces;
    player->object().getComponentsInChildren<Foam>(pieces);
    ASSERT_FALSE(pieces.empty());
    frames(12 * 60);  // a player who waits at the start menu
    for (Foam* f : pieces) {
        EXPECT_FALSE(f->IsDropped()) << f->object().name();
        EXPECT_EQ(f->t, 0.0f) << f->object().name();
    }
    player->StartLevel();
    player->Speed = 0;
    frames(2 * 60);
    EXPECT_GT(pieces.front()->t, 0.0f);  // the first one grows from the start of the run
    frames(12 * 60);                      // the last falls off by the run's fourteenth second
    int dropped = 0;
    for (Foam* f : pieces) dropped += f->IsDropped();
    EXPECT_EQ(dropped, static_cast<int>(pieces.size()));
}

} // namespace
