// Physics layers: a body falls through colliders whose layers ignore its own and lands on the
// ones that meet it; triggers follow the same rule.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"

namespace {

using engine::Vec3;

struct Counter : engine::Component {
    int enters = 0;
    void onTriggerEnter(engine::Collider&) override { ++enters; }
};

TEST(PhysicsLayers, BodiesMeetOnlyTheLayersBothMasksAllow) {
    engine::World world;
    engine::PhysicsSystem physics;
    world.addSystem(&physics);
    world.setBuildList({"scenes/Test.scene.json"});
    world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
    world.loadScene(0);
    auto& ground = world.createObject("Ground").addComponent<engine::BoxVolume>();
    ground.size = {10, 1, 10};
    ground.transform().setPosition({0, -0.5f, 0});
    // A shelf on a layer whose mask leaves out the piece, and a trigger (a gate) the same way.
    auto& shelf = world.createObject("Shelf").addComponent<engine::BoxVolume>();
    shelf.size = {10, 0.2f, 10};
    shelf.transform().setPosition({0, 2, 0});
    shelf.layer = 11;
    shelf.layerMask = 1;
    auto& gateObj = world.createObject("Gate");
    gateObj.transform().setPosition({0, 1, 0});
    auto& gate = gateObj.addComponent<engine::BoxVolume>();
    gate.isTrigger = true;
    gate.size = {10, 0.5f, 10};
    gate.layer = 11;
    gate.layerMask = 1;
    auto& counter = gateObj.addComponent<Counter>();
    auto& piece = world.createObject("Piece");
    piece.transform().setPosition({0, 4, 0});
    auto& col = piece.addComponent<engine::SphereVolume>();
    col.radius = 0.25f;
    col.layer = 10;
    col.layerMask = (1 << 0) | (1 << 10);
    piece.addComponent<engine::PhysicsBody>();
    for (int i = 0; i < 180; ++i) world.step(1 / 60.f);
    EXPECT_NEAR(piece.transform().position().y, 0.25f, 0.05f);  // on the ground, not the shelf
    EXPECT_EQ(counter.enters, 0);
    // The same piece on the default layer meets both.
    col.layer = 0;
    col.layerMask = -1;
    piece.transform().setPosition({0, 4, 0});
    piece.getComponent<engine::PhysicsBody>()->wakeUp();
    for (int i = 0; i < 180; ++i) world.step(1 / 60.f);
    EXPECT_NEAR(piece.transform().position().y, 2.35f, 0.05f);
}

} // namespace
