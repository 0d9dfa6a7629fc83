// Scene singletons (found or created, one per type) and the core services.
#include "flow/ZorazCore.h"
#include "flow/ZorazController.h"
#include "flow_test_support.h"
#include "platform/core/world.h"

namespace {

class Counter : public Singleton<Counter> {
    ENGINE_REFLECT(Counter)
};
// The full name set here is what a created instance's object is called, followed by "
// (Singleton)". The tests below look for exactly that.
void Counter::reflect(engine::TypeBuilder<Counter>& t) { t.fullName("Kernel.Tests.Counter"); }

struct Singletons : flowtest::StorageFixture {
    engine::World world;
    engine::AudioClip click, other;
    void SetUp() override {
        StorageFixture::SetUp();
        engine::registerAudioTypes();
        engine::registerHapticsTypes();
        engine::Registry::instance().add<Counter>();
        engine::Registry::instance().add<ZorazCore>();
        // The remembered instances outlive a single test, while each test has its own world. They
        // are forgotten here and again in TearDown, so no test gets a component from an earlier
        // world.
        Kernel::resetSingletons();
        world.setBuildList({"scenes/Boot.scene.json", "scenes/Level1.scene.json"});
        // Accepts each scene without adding anything, so scenes load empty and need no files.
        world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
        click.assetName = "click";
        other.assetName = "whoosh";
    }
    void TearDown() override {
        Kernel::resetSingletons();
        StorageFixture::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1 / 60.f);
    }
    // Counts components, not objects: an object with two components would count twice.
    size_t objectsNamed(const std::string& n) {
        size_t count = 0;
        world.forEachComponent(true, [&](engine::Component* c) {
            if (c->object().name() == n) ++count;
            return true;
        });
        return count;
    }
    // Scene 0 must be loaded before this call, since its pointer is dereferenced unchecked. The
    // audio source sits on the same object as the core, and its clip is the click sound.
    ZorazCore& bootCore() {
        auto& o = world.createObjectIn(*world.sceneByBuildIndex(0), "Core");
        o.addComponent<engine::AudioSource>().clip = engine::AssetRef<engine::AudioClip>{&click, "click"};
        return o.addComponent<ZorazCore>();
    }
};

TEST_F(Singletons, APlacedInstanceIsFoundAndNothingIsCreated) {
    world.loadScene(0);
    auto& placed = world.createObject("Counter").addComponent<Counter>();
    EXPECT_EQ(Counter::Instance(), &placed);
    EXPECT_EQ(Counter::Instance(), &placed);
    EXPECT_EQ(objectsNamed("Kernel.Tests.Counter (Singleton)"), 0u);
}

TEST_F(Singletons, CreatedInstanceIsNamedAfterTheTypeAndSurvivesUnloads) {
    engine::Scene* level = world.loadScene(1);
    Counter* c = Counter::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->object().name(), "Kernel.Tests.Counter (Singleton)");
    // Being in the persistent scene is what keeps the instance alive when the level it was first
    // requested in is unloaded.
    EXPECT_TRUE(c->object().scene()->isPersistent());
    world.unloadSceneAsync(*level);
    // Unloading is asynchronous, so the world has to be stepped before its effect can be checked.
    frames(2);
    EXPECT_EQ(Counter::Instance(), c);
    EXPECT_EQ(objectsNamed("Kernel.Tests.Counter (Singleton)"), 1u);
    // Each type has its own instance.
    EXPECT_NE(static_cast<engine::Component*>(ZorazCore::Instance()), static_cast<engine::Component*>(c));
    EXPECT_EQ(ZorazCore::Instance()->object().name(), "ZorazCore (Singleton)");
}

TEST_F(Singletons, AfterItsSceneIsUnloadedTheNextAccessFindsOrCreatesAnother) {
    engine::Scene* a = world.loadScene(0);
    auto& first = world.createObjectIn(*a, "A").addComponent<Counter>();
    ASSERT_EQ(Counter::Instance(), &first);
    engine::Scene* b = world.loadScene(1);
    auto& second = world.createObjectIn(*b, "B").addComponent<Counter>();
    world.unloadSceneAsync(*a);
    frames(1);
    // The remembered instance went away with scene a, so the search finds the one placed in b.
    // Once b is gone too, none is left and one is created.
    EXPECT_EQ(Counter::Instance(), &second);
    world.unloadSceneAsync(*b);
    frames(1);
    Counter* created = Counter::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->object().name(), "Kernel.Tests.Counter (Singleton)");
}

TEST_F(Singletons, ResetForgetsTheInstance) {
    world.loadScene(0);
    Counter* c = Counter::Instance();
    EXPECT_TRUE(Counter::HasInstance());
    Kernel::resetSingletons();
    EXPECT_FALSE(Counter::HasInstance());
    EXPECT_EQ(Counter::Instance(), c);  // found again in the scenes, not created twice
}

TEST_F(Singletons, CoreSetsTheFrameRateAndClicks) {
    world.loadScene(0);
    // Starts from a different rate, so the 60 checked below must come from the core.
    world.timeSettings().targetFrameRate = 30;
    bootCore();
    EXPECT_EQ(world.time().targetFrameRate, 60);
    EXPECT_TRUE(engine::Haptics::initialized());

    engine::Trace::clearCaptured();
    ZorazCore::Click(false);
    ZorazCore::Click();
    ZorazCore::Click(true, HapticTypes::Selection);
    // Collects sounds and haptics in the order they happened. Three clicks give five entries: the
    // first is sound only, the second adds the default Success, the third the requested Selection,
    // each after its sound.
    std::vector<std::string> seen;
    for (auto& line : engine::Trace::captured()) {
        if (line.find("\"ev\":\"sound\"") != std::string::npos) seen.push_back("sound");
        if (line.find("\"type\":\"Success\"") != std::string::npos) seen.push_back("Success");
        if (line.find("\"type\":\"Selection\"") != std::string::npos) seen.push_back("Selection");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"sound", "sound", "Success", "sound", "Selection"}));
}

TEST_F(Singletons, PlayAtOnceOrAfterTheDelay) {
    world.loadScene(0);
    bootCore();
    engine::Trace::clearCaptured();
    // Only this call waits. The next two, with no delay and with a negative one, play at once,
    // which makes two sounds before any frame has run.
    ZorazCore::Play(&other, 0.5f);
    ZorazCore::Play(&click);
    ZorazCore::Play(&click, -1);
    EXPECT_EQ(records("sound").size(), 2u);
    frames(29);  // 0.483 s
    EXPECT_EQ(records("sound").size(), 2u);
    // Brings the total to 31 frames, about 0.517 s. Going one frame past 30 avoids depending on
    // whether thirty rounded steps add up to exactly 0.5.
    frames(2);
    auto sounds = records("sound");
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_NE(sounds[2].find("\"clip\":\"whoosh\""), std::string::npos);
}

TEST_F(Singletons, ACreatedCoreHasNoSourceAndStaysSilent) {
    world.loadScene(0);
    // No core was placed, so this call creates one, without an audio source. The haptic still
    // fires, and the warning is logged for the first click only.
    ZorazCore::Click();
    EXPECT_TRUE(records("sound").empty());
    EXPECT_EQ(records("haptic").size(), 1u);
    EXPECT_EQ(engine::Log::warningCount(), 1);
    ZorazCore::Click();
    EXPECT_EQ(engine::Log::warningCount(), 1);
}

} // namespace
