// A template placed in a scene through TemplateInstance is spawned under its object on
// creation, once; a missing template is reported and leaves the object alone.
#include "../../gameplay/gameplay_fixture.h"
#include "platform/scene/TemplateInstance.h"

namespace {

struct TemplateInstances : gameplaytest::World {};

TEST_F(TemplateInstances, SpawnsTheTemplateUnderItsObjectOnce) {
    std::string tpl = writeTemplate("Thing.template.json",
                                    R"({"root": {"name": "Thing", "position": [0, 1, 0], "children": [{"name": "Inner"}]}})");
    auto& holder = make("Blade 1");
    // Switched off so that the path is already set when activation spawns the template; the child
    // is checked right after, with no frame run in between.
    holder.setActive(false);
    holder.transform().setPosition({5, 0, 0});
    holder.addComponent<engine::TemplateInstance>().Template.path = tpl;
    holder.setActive(true);
    ASSERT_EQ(holder.transform().childCount(), 1u);
    engine::Transform* thing = holder.transform().find("Thing");
    ASSERT_NE(thing, nullptr);
    // The holder's (5, 0, 0) plus the template root's own (0, 1, 0): the spawned root keeps its
    // offset relative to the holder.
    EXPECT_EQ(thing->position(), engine::Vec3(5, 1, 0));
    EXPECT_NE(holder.transform().find("Thing/Inner"), nullptr);
    // A second activation and a frame must not spawn again; a repeat would make the count 2.
    holder.setActive(false);
    holder.setActive(true);
    frame();
    EXPECT_EQ(holder.transform().childCount(), 1u);
}

TEST_F(TemplateInstances, AMissingTemplateIsLoggedAndSpawnsNothing) {
    engine::Log::setConsoleEnabled(false);
    // Zeroed so that errors counted earlier cannot satisfy the check at the end.
    engine::Log::resetCounts();
    auto& holder = make("Holder");
    holder.setActive(false);
    holder.addComponent<engine::TemplateInstance>().Template.path = "templates/None.template.json";
    holder.setActive(true);
    EXPECT_EQ(holder.transform().childCount(), 0u);
    EXPECT_GE(engine::Log::errorCount(), 1);
}

} // namespace
