// Model files: exact text, member order and omission rules, loading, and the two faults
// (unreadable file, failed write).
#include <cmath>
#include <limits>
#include <map>

#include "flow/SaveMeAttribute.h"
#include "flow/SaveMeEx.h"
#include "flow/models/GameModel.h"
#include "flow_test_support.h"

namespace {

using Kernel::SaveMeAttribute;
using Kernel::SaveMeEx;
using Kernel::ZorazModel;

// The analytics model's saved members, registered out of order on purpose.
class CounterModel : public ZorazModel {
    ENGINE_REFLECT(CounterModel)
public:
    int32_t NumSessions = 0;
    bool GameLauched = false;
    int64_t SessionStartTime = 0;
    bool CurrentLevelStarted = false;
    std::string LastOnlineTime;
    int64_t GameLauchedTime = 0;
    float CurrentLevelTotalPlaytime = 0;
    int64_t CurrentLevelStartTime = 0;
    bool FirstTakenRewardedEver = false;
    int32_t NotSaved = 7;
    // NotSaved is left alone here. It carries no marker either, so neither saving nor loading is
    // concerned with it.
    void Reset() override {
        NumSessions = 0;
        GameLauched = false;
        SessionStartTime = 0;
        CurrentLevelStarted = false;
        LastOnlineTime.clear();
        GameLauchedTime = 0;
        CurrentLevelTotalPlaytime = 0;
        CurrentLevelStartTime = 0;
        FirstTakenRewardedEver = false;
    }
};
void CounterModel::reflect(engine::TypeBuilder<CounterModel>& t) {
    t.base<ZorazModel>();
    t.field("NumSessions", &CounterModel::NumSessions).mark(SaveMeAttribute::kMarker);
    t.field("GameLauched", &CounterModel::GameLauched).mark(SaveMeAttribute::kMarker);
    t.field("SessionStartTime", &CounterModel::SessionStartTime).mark(SaveMeAttribute::kMarker);
    t.field("CurrentLevelStarted", &CounterModel::CurrentLevelStarted).mark(SaveMeAttribute::kMarker);
    t.field("LastOnlineTime", &CounterModel::LastOnlineTime).mark(SaveMeAttribute::kMarker);
    t.field("GameLauchedTime", &CounterModel::GameLauchedTime).mark(SaveMeAttribute::kMarker);
    t.field("CurrentLevelTotalPlaytime", &CounterModel::CurrentLevelTotalPlaytime).mark(SaveMeAttribute::kMarker);
    t.field("CurrentLevelStartTime", &CounterModel::CurrentLevelStartTime).mark(SaveMeAttribute::kMarker);
    t.field("FirstTakenRewardedEver", &CounterModel::FirstTakenRewardedEver).mark(SaveMeAttribute::kMarker);
    // Registered without the marker, so its value 7 never reaches the expected texts below,
    // although 7 is not zero.
    t.field("NotSaved", &CounterModel::NotSaved);
}

// SetUp registers the names of these values. The files hold the names and not the numbers, both
// for a member ("Current":"Skin") and for a map key ("Hat":3).
enum class Slot { Hat = 0, Skin = 1 };

// A record held in a keyed map: only its marked members are written.
struct PieceState {
    ENGINE_REFLECT(PieceState)
public:
    int32_t UnlockProgress = 0;
    bool IsPurchased = false;
    // The default is a non-empty string, so it would show up in the text at once if unmarked
    // members were written.
    std::string Title = "not saved";
    bool operator==(const PieceState&) const = default;
};
void PieceState::reflect(engine::TypeBuilder<PieceState>& t) {
    t.field("UnlockProgress", &PieceState::UnlockProgress).mark(SaveMeAttribute::kMarker);
    t.field("IsPurchased", &PieceState::IsPurchased).mark(SaveMeAttribute::kMarker);
    t.field("Title", &PieceState::Title);
}

// Has the same members as PieceState, but is a model of its own and so is reached through an
// AssetRef and not held by value in a map.
class PieceModel : public ZorazModel {
    ENGINE_REFLECT(PieceModel)
public:
    int32_t UnlockProgress = 0;
    bool IsPurchased = false;
    std::string Title = "not saved";
};
void PieceModel::reflect(engine::TypeBuilder<PieceModel>& t) {
    t.base<ZorazModel>();
    t.field("UnlockProgress", &PieceModel::UnlockProgress).mark(SaveMeAttribute::kMarker);
    t.field("IsPurchased", &PieceModel::IsPurchased).mark(SaveMeAttribute::kMarker);
    t.field("Title", &PieceModel::Title);
}

// Strings, references, maps, lists, enums and floats.
class MixedModel : public ZorazModel {
    ENGINE_REFLECT(MixedModel)
public:
    std::string Text;
    engine::AssetRef<PieceModel> Favourite;
    std::map<std::string, PieceState> ByName;
    std::map<Slot, int32_t> BySlot;
    std::vector<int32_t> Numbers;
    Slot Current = Slot::Hat;
    float Ratio = 0;
    double Precise = 0;
    // Loading depends on this: LoadMe resets the model before it applies the file, and what the
    // file does not set stays as left here. ByName is cleared here and not read back, so it ends
    // up empty.
    void Reset() override {
        Text.clear();
        Favourite = {};
        ByName.clear();
        BySlot.clear();
        Numbers.clear();
        Current = Slot::Hat;
        Ratio = 0;
        Precise = 0;
    }
};
void MixedModel::reflect(engine::TypeBuilder<MixedModel>& t) {
    t.base<ZorazModel>();
    t.field("Text", &MixedModel::Text).mark(SaveMeAttribute::kMarker);
    t.field("Favourite", &MixedModel::Favourite).mark(SaveMeAttribute::kMarker);
    t.field("ByName", &MixedModel::ByName).mark(SaveMeAttribute::kMarker);
    t.field("BySlot", &MixedModel::BySlot).mark(SaveMeAttribute::kMarker);
    t.field("Numbers", &MixedModel::Numbers).mark(SaveMeAttribute::kMarker);
    t.field("Current", &MixedModel::Current).mark(SaveMeAttribute::kMarker);
    t.field("Ratio", &MixedModel::Ratio).mark(SaveMeAttribute::kMarker);
    t.field("Precise", &MixedModel::Precise).mark(SaveMeAttribute::kMarker);
}

struct ModelFiles : flowtest::StorageFixture {
    // The base SetUp goes first, as it creates the storage folder. The types are added again
    // before each test, and Slot needs its names registered before a model using it is written or
    // read.
    void SetUp() override {
        StorageFixture::SetUp();
        Models::registerGameStateNames();
        engine::Registry::instance().add<Models::GameModel>();
        engine::Registry::instance().add<CounterModel>();
        engine::Registry::instance().add<PieceModel>();
        engine::Registry::instance().add<MixedModel>();
        engine::Registry::instance().addEnum<Slot>("Slot", {{"Hat", 0}, {"Skin", 1}});
    }
};

TEST_F(ModelFiles, GameModelWritesOnlyMarkedNonDefaultMembersInNameOrder) {
    Models::GameModel m;
    m.assetName = "GameModel";
    m.Level = 3;
    m.Money = 1500;
    m.Score = 99;  // not marked
    ASSERT_TRUE(SaveMeEx::SaveMe(m));
    EXPECT_EQ(read("GameModel.save"), R"({"Level":3,"Money":1500})");
    auto saves = records("save");
    ASSERT_EQ(saves.size(), 1u);
    // The trace record carries the file text as a JSON string, hence the escaped quotes. Exactly
    // one record is expected for one save.
    EXPECT_NE(saves[0].find(R"("file":"GameModel.save","text":"{\"Level\":3,\"Money\":1500}")"), std::string::npos)
        << saves[0];

    // With both members back at zero no marked member differs from its default, so the whole text
    // shrinks to an empty object.
    m.Level = 0;
    m.Money = 0;
    ASSERT_TRUE(SaveMeEx::SaveMe(m));
    EXPECT_EQ(read("GameModel.save"), "{}");  // saving twice keeps only the second text
    m.BestScore = 5;
    m.Money = -20;
    EXPECT_EQ(SaveMeEx::ToSaveText(m), R"({"BestScore":5,"Money":-20})");
}

// CurrentLevelStarted and CurrentLevelStartTime first differ at "e" against "T". Ignoring case, e
// sorts before t, so Started comes first. A plain byte comparison would put the capital T first
// and swap the two.
TEST_F(ModelFiles, MemberOrderIsCaseBlindByName) {
    CounterModel m;
    m.NumSessions = 4;
    m.GameLauched = true;
    // Far beyond the 32-bit range. The expected text has every digit, not an exponent form such as
    // 6.38e+17.
    m.SessionStartTime = 638000000000000000;
    m.CurrentLevelStarted = true;
    m.LastOnlineTime = "t";
    m.GameLauchedTime = 1;
    m.CurrentLevelTotalPlaytime = 12.5f;
    m.CurrentLevelStartTime = 2;
    m.FirstTakenRewardedEver = true;
    EXPECT_EQ(SaveMeEx::ToSaveText(m),
              R"({"CurrentLevelStarted":true,"CurrentLevelStartTime":2,"CurrentLevelTotalPlaytime":12.5,)"
              R"("FirstTakenRewardedEver":true,"GameLauched":true,"GameLauchedTime":1,"LastOnlineTime":"t",)"
              R"("NumSessions":4,"SessionStartTime":638000000000000000})");
    // Numbers and flags at their defaults are dropped, so an untouched model still writes one
    // member.
    CounterModel d;
    EXPECT_EQ(SaveMeEx::ToSaveText(d), R"({"LastOnlineTime":""})");  // an empty string is a value
}

TEST_F(ModelFiles, ValuesFollowTheTextRules) {
    PieceModel fav;
    fav.IsPurchased = true;
    PieceState a, b;
    a.UnlockProgress = 2;
    b.IsPurchased = true;
    MixedModel m;
    m.Text = "q\"b\\\n\t\x01/\xc3\xa9";
    m.ByName["beta"] = a;
    m.ByName["Alpha"] = b;
    // A record with nothing to write still keeps its key, as "gamma":{}. Inside a record the
    // default members are dropped as usual, so beta shows only UnlockProgress.
    m.ByName["gamma"] = {};
    // A zero map value is written, unlike a zero member of the model.
    m.BySlot[Slot::Skin] = 0;
    m.BySlot[Slot::Hat] = 3;
    m.Numbers = {1, -2, 0};
    m.Current = Slot::Skin;
    // Widened to double, this float is about 0.100000001490116. The expected 0.1 shows that it is
    // written with the digits a float needs.
    m.Ratio = 0.1f;
    m.Precise = 1e-7;
    // Favourite is unset: left out. Map keys sorted case-blind, nested records by their marked
    // members only, nothing left out inside a map.
    EXPECT_EQ(SaveMeEx::ToSaveText(m),
              R"({"ByName":{"Alpha":{"IsPurchased":true},"beta":{"UnlockProgress":2},"gamma":{}},)"
              R"("BySlot":{"Hat":3,"Skin":0},"Current":"Skin","Numbers":[1,-2,0],"Precise":1e-07,"Ratio":0.1,)"
              "\"Text\":\"q\\\"b\\\\\\n\\t\\u0001/\xc3\xa9\"}");
    // A set model reference is written as the model's marked members.
    m = MixedModel{};
    // The reference points at the local fav, which must outlive its use here. The path given
    // beside it does not appear in the text.
    m.Favourite = engine::AssetRef<PieceModel>{&fav, "models/fav.asset.json"};
    // Empty maps, lists and strings are written even when nothing was set, while the enum and both
    // floating-point members at zero are left out.
    EXPECT_EQ(SaveMeEx::ToSaveText(m), R"({"ByName":{},"BySlot":{},"Favourite":{"IsPurchased":true},"Numbers":[],"Text":""})");
}

TEST_F(ModelFiles, LoadResetsThenOverwritesNamedMembersAndSkipsMaps) {
    MixedModel m;
    m.assetName = "Mixed";
    m.ByName["x"].UnlockProgress = 3;
    m.Text = "";
    m.Numbers = {4, 5};
    ASSERT_TRUE(SaveMeEx::SaveMe(m));
    // Changes the model after the save, so that the values checked below can't simply be the ones
    // still in memory.
    m.Text = "changed";
    m.Numbers.clear();
    ASSERT_TRUE(SaveMeEx::LoadMe(m));
    EXPECT_EQ(m.Text, "");
    EXPECT_EQ(m.Numbers, (std::vector<int32_t>{4, 5}));
    EXPECT_TRUE(m.ByName.empty());  // maps are not read back: empty after a restart

    // Gone matches no member and is skipped without an error. Current is read back from its name.
    write("Mixed.save", R"({"Gone":12,"Ratio":2.5,"Current":"Skin"})");
    ASSERT_TRUE(SaveMeEx::LoadMe(m));
    EXPECT_EQ(m.Ratio, 2.5f);
    EXPECT_EQ(m.Current, Slot::Skin);
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST_F(ModelFiles, OnlyMarkedMembersAreReadBack) {
    // A file naming run-time members (by hand, or from another version) must not set them:
    // a saved State would decide what the next start does.
    write("GameModel.save", R"({"State":"Loading","Score":99,"LevelMul":7,"Progress":0.5,"Level":2,"Money":30})");
    Models::GameModel m;
    m.assetName = "GameModel";
    ASSERT_TRUE(SaveMeEx::LoadMe(m));
    // These four are the reset values, not those in the file, which gives each of them something
    // else. Only Level and Money carry the marker and take their value from it.
    EXPECT_EQ(m.State, Models::GameState::Unknown);
    EXPECT_EQ(m.Score, 0);
    EXPECT_EQ(m.LevelMul, 1);
    EXPECT_EQ(m.Progress, 0);
    EXPECT_EQ(m.Level, 2);
    EXPECT_EQ(m.Money, 30);
}

TEST_F(ModelFiles, NonFiniteValuesRoundTripInsteadOfBreakingTheFile) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float ratio; double precise; const char* text; };
    // JSON has no literal for NaN or infinity, so they are written as strings. Each expected piece
    // spans two members, which works because Precise and Ratio are neighbours in name order.
    const Case cases[] = {
        {std::nanf(""), 1.5, R"("Precise":1.5,"Ratio":"NaN")"},
        {inf, -std::numeric_limits<double>::infinity(), R"("Precise":"-Infinity","Ratio":"Infinity")"},
    };
    for (const Case& c : cases) {
        MixedModel m;
        m.assetName = "Mixed";
        m.Ratio = c.ratio;
        m.Precise = c.precise;
        // Text sorts after Ratio and so stands behind the non-finite values in the file. It would
        // be lost if reading stopped at one of them.
        m.Text = "kept";
        ASSERT_TRUE(SaveMeEx::SaveMe(m));
        EXPECT_NE(read("Mixed.save").find(c.text), std::string::npos) << read("Mixed.save");
        MixedModel back;
        back.assetName = "Mixed";
        ASSERT_TRUE(SaveMeEx::LoadMe(back)) << read("Mixed.save");
        EXPECT_EQ(back.Text, "kept") << "the rest of the file is not lost";
        // NaN is unequal to itself, so an equality check would fail even after a correct round
        // trip.
        if (std::isnan(c.ratio)) {
            EXPECT_TRUE(std::isnan(back.Ratio));
        } else {
            EXPECT_EQ(back.Ratio, c.ratio);
        }
        EXPECT_EQ(back.Precise, c.precise);
    }
    EXPECT_EQ(engine::Log::errorCount(), 0);
    EXPECT_EQ(engine::Log::warningCount(), 0) << "nothing is written as null";
}

TEST_F(ModelFiles, MissingFileLeavesResetValues) {
    Models::GameModel m;
    m.assetName = "GameModel";
    m.Money = 40;
    m.BestScore = 9;
    m.State = Models::GameState::Game;
    // A missing file counts as success, so a first start is no error. The reset has still run:
    // Money and State go back, but BestScore keeps its 9 because the model's Reset does not touch
    // it.
    ASSERT_TRUE(SaveMeEx::LoadMe(m));
    EXPECT_EQ(m.Money, 0);
    EXPECT_EQ(m.BestScore, 9);
    EXPECT_EQ(m.State, Models::GameState::Unknown);
}

TEST_F(ModelFiles, UnreadableFileKeepsResetValuesAndIsReportedOnce) {
    // In turn: a cut-off object, a root that is not an object, a member of the wrong type, bytes
    // that are not UTF-8, and an empty file.
    const char* texts[] = {R"({"Level":)", "[1,2]", R"({"Level":"three","Money":5})", "\xff\xfe", ""};
    for (const char* text : texts) {
        // Counts are cleared for each text, so the single error expected below belongs to this one
        // alone.
        engine::Log::resetCounts();
        std::vector<std::string> messages;
        // The sink refers to the local messages vector, so it has to be removed before this round
        // ends. That is done right after the load, ahead of any assertion that could leave the
        // test early.
        engine::Log::setSink([&](engine::LogLevel, const std::string& msg) { messages.push_back(msg); });
        write("GameModel.save", text);
        Models::GameModel m;
        m.assetName = "GameModel";
        m.Money = 77;
        EXPECT_FALSE(SaveMeEx::LoadMe(m)) << text;
        engine::Log::setSink({});
        // Zero and not 77 shows that the reset ran. For the third text it also shows that the
        // valid Money of 5 beside the bad Level was not kept.
        EXPECT_EQ(m.Money, 0) << text;
        EXPECT_EQ(m.Level, 0) << text;
        EXPECT_EQ(engine::Log::errorCount(), 1) << text;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(file("GameModel.save")), std::string::npos) << messages[0];
        // The next save replaces the broken file.
        m.Level = 2;
        ASSERT_TRUE(SaveMeEx::SaveMe(m));
        EXPECT_EQ(read("GameModel.save"), R"({"Level":2})");
    }
}

TEST_F(ModelFiles, FailedWriteKeepsTheOldFileAndGoesOn) {
    Models::GameModel m;
    m.assetName = "GameModel";
    m.Level = 1;
    ASSERT_TRUE(SaveMeEx::SaveMe(m));
    // Drops the record of the first save, so that the check for no save record speaks only of the
    // failed one.
    engine::Trace::clearCaptured();
    engine::StorageFaults f;
    f.failRename = true;
    engine::Storage::setFaults(f);
    m.AddMoney(50);  // saves inside; must not throw or stop the operation
    engine::Storage::clearFaults();
    // The money stays added in memory although it was not stored. The file still holds the earlier
    // text in full.
    EXPECT_EQ(m.Money, 50);
    EXPECT_EQ(read("GameModel.save"), R"({"Level":1})");
    EXPECT_EQ(engine::Log::errorCount(), 1);
    EXPECT_TRUE(records("save").empty());
    // With the fault gone, the next save writes the whole current state: 50 from the failed
    // attempt plus 1 gives 51, so nothing is lost for good.
    m.AddMoney(1);
    EXPECT_EQ(read("GameModel.save"), R"({"Level":1,"Money":51})");
}

TEST_F(ModelFiles, FileIsNamedAfterTheAsset) {
    Models::GameModel m;
    m.assetName = "Progress";
    // The path is the storage folder joined with the asset name and ".save". Asking for it needs
    // no earlier save.
    EXPECT_EQ(SaveMeEx::GetSavePath(m), file("Progress.save"));
}

TEST_F(ModelFiles, GeneratedIdHasTheUsualForm) {
    Models::GameModel m;
    m.GenerateIdButton();
    ASSERT_EQ(m.Id.size(), 36u);
    for (size_t i = 0; i < m.Id.size(); ++i) {
        // Thirty-two lower-case hex digits in groups of 8, 4, 4, 4 and 12 put the four dashes at
        // these positions: 8, then 8+1+4 = 13, 18 and 23, for 36 characters in all.
        if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(m.Id[i], '-');
        else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(m.Id[i])) && !std::isupper(static_cast<unsigned char>(m.Id[i])));
    }
    std::string first = m.Id;
    m.GenerateIdButton();
    EXPECT_NE(m.Id, first);
}

} // namespace
