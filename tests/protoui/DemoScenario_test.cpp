// The kit's demo scene through the built executable: opened with --scene, every demo button
// pressed by a tap, the screens and texts read back from the trace.
#include <algorithm>

#include "../screens/scenario_support.h"

namespace {

using screenstest::runSim;

// Button centres as screen fractions (origin bottom-left), as the demo scene lays them out.
const char* kPressEveryButton = R"(frames 2
tap 0.1815 0.3146   # Message
frames 10
tap 0.5 0.3146      # Message 2 s
seconds 2.5
tap 0.1815 0.3146
tap 0.8185 0.3146   # No message
seconds 0.3
tap 0.1815 0.25     # Slide
until-view ScreenTutorialSlide 1
tap 0.5 0.25        # Swerve
until-view ScreenTutorialSwerve 1
tap 0.8185 0.25     # Swipe
until-view ScreenTutorialSwipe 1
tap 0.1815 0.1854   # No tutorial
tap 0.5 0.1854      # Completed (level 3)
until-view ScreenSuccess 1
tap 0.5 0.4906      # the completed screen's NEXT
tap 0.8185 0.1854   # Failed
until-view ScreenFail 1
tap 0.5 0.4906      # the failed screen's RETRY
tap 0.1815 0.1208   # Confetti
tap 0.5 0.1208      # +25 coins
tap 0.5 0.1208
tap 0.8185 0.1208   # Progress
seconds 0.5
tap 0.5 0.1854
tap 0.1815 0.0563   # Hide result
tap 0.5 0.0563      # Next level
tap 0.8185 0.0563   # Restart
seconds 0.3
)";

// Turns each view record into its name plus "+" for shown or "-" for hidden, in trace order, so a
// whole run of screen changes can be compared as one list.
std::vector<std::string> views(const screenstest::SimRun& r) {
    std::vector<std::string> out;
    for (auto& v : r.of("view")) out.push_back(v["name"].get<std::string>() + (v["visible"].get<bool>() ? "+" : "-"));
    return out;
}

TEST(ProtoUIDemo, EveryDemoButtonDoesItsPart) {
    auto r = runSim(kPressEveryButton, {}, "--scene ProtoUIDemo");
    ASSERT_EQ(r.code, 0) << r.err;
    auto scenes = r.of("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes[0]["path"], "scenes/ProtoUIDemo.scene.json");
    // A run of the game would leave state records, so a count of zero shows that the demo scene
    // runs on its own.
    EXPECT_EQ(r.of("state").size(), 0u) << "the game itself is not loaded";

    // The middle "Next level!" and "Try again!" follow the NEXT and RETRY taps on the result
    // screens; the last two come from the demo's own Next level and Restart buttons. The "No
    // message" tap hides the message without adding a text record.
    EXPECT_EQ(r.texts("ProtoUI/Message"),
              (std::vector<std::string>{"Hello from the kit!", "Nice move!", "Hello from the kit!", "Next level!", "Try again!",
                                        "Next level!", "Try again!"}));
    // The order matters as much as the names: switching tutorials hides the old overlay before it
    // shows the new one, and an extra show or hide anywhere would make the lists differ.
    std::vector<std::string> want = {
        // creation hides the screens
        "ScreenTutorialSlide-", "ScreenTutorialSwipe-", "ScreenTutorialSwerve-", "ScreenFail-", "ScreenSuccess-",
        "ScreenTutorialSlide+", "ScreenTutorialSlide-", "ScreenTutorialSwerve+", "ScreenTutorialSwerve-", "ScreenTutorialSwipe+",
        "ScreenTutorialSwipe-",  // No tutorial
        "ScreenSuccess+", "ScreenSuccess-",  // NEXT
        "ScreenFail+", "ScreenFail-",        // RETRY
        "ScreenSuccess+", "ScreenSuccess-",  // Completed again, then Hide result
    };
    EXPECT_EQ(views(r), want);
    // Completed is tapped twice with the same level, yet one record is expected, because setting
    // the same text again leaves no trace.
    EXPECT_EQ(r.texts("ProtoUI/Success/Panel/Level"), (std::vector<std::string>{"Level 3"}));
    EXPECT_EQ(r.texts("ProtoUI/Fail/Panel/Reason"), (std::vector<std::string>{"Out of foam!"}));
    EXPECT_EQ(r.texts("ProtoUI/TutorialSlide/Text"), (std::vector<std::string>{"Slide to MOVE"}));
    EXPECT_EQ(r.texts("ProtoUI/TutorialSwipe/Text"), (std::vector<std::string>{"Swipe to MOVE"}));
    // Two taps on the +25 button add up, giving 25 and then 50.
    EXPECT_EQ(r.texts("ProtoUI/Coins/Text"), (std::vector<std::string>{"25", "50"}));
    EXPECT_EQ(r.texts("ProtoUI/LevelProgress/Level"), (std::vector<std::string>{"Level 1"}));
    // A log record without a level falls back to an empty string and passes; one at error level
    // fails with its full content printed.
    for (auto& l : r.of("log")) EXPECT_NE(l.value("level", ""), "error") << l.dump();
}

TEST(ProtoUIDemo, TheGameOpensTheDemoByName) {
    auto r = runSim(R"(until-view StartView 10
call ZorazLoader OpenScene "ProtoUIDemo"
frames 3
call DemoHelper ShowSwipeTutorial
until-view ScreenTutorialSwipe 1
)");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> ops;
    for (auto& s : r.of("scene")) ops.push_back(s["op"].get<std::string>() + " " + s["path"].get<std::string>());
    // Whatever was loaded before the demo is skipped, so the checks do not depend on how the game
    // started up.
    auto at = std::find(ops.begin(), ops.end(), "load scenes/ProtoUIDemo.scene.json");
    ASSERT_NE(at, ops.end());
    // The level loaded at start goes too, whichever the level list begins with.
    std::vector<std::string> after(at, ops.end());
    // Four records are expected from here on: the demo's load, its activation and two unloads. The
    // exact count also guards the indexing below.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3),
              (std::vector<std::string>{"load scenes/ProtoUIDemo.scene.json", "active scenes/ProtoUIDemo.scene.json",
                                        "unload scenes/Boot.scene.json"}));
    // rfind with position 0 matches at the start of the string only, so this is a prefix test. The
    // path is left open because the first level may change, but it must not be the demo itself.
    EXPECT_EQ(after[3].rfind("unload scenes/", 0), 0u) << after[3];
    EXPECT_NE(after[3], "unload scenes/ProtoUIDemo.scene.json");
    auto unknown = runSim("until-view StartView 10\ncall ZorazLoader OpenScene \"Nope\"\nframes 2\n");
    // A wrong name given while the game runs is logged and the run still ends normally, unlike a
    // wrong name on the command line, which ends with code 1.
    EXPECT_EQ(unknown.code, 0);
    bool logged = false;
    for (auto& l : unknown.of("log")) logged = logged || l.value("msg", "").find("no scene named 'Nope'") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(ProtoUIDemo, AnUnknownSceneNameIsAUsageErrorListingTheScenes) {
    auto r = runSim("frames 1\n", {}, "--scene NoSuchScene");
    EXPECT_EQ(r.code, 1);
    // The message has to repeat the name that was asked for and also offer the real ones, for
    // which the demo and Boot stand as samples.
    EXPECT_NE(r.err.find("NoSuchScene"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ProtoUIDemo"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Boot"), std::string::npos) << r.err;
}

} // namespace
