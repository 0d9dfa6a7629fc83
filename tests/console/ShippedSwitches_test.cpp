// The shipped-build check (`zoraz validate --release`): the shipped data passes; data with a
// development switch on fails with one line per breach naming file, object and field; each
// condition kind; and the console driven through the built executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../screens/scenario_support.h"
#include "console/ShippedSwitches.h"
#include "platform/scene/assets.h"
#include "platform/storage/storage.h"

namespace app {
void registerGameTypes();
}

namespace fs = std::filesystem;
using namespace Kernel::Console;

namespace {

screenstest::ExeRun validateRelease(const std::string& dataDir) {
    return screenstest::runZoraz("validate --release --data " + dataDir);
}

// A data folder whose boot scene holds a level list, one level and `extra` objects.
struct DataFolder {
    fs::path root;
    explicit DataFolder(const std::string& extra) {
        char tmpl[] = "/tmp/zoraz_release_data_XXXXXX";
        root = mkdtemp(tmpl);
        write("build.json", R"({"scenes": ["scenes/Boot.scene.json", "scenes/Level1.scene.json"]})");
        // A level scene needs its level controller, or validate reports that as well.
        write("scenes/Level1.scene.json", R"({"objects": [{"name": "Level", "components": [{"type": "LevelController"}]}]})");
        write("scenes/Boot.scene.json", R"({"objects": [
            {"name": "Loader", "components": [{"type": "ZorazLoader", "fields": {"Levels": [{"scene": "Level1", "cycle": true, "ix": 1}]}}]})" +
                                            extra + "]}");
    }
    ~DataFolder() { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& text) const {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
};

} // namespace

TEST(ShippedSwitches, TheShippedDataPasses) {
    screenstest::ExeRun o = validateRelease(ZORAZ_SOURCE_DIR "/assets");
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(o.out.find("must"), std::string::npos) << o.out;
}

TEST(ShippedSwitches, EachSwitchOnFailsWithItsLine) {
    struct Case {
        const char* objects;
        const char* line;
    };
    const Case cases[] = {
        {R"(, {"name": "Advertising", "components": [{"type": "Rewarded", "fields": {"Debug": true}}]})",
         "scenes/Boot.scene.json: Advertising: Rewarded.Debug must be false (is true)"},
        {R"(, {"name": "Shop", "children": [{"name": "Tab", "components": [{"type": "ShopTabViewBase", "fields": {"NumFakeItems": 3}}]}]})",
         "scenes/Boot.scene.json: Shop/Tab: ShopTabViewBase.NumFakeItems must equal 0 (is 3)"},
        {R"(, {"name": "Console", "components": [{"type": "ZorazConsole", "fields": {"Enabled": true}}]})",
         "scenes/Boot.scene.json: Console: ZorazConsole.Enabled must be false (is true)"},
        // Not set in the scene: the code default (true) is what a shipped run would see.
        {R"(, {"name": "Core", "components": [{"type": "ZorazCore"}]})",
         "scenes/Boot.scene.json: Core: ZorazCore.Debug must be false (is true)"},
    };
    for (const Case& c : cases) {
        DataFolder data(c.objects);
        screenstest::ExeRun o = validateRelease(data.root.string());
        EXPECT_EQ(o.code, 1) << o.out;
        EXPECT_NE(o.out.find(std::string(c.line) + "\n"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("validate: 1 problem(s)"), std::string::npos) << o.out;
    }
    // At their shipped values the same objects pass.
    DataFolder fine(R"(, {"name": "Advertising", "components": [{"type": "Rewarded", "fields": {"Debug": false}}]},
                       {"name": "Core", "components": [{"type": "ZorazCore", "fields": {"Debug": false}}]})");
    screenstest::ExeRun o = validateRelease(fine.root.string());
    EXPECT_EQ(o.code, 0) << o.out;
    // Without --release the switches are not looked at.
    DataFolder on(cases[0].objects);
    EXPECT_EQ(screenstest::runZoraz("validate --data " + on.root.string()).code, 0);
}

TEST(ShippedSwitches, ConditionKinds) {
    app::registerGameTypes();
    const engine::ValueType* b = engine::ValueTypeOf<bool>::get();
    const engine::ValueType* i = engine::ValueTypeOf<int32_t>::get();
    const engine::ValueType* s = engine::ValueTypeOf<std::string>::get();
    const engine::ValueType* tpl = engine::ValueTypeOf<engine::TemplateRef>::get();
    bool yes = true, no = false;
    int32_t three = 3;
    std::string empty, text = "x";
    engine::TemplateRef none, some{"ui/templates/ConsoleButton.template.json"};
    struct Case {
        AssertAttribute cond;
        const engine::ValueType* type;
        const void* value;
        bool holds;
        const char* wanted;
        const char* shown;
    };
    const Case cases[] = {
        {AssertAttribute(AssertionConditionType::True), b, &yes, true, "be true", "true"},
        {AssertAttribute(AssertionConditionType::True), b, &no, false, "be true", "false"},
        {AssertAttribute(AssertionConditionType::False), b, &yes, false, "be false", "true"},
        {AssertAttribute(AssertionConditionType::Equals, 3), i, &three, true, "equal 3", "3"},
        {AssertAttribute(AssertionConditionType::Equals, 0), i, &three, false, "equal 0", "3"},
        {AssertAttribute(AssertionConditionType::Equals, "x"), s, &text, true, "equal \"x\"", "\"x\""},
        {AssertAttribute(AssertionConditionType::Null), s, &empty, true, "be empty", "\"\""},
        {AssertAttribute(AssertionConditionType::Null), tpl, &some, false, "be empty", "set"},
        {AssertAttribute(AssertionConditionType::NonNull), tpl, &none, false, "be set", "empty"},
        {AssertAttribute(AssertionConditionType::NonNull), tpl, &some, true, "be set", "set"},
        {AssertAttribute(AssertionConditionType::False), i, &three, false, "be false", "3"},  // not a flag at all
    };
    for (const Case& c : cases) {
        std::string shown, wanted;
        EXPECT_EQ(meetsCondition(c.cond, *c.type, c.value, shown, wanted), c.holds) << c.wanted << " " << c.shown;
        EXPECT_EQ(wanted, c.wanted);
        EXPECT_EQ(shown, c.shown);
    }
}

// Through the built executable: the activation control opens the console, "Add 1000 coins"
// changes the coin counter, and the W hotkey wins the running level.
TEST(ConsoleScenario, TapOpensAddCoinsAndWWins) {
    screenstest::SimRun r = screenstest::runSim(
        "until-state StartMenu\n"
        "tap 0.088 0.95\n"        // the invisible control in the top-left corner
        "frames 3\n"
        "until-field ZorazConsole IsOpen true 1\n"
        "tap 0.5 0.607\n"         // the fourth row: "Add 1000 coins"
        "frames 3\n"
        "call GameController BeginGame\n"
        "frames 3\n"
        "key w\n"
        "frames 2\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> coins = r.texts("CoinCounterView/View/Panel/Text");
    ASSERT_GE(coins.size(), 2u);
    EXPECT_EQ(coins.front(), "0");
    EXPECT_EQ(coins.back(), "1,000");
    EXPECT_EQ(r.lastState().value("state", ""), "LevelCompleted");
    EXPECT_EQ(r.lastState().value("money", 0), 1000);
    // The rows the tester saw.
    std::vector<std::string> rows = r.texts("Content/ConsoleButton/Text");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Add 1000 coins"), rows.end());
}
