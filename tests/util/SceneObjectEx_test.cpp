// Vector masks and easing, scene-object shortcuts, bounds, plain null tests and log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/MeshSlot.h"
#include "platform/physics/SphereVolume.h"
#include "platform/render/MeshDrawer.h"
#include "util/DebugEx.h"
#include "util/Null.h"
#include "util/SceneObjectEx.h"
#include "util/Vector3Ex.h"

using engine::Vec3;
using Utils::SceneObjectEx;
using Utils::Vector3Ex;

TEST(Vector3Ex, MasksAndEasing) {
    const Vec3 v{2, 4, 6}, m{1, 0, 0.5f};
    EXPECT_EQ(Vector3Ex::Mask(v, m), Vec3(2, 0, 3));
    EXPECT_EQ(Vector3Ex::InvMask(v, m), Vec3(0, 4, 3));
    EXPECT_EQ(Vector3Ex::Lerp(v, Vec3(0), 2), Vec3(0));   // t clamped to 1
    EXPECT_EQ(Vector3Ex::Lerp(v, Vec3(0), -1), v);        // and to 0
    EXPECT_EQ(Vector3Ex::SmoothStep(Vec3(0), Vec3(10), 0.5f), Vec3(5));
    EXPECT_NEAR(Vector3Ex::SmoothStep(Vec3(0), Vec3(10), 0.25f).x, 10 * (3 * 0.0625f - 2 * 0.015625f), 1e-5f);
    EXPECT_EQ(SceneObjectEx::xz(v), engine::Vec2(2, 6));
    EXPECT_EQ(SceneObjectEx::yz(v), engine::Vec2(4, 6));
}

namespace {
// Stands in for a renderer with a box around its object.
class Boxed : public engine::Component {
public:
    float half = 1;
};
} // namespace

TEST(SceneObjectEx, PositionScaleBoundsAndDestroy) {
    engine::World world;
    world.setBuildList({"scenes/Boot.scene.json"});
    world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
    world.loadScene(0);
    auto& parent = world.createObject("Parent");
    auto& child = world.createObject("Child", &parent.transform());
    SceneObjectEx::x(parent, 3);
    SceneObjectEx::z(child, -2);
    EXPECT_EQ(parent.transform().position(), Vec3(3, 0, 0));
    EXPECT_EQ(child.transform().position(), Vec3(3, 0, -2));
    SceneObjectEx::lsy(parent, 2);
    EXPECT_EQ(parent.transform().localScale(), Vec3(1, 2, 1));
    EXPECT_FLOAT_EQ(SceneObjectEx::lsy(parent), 2);

    // Without renderers or colliders the box is the object's position.
    engine::Bounds b = SceneObjectEx::GetBounds(parent);
    EXPECT_EQ(b.min, Vec3(3, 0, 0));
    EXPECT_EQ(b.max, Vec3(3, 0, 0));
    SceneObjectEx::AddRendererBoundsSource([](const engine::Component& c) -> std::optional<engine::Bounds> {
        auto* box = dynamic_cast<const Boxed*>(&c);
        if (!box) return std::nullopt;
        Vec3 p = c.object().transform().position();
        return engine::Bounds{p - Vec3(box->half), p + Vec3(box->half)};
    });
    child.addComponent<Boxed>();
    b = SceneObjectEx::GetBounds(parent);
    EXPECT_EQ(b.min, Vec3(2, -1, -3));
    EXPECT_EQ(b.max, Vec3(4, 1, 0));
    child.setActive(false);  // inactive descendants do not count
    b = SceneObjectEx::GetBounds(parent);
    EXPECT_EQ(b.max, Vec3(3, 0, 0));

    auto& a = world.createObject("A").addComponent<Boxed>();
    auto& far = world.createObject("Far").addComponent<Boxed>();
    SceneObjectEx::y(far, 4);
    EXPECT_FLOAT_EQ(SceneObjectEx::Distance(a, far), 4);
    engine::Ref<Boxed> ref(&a);
    SceneObjectEx::Destroy(a.object());
    EXPECT_FALSE(ref);                 // a checked reference reads empty at once
    EXPECT_TRUE(Utils::Null::IsNot(ref));  // the plain test still sees the stored reference
    world.step(0.f);
    const Boxed* none = nullptr;
    EXPECT_TRUE(Utils::Null::Is(none));
}

TEST(SceneObjectEx, BoundsIncludeTheEnginesMeshDrawersAndColliders) {
    engine::World world;
    world.setBuildList({"scenes/Boot.scene.json"});
    world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
    world.loadScene(0);
    auto& root = world.createObject("Root");
    root.transform().setPosition(Vec3(10, 0, 0));
    // A unit cube mesh on a child scaled by 2 and moved up: world box 8..12 x 1..5 x -2..2.
    auto& body = world.createObject("Body", &root.transform());
    body.transform().setLocalPosition(Vec3(0, 3, 0));
    body.transform().setLocalScale(Vec3(2));
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = {Vec3(-1, -1, -1), Vec3(1, 1, 1)};
    body.addComponent<engine::MeshSlot>().sharedMesh = mesh;
    body.addComponent<engine::MeshDrawer>();
    // A sphere of radius 1 on another child, at x = 10, z = 5: reaches z = 6.
    auto& ball = world.createObject("Ball", &root.transform());
    ball.transform().setLocalPosition(Vec3(0, 0, 5));
    ball.addComponent<engine::SphereVolume>().radius = 1;

    engine::Bounds b = SceneObjectEx::GetBounds(root);
    EXPECT_EQ(b.min, Vec3(8, -1, -2));
    EXPECT_EQ(b.max, Vec3(12, 5, 6));
    // A disabled drawer or collider does not count.
    body.getComponent<engine::MeshDrawer>()->setEnabled(false);
    ball.getComponent<engine::SphereVolume>()->setEnabled(false);
    b = SceneObjectEx::GetBounds(root);
    EXPECT_EQ(b.min, Vec3(10, 0, 0));
    EXPECT_EQ(b.max, Vec3(10, 0, 0));
}

TEST(DebugEx, TraceWritesOneLinePerArgument) {
    std::vector<std::string> lines;
    engine::Log::setConsoleEnabled(false);
    engine::Log::setSink([&](engine::LogLevel, const std::string& m) { lines.push_back(m); });
    Utils::DebugEx::Trace("a", 2, 3.5);
    engine::Log::setSink({});
    engine::Log::setConsoleEnabled(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "2", "3.5"}));
}
