// UI components built from scene data: field names, enum names, and a button whose click
// binding names a method of another component by path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/ui_types.h"

using namespace engine;

namespace {

class Counter : public Component {
    ENGINE_REFLECT(Counter)
public:
    int total = 0;
    void Add(int n) { total += n; }
};
void Counter::reflect(TypeBuilder<Counter>& t) { t.method("Add", &Counter::Add); }

void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

} // namespace

TEST(UiSceneData, ButtonBindingFromSceneDataCallsTheNamedMethod) {
    registerUiTypes();
    Registry::instance().add<Counter>();
    Log::resetCounts();
    auto dir = std::filesystem::path(::testing::TempDir()) / "zoraz_ui_scene";
    std::filesystem::remove_all(dir);
    writeFile(dir / "build.json", R"({"scenes": ["scenes/Ui.scene.json"]})");
    writeFile(dir / "scenes/Ui.scene.json", R"({"objects": [
      {"name": "Game", "components": [{"type": "Counter"}]},
      {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"sortOrder": 2, "scaleMode": "Expand"}}],
       "children": [
         {"name": "Bar", "components": [
           {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                             "sizeOffset": [400, 50], "anchoredPosition": [0, 500]}},
           {"type": "Image", "fields": {"fillMethod": "Horizontal", "fillAmount": 0.5, "raycastTarget": false}}]},
         {"name": "Next", "components": [
           {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                             "sizeOffset": [300, 100]}},
           {"type": "Image"},
           {"type": "Button", "fields": {"onClick": [{"method": "Add", "argument": "3"}]}}],
          "children": [
            {"name": "Text", "components": [{"type": "RectLayout"},
              {"type": "Label", "fields": {"text": "NEXT", "alignment": "UpperLeft", "fontSize": 48}}]}]}
       ]}
    ]})");
    std::filesystem::create_directories(dir / "fonts");
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        std::filesystem::copy_file(std::filesystem::path(ZORAZ_SOURCE_DIR) / "assets/fonts" / f, dir / "fonts" / f);
    Storage::setDataFolder(dir.string());
    World world;
    UiSystem ui;
    Tweens tweens;
    world.addSystem(&ui);
    world.addSystem(&tweens);
    ASSERT_TRUE(installSceneData(world));
    ASSERT_NE(world.loadScene(0), nullptr);
    EXPECT_EQ(Log::errorCount(), 0);

    auto* label = world.findFirst<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->alignment, Alignment::UpperLeft);
    auto* bar = world.findObject("Bar")->getComponent<Image>();
    EXPECT_EQ(bar->fillMethod, FillMethod::Horizontal);

    // The binding's method and argument come from the scene file; its target is set here.
    // (Component references inside scene files are not resolved by the scene reader yet: the
    // reader refuses every reference while the objects are being built.)
    auto* button = world.findFirst<Button>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->clickBindings.size(), 1u);
    EXPECT_EQ(button->clickBindings[0].method, "Add");
    button->clickBindings[0].target.reset(world.findFirst<Counter>());

    auto& in = world.input();
    in.pointerPosition = {100, 50};  // over the label, which passes the press to the button
    in.pointerPressed = in.pointerHeld = true;
    world.step(1.0f / 60);
    in.pointerPressed = in.pointerHeld = false;
    in.pointerReleased = true;
    world.step(1.0f / 60);
    EXPECT_EQ(world.findFirst<Counter>()->total, 3);

    // Bad enum names are reported by validation with file and place.
    writeFile(dir / "scenes/Ui.scene.json", R"({"objects": [{"name": "I", "components": [
      {"type": "Image", "fields": {"fillMethod": "Diagonal"}}]}]})");
    auto problems = validateData();
    bool found = false;
    for (auto& p : problems)
        if (p.text().find("fillMethod") != std::string::npos) found = true;
    EXPECT_TRUE(found);
    std::filesystem::remove_all(dir);
}
