// Console markers and command records: the kinds the constructors give, what each record kind
// does with its member, selector lists, inherited markers, and the marks on the game's members.
#include <gtest/gtest.h>

#include <memory>

#include "console/AssertAttribute.h"
#include "console/CommandInfoCache.h"
#include "console/ConsoleCommand.h"
#include "console/SelectorList.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"

namespace app {
// Declared by hand, since none of the includes above is shown to carry it; the last test calls it
// before looking the game's types up by name.
void registerGameTypes();
}

using namespace Kernel::Console;

namespace {

// A component with one member of every shape a command can take.
class Commands : public engine::Component {
    ENGINE_REFLECT(Commands)
public:
    // Bump raises this and Count reads it back, so a test can tell whether a record's Invoke
    // reached this very component.
    int calls = 0;
    float speed = 1;
    int32_t choice = 0;
    // Reflected below without a marker, so the test that uses it has to build its own
    // ConsoleCommand.
    int32_t plainField = 3;
    void Bump() { ++calls; }
    // The integer result is what sets this apart from Bump: a record of it is a label, a record of
    // the void method is not.
    int32_t Count() const { return calls; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float v) { speed = v; }
    int32_t GetChoice() const { return choice; }
    void SetChoice(int32_t v) { choice = v; }
    // Returned through the ISelectorList base, so a record can read the text and value pairs
    // without knowing that the values here are strings.
    std::shared_ptr<ISelectorList> Choices() const {
        auto l = std::make_shared<SelectorList<std::string>>();
        l->Add("red", "r");
        l->Add("green", "g");
        return l;
    }
    // Exists to be named as a selector by mistake: its result is a number, so GetSelectorValues
    // has to give null for it.
    int32_t NotAList() const { return 7; }
};
// The names given here are the keys that findMethod and findField look up, so renaming one means
// changing the tests too. The tests build their own ConsoleCommand objects instead of reading the
// markers set here.
void Commands::reflect(engine::TypeBuilder<Commands>& t) {
    t.field("plainField", &Commands::plainField);
    t.method("Bump", &Commands::Bump).mark(ConsoleCommand("Bump"));
    t.method("Count", &Commands::Count).mark(ConsoleCommand("Count"));
    // Needs no marker: a selector finds it by its reflected name alone.
    t.method("Choices", &Commands::Choices);
    t.method("NotAList", &Commands::NotAList);
    t.property("Speed", &Commands::GetSpeed, &Commands::SetSpeed).mark(ConsoleCommand("Speed", 0.0f, 10.0f));
    // The second text is the name of the method that lists the values, and must match the
    // "Choices" registered above.
    t.property("Choice", &Commands::GetChoice, &Commands::SetChoice).mark(ConsoleCommand("Choice", "Choices"));
}

// Gives each test a fresh world with one loaded scene and one living Commands component, plus the
// reflected type used to look up its members.
struct Records : ::testing::Test {
    void SetUp() override {
        // Runs again for each test while the registry is one shared instance, so adding the same
        // type repeatedly in one process has to stay harmless.
        engine::Registry::instance().add<Commands>();
        world.setBuildList({"scenes/Test.scene.json"});
        // Reports success without creating anything, so the scene starts empty. It is set before
        // loadScene, as is the build list that index 0 refers to.
        world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
        world.loadScene(0);
        c = &world.createObject("Commands").addComponent<Commands>();
        type = engine::Registry::instance().find<Commands>();
    }
    // Covers fields and properties alike, as both are found through findField. The result is
    // dereferenced at once, so the name must be one registered in reflect.
    const engine::FieldInfo& member(const char* name) const { return *type->findField(name); }
    engine::World world;
    // Points at a component whose object lives in the world; not to be used once a test has
    // destroyed that object.
    Commands* c = nullptr;
    const engine::TypeInfo* type = nullptr;
};

} // namespace

TEST(ConsoleMarkers, EachConstructorGivesItsKind) {
    struct Case {
        ConsoleCommand cmd;
        ConsoleInputType type;
        bool hasKey;
        float min, max;
        const char* selector;
    };
    // What a constructor does not take stays at its default: no key, a 0 to 0 range and an empty
    // selector.
    const Case cases[] = {
        {ConsoleCommand("x"), ConsoleInputType::Button, false, 0, 0, ""},
        {ConsoleCommand("x", engine::KeyCode::W), ConsoleInputType::Button, true, 0, 0, ""},
        {ConsoleCommand("x", 0.0f, 10.0f), ConsoleInputType::Slider, false, 0, 10, ""},
        {ConsoleCommand("x", "Values"), ConsoleInputType::Selector, false, 0, 0, "Values"},
        {ConsoleCommand("x", std::string("W")), ConsoleInputType::Selector, false, 0, 0, "W"},  // a letter as text is no key
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.cmd.Name, "x");
        EXPECT_EQ(k.cmd.Type, k.type);
        EXPECT_EQ(k.cmd.Key.has_value(), k.hasKey);
        EXPECT_EQ(k.cmd.MinValue, k.min);
        EXPECT_EQ(k.cmd.MaxValue, k.max);
        EXPECT_EQ(k.cmd.Selector, k.selector);
    }
    // The loop compares only whether a key is present; this checks which one it is.
    EXPECT_EQ(*cases[1].cmd.Key, engine::KeyCode::W);
    EXPECT_EQ(engine::keyName(engine::KeyCode::W), "w");
    EXPECT_EQ(engine::keyName(engine::KeyCode::BackQuote), "`");
    // Pins the numeric values, so inserting or reordering enumerators ahead of these two makes the
    // test fail.
    EXPECT_EQ(static_cast<int>(ConsoleInputType::Selector), 2);
    EXPECT_EQ(static_cast<int>(AssertionConditionType::Equals), 4);
}

