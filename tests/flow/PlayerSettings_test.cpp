// The player's sound and vibration settings: applied at once to the click feedback, kept in
// their own model file (defaults left out), and in effect again after a restart.
#include <gtest/gtest.h>

#include "../analytics/game_boot_fixture.h"
#include "flow/PlayerSettings.h"
#include "flow/ZorazCore.h"

namespace {

// Boots the game through the shared fixture. settings() searches again on each call, because a
// pointer found before a second boot() would belong to the previous run.
struct Settings : gametest::GameBoot {
    Kernel::PlayerSettings* settings() const { return find<Kernel::PlayerSettings>(); }
    // Sound and haptic records of one click with the Success pattern.
    static std::pair<size_t, size_t> click() {
        engine::Trace::clearCaptured();
        ZorazCore::Click();
        return {records("sound").size(), records("haptic").size()};
    }
};

TEST_F(Settings, EachChoiceMutesItsRecordsAtOnceAndAfterARestart) {
    struct Case {
        bool sound, haptics;
        // The file stores the Off flags, so a setting that is on is a default and is left out. The
        // first case shows that a setter saves even when nothing changes: the file then exists and
        // holds {}.
        const char* file;  // what the settings file holds
    };
    const Case cases[] = {
        {true, true, "{}"},
        {false, true, R"({"SoundOff":true})"},
        {true, false, R"({"HapticsOff":true})"},
        {false, false, R"({"HapticsOff":true,"SoundOff":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        boot();
        ASSERT_NE(settings(), nullptr);
        // Storage lasts from case to case, so each round starts with the previous choice. Both
        // setters are called every time to make the result independent of it.
        settings()->SetSoundOn(c.sound);
        settings()->SetHapticsOn(c.haptics);
        const std::pair<size_t, size_t> expected{c.sound ? 1 : 0, c.haptics ? 1 : 0};
        EXPECT_EQ(click(), expected) << "in the same run";
        EXPECT_EQ(read("SettingsModel.save"), c.file);
        boot();
        EXPECT_EQ(settings()->SoundOn(), c.sound);
        EXPECT_EQ(settings()->HapticsOn(), c.haptics);
        EXPECT_EQ(click(), expected) << "after a restart";
        engine::Trace::clearCaptured();
        // A direct vibration obeys the setting as well, not just the one that comes with a click.
        ZorazCore::Vibrate(HapticTypes::HeavyImpact);
        EXPECT_EQ(records("haptic").size(), c.haptics ? 1u : 0u);
    }
}

TEST_F(Settings, AFreshInstallHasEverythingOnAndWritesNoFileUntilAChoice) {
    boot();
    frames(3);
    EXPECT_TRUE(settings()->SoundOn());
    EXPECT_TRUE(settings()->HapticsOn());
    EXPECT_EQ(click(), (std::pair<size_t, size_t>{1, 1}));
    // read() gives "<missing>" for a file that does not exist, which is different from the {} of a
    // saved default.
    EXPECT_EQ(read("SettingsModel.save"), "<missing>");
}

TEST_F(Settings, NoSoundPlaysWhileTheGameTimeStands) {
    boot();
    // A time scale of 0 silences the click but leaves its haptic record. Setting it back to 1
    // brings the sound back without touching the settings.
    world->timeSettings().timeScale = 0;
    EXPECT_EQ(click(), (std::pair<size_t, size_t>{0, 1}));
    world->timeSettings().timeScale = 1;
    EXPECT_EQ(click(), (std::pair<size_t, size_t>{1, 1}));
}

TEST_F(Settings, AnUnreadableSettingsFileStartsFromTheDefaults) {
    // The value is cut off in the middle, so the flag is not applied and sound stays on. The next
    // choice overwrites the broken file with a complete one.
    write("SettingsModel.save", "{\"SoundOff\":tr");
    boot();
    EXPECT_TRUE(settings()->SoundOn());
    settings()->SetSoundOn(false);
    EXPECT_EQ(read("SettingsModel.save"), R"({"SoundOff":true})");
}

} // namespace
