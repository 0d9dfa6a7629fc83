// A held scene: its components get no frame hooks while other scenes go on, and pick up where
// they were when it is resumed.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/reflect/registry.h"

using namespace engine;

namespace {

class Counter : public Component {
    ENGINE_REFLECT(Counter)
public:
    int starts = 0, updates = 0, lates = 0;
    void onStart() override { ++starts; }
    void onUpdate() override { ++updates; }
    void onLateFrame() override { ++lates; }
};
void Counter::reflect(TypeBuilder<Counter>&) {}

TEST(ScenePause, AHeldSceneMissesItsFrameHooksAndOthersGoOn) {
    World w;
    w.setBuildList({"a", "b"});
    w.setSceneBuilder([](World&, Scene&) { return true; });
    Scene* held = w.loadScene(0);
    Scene* running = w.loadScene(1);
    ASSERT_TRUE(held && running);
    Counter& h = w.createObjectIn(*held, "h").addComponent<Counter>();
    Counter& r = w.createObjectIn(*running, "r").addComponent<Counter>();
    w.step(0.1f);
    w.setScenePaused(*held, true);
    EXPECT_TRUE(held->isPaused());
    // A component created in the held scene waits for its first frame too.
    Counter& late = w.createObjectIn(*held, "late").addComponent<Counter>();
    for (int i = 0; i < 3; ++i) w.step(0.1f);
    EXPECT_EQ(h.updates, 1);
    EXPECT_EQ(h.lates, 1);
    EXPECT_EQ(late.starts, 0);
    EXPECT_EQ(r.updates, 4);
    w.setScenePaused(*held, false);
    w.step(0.1f);
    EXPECT_EQ(h.updates, 2);
    EXPECT_EQ(late.starts, 1);
    EXPECT_EQ(late.updates, 1);
}

} // namespace