TEST(ConsoleMarkers, SelectorListKeepsItsPairsInOrderThroughTheConversion) {
    SelectorList<int32_t> list;
    list.Add("one", 1);
    list.Add("two", 2);
    list.Add("three", 3);
    // The typed list becomes a list of engine::Value, which must keep both the order and the
    // texts.
    SelectorList<engine::Value> loose = static_cast<SelectorList<engine::Value>>(list);
    ASSERT_EQ(loose.size(), 3u);
    const char* names[] = {"one", "two", "three"};
    for (size_t i = 0; i < 3; ++i) {
        // Indexing gives the text of an entry; its value is reached through pairs(). At i = 0 that
        // is "one" with the value 1, held as a 64-bit integer although the list was filled with
        // int32_t.
        EXPECT_EQ(loose[i], names[i]);
        EXPECT_EQ(loose.pairs()[i].second, engine::Value(static_cast<int64_t>(i + 1)));
    }
    // Three entries make 2 the last valid index, so 3 is the first that must throw.
    EXPECT_THROW((void)list[3], std::out_of_range);
}

TEST_F(Records, EachKindReachesItsMember) {
    const engine::MethodInfo* bump = type->findMethod("Bump", 0);
    const engine::MethodInfo* count = type->findMethod("Count", 0);
    MethodInfoCache button(ConsoleCommand("Bump"), *c, *bump);
    MethodInfoCache label(ConsoleCommand("Count"), *c, *count);
    EXPECT_FALSE(button.IsLabel());
    EXPECT_TRUE(label.IsLabel()) << "a method that returns an integer is a label";
    button.Invoke();
    button.Invoke();
    EXPECT_EQ(c->calls, 2);
    // Two Bump calls came before, so Count returns 2, and its int32_t result arrives as a 64-bit
    // value.
    EXPECT_EQ(label.GetValue(), engine::Value(int64_t{2}));
    label.Invoke();  // calls it, drops the result
    EXPECT_EQ(c->calls, 2);

    PropertyInfoCache speed(ConsoleCommand("Speed", 0.0f, 10.0f), *c, member("Speed"));
    // A double goes into a float member. 0.5 is exact in both types, so the equality check on
    // GetValue below can hold; a number like 0.1 would change on its way through the float.
    speed.SetValue(0.5);
    EXPECT_FLOAT_EQ(c->speed, 0.5f);
    EXPECT_EQ(speed.GetValue(), engine::Value(0.5));

    FieldInfoCache field(ConsoleCommand("Plain", 0.0f, 5.0f), *c, member("plainField"));
    EXPECT_EQ(field.GetValue(), engine::Value(int64_t{3}));
    // The 64-bit value has to be converted to the int32_t member, replacing the initial 3.
    field.SetValue(int64_t{4});
    EXPECT_EQ(c->plainField, 4);

    // The base operations do nothing and give nothing.
    CommandInfoCache base(ConsoleCommand("Base"), *c);
    base.Invoke();
    base.SetValue(1.0);
    // A default-constructed Value stands for "nothing to give"; the test with the destroyed
    // component expects the same result.
    EXPECT_EQ(base.GetValue(), engine::Value{});
    EXPECT_FALSE(base.IsLabel());
    EXPECT_EQ(base.GetLabel(), "");
}

TEST_F(Records, SelectorValuesComeFromTheNamedMethodOrNotAtAll) {
    PropertyInfoCache choice(ConsoleCommand("Choice", "Choices"), *c, member("Choice"));
    std::shared_ptr<ISelectorList> list = choice.GetSelectorValues();
    // Stops the test here on null, since the next lines dereference the list, just as the size
    // check guards the access to entry 1.
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->pairs().size(), 2u);
    EXPECT_EQ(list->pairs()[1].first, "green");
    EXPECT_EQ(list->pairs()[1].second, engine::Value(std::string("g")));

    // Three ways to have no list: a method returning a number, a name that is not registered, and
    // a method returning nothing. Each must end in null and not in an exception.
    for (const char* method : {"NotAList", "NoSuchMethod", "Bump"}) {
        PropertyInfoCache other(ConsoleCommand("Choice", method), *c, member("Choice"));
        EXPECT_EQ(other.GetSelectorValues(), nullptr) << method;
    }
}

TEST_F(Records, ARecordOfADestroyedComponentDoesNothing) {
    // Both records are made while the component is alive; the point is what they do when they
    // outlive it.
    MethodInfoCache button(ConsoleCommand("Bump"), *c, *type->findMethod("Bump", 0));
    PropertyInfoCache speed(ConsoleCommand("Speed", 0.0f, 10.0f), *c, member("Speed"));
    world.destroy(c->object());
    // Has no check of its own: the test passes this step by getting through it without a crash or
    // exception.
    button.Invoke();
    speed.SetValue(2.0);
    // Empty, and not the 2.0 just set: the write was dropped and the read no longer reaches the
    // member.
    EXPECT_EQ(speed.GetValue(), engine::Value{});
    EXPECT_EQ(speed.GetSelectorValues(), nullptr);
}

TEST(ConsoleMarkers, TheGameMarksItsDebugCommandsSwitchesAndTools) {
    // Has to come first, because every lookup below goes through the registry it fills.
    app::registerGameTypes();
    auto& r = engine::Registry::instance();
    struct Method { const char* type; const char* method; const char* name; engine::KeyCode key; };
    for (Method m : {Method{"GameController", "WinLevel_Cmd", "Win level", engine::KeyCode::W},
                     Method{"GameController", "LoseLevel_Cmd", "Lose level", engine::KeyCode::L},
                     Method{"GameController", "GotoShop_Cmd", "Open shop", engine::KeyCode::S},
                     Method{"GameController", "AddCoins_Cmd", "Add 1000 coins", engine::KeyCode::None},
                     Method{"ZorazCore", "FramesPerSecond_Cmd", "Frames per second", engine::KeyCode::None},
                     Method{"ZorazLoader", "OpenKitDemo_Cmd", "Open UI kit demo", engine::KeyCode::None}}) {
        const engine::MethodInfo* mi = r.find(m.type)->findMethod(m.method, 0);
        ASSERT_NE(mi, nullptr) << m.method;
        const ConsoleCommand* cmd = engine::findMarker<ConsoleCommand>(mi->markers);
        ASSERT_NE(cmd, nullptr) << m.method;
        EXPECT_EQ(cmd->Name, m.name);
        EXPECT_EQ(cmd->Type, ConsoleInputType::Button);
        // A command without a hotkey has an empty Key, which value_or turns into None so that it
        // compares equal to the table's entry.
        EXPECT_EQ(cmd->Key.value_or(engine::KeyCode::None), m.key) << m.method;
    }
    struct Property { const char* type; const char* property; ConsoleInputType kind; const char* selector; };
    for (Property p : {Property{"ZorazCore", "TimeScale", ConsoleInputType::Slider, ""},
                       Property{"GameController", "LevelChoice", ConsoleInputType::Selector, "LevelChoices"},
                       Property{"PeltoProvider", "AdFill", ConsoleInputType::Selector, "FillChoices"},
                       Property{"AutoplaySwitch", "Bot", ConsoleInputType::Selector, "BotChoices"}}) {
        const engine::FieldInfo* f = r.find(p.type)->findField(p.property);
        ASSERT_NE(f, nullptr) << p.property;
        // findField returns plain fields as well, so this makes sure the entry goes through a
        // getter and setter.
        EXPECT_TRUE(f->isProperty);
        const ConsoleCommand* cmd = engine::findMarker<ConsoleCommand>(f->markers);
        ASSERT_NE(cmd, nullptr) << p.property;
        EXPECT_EQ(cmd->Type, p.kind) << p.property;
        EXPECT_EQ(cmd->Selector, p.selector);
    }
    // Only the Equals row compares with a value, here 0; the False rows leave it empty, and the
    // marker's Value must then be empty too.
    struct Switch { const char* type; const char* field; AssertionConditionType cond; engine::Value value; };
    for (const Switch& s : {Switch{"ZorazCore", "Debug", AssertionConditionType::False, {}},
                            Switch{"Analytics", "Debug", AssertionConditionType::False, {}},
                            Switch{"Rewarded", "Debug", AssertionConditionType::False, {}},
                            Switch{"ZorazLoader", "LoadDevLevel", AssertionConditionType::False, {}},
                            Switch{"ShopTabViewBase", "NumFakeItems", AssertionConditionType::Equals, int64_t{0}},
                            Switch{"ZorazConsole", "Enabled", AssertionConditionType::False, {}}}) {
        const engine::FieldInfo* f = r.find(s.type)->findField(s.field);
        ASSERT_NE(f, nullptr) << s.type << "." << s.field;
        const AssertAttribute* a = engine::findMarker<AssertAttribute>(f->markers);
        ASSERT_NE(a, nullptr) << s.type << "." << s.field;
        // Both halves matter: the kind of condition and the value it compares with. For
        // NumFakeItems that means Equals together with 0.
        EXPECT_EQ(a->Type, s.cond);
        EXPECT_EQ(a->Value, s.value);
    }
}
