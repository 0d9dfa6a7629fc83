// Binary object files and the save manager: round trip, and every kind of bad file gives a
// fresh record instead of a crash.
#include "flow/JsonHelper.h"
#include "flow/ObjectSerializer.h"
#include "flow/SaveManager.h"
#include "flow_test_support.h"
#include "platform/core/clock.h"

namespace {

using Kernel::ObjectSerializer;
using Kernel::SaveData;

// Registers SaveData, which the encoder looks up by type, and freezes the clock so that dates
// written by the save manager can be compared exactly. The clock source is static, so TearDown()
// has to give the system time back to the tests that follow.
struct Binary : flowtest::StorageFixture {
    void SetUp() override {
        StorageFixture::SetUp();
        engine::Registry::instance().add<SaveData>();
        engine::Clock::setSource([] { return int64_t{638000000000000000}; });
    }
    void TearDown() override {
        engine::Clock::useSystemTime();
        StorageFixture::TearDown();
    }
};

TEST_F(Binary, RoundTripAndAbsentValue) {
    SaveData d;
    d.startDate = "1";
    d.level = -7;
    d.coins = 1500;
    d.guns = {"blade", "", "foam"};
    ASSERT_TRUE(ObjectSerializer::Save("slot", &d));
    auto back = ObjectSerializer::Load<SaveData>("slot");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->startDate, "1");
    EXPECT_EQ(back->level, -7);
    EXPECT_EQ(back->coins, 1500);
    EXPECT_EQ(back->guns, d.guns);

    // A saved null is a value of its own and loads as an empty optional. A slot that was never
    // saved gives a fresh record instead, so callers can tell the two apart.
    ASSERT_TRUE(ObjectSerializer::Save<SaveData>("empty", nullptr));
    EXPECT_FALSE(ObjectSerializer::Load<SaveData>("empty").has_value());
    auto missing = ObjectSerializer::Load<SaveData>("never");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->coins, 0);
}

TEST_F(Binary, EveryDamagedFileGivesAFreshRecord) {
    SaveData d;
    d.coins = 9;
    d.guns = {"x"};
    std::string good = ObjectSerializer::Encode(*engine::Registry::instance().find<SaveData>(), &d);
    // Truncated, extended or foreign files: a fresh record.
    std::vector<std::string> bad{"", "ZOB", "XXXX", good + "?", std::string("ZOB1\x0b\xff\xff\xff\x7f", 9)};
    // Adds each proper prefix of a valid file, from one byte up to one byte short. The empty file
    // is already in the list.
    for (size_t cut = 1; cut < good.size(); ++cut) bad.push_back(good.substr(0, cut));
    for (const std::string& b : bad) {
        write("bad.save", b);
        auto r = ObjectSerializer::Load<SaveData>("bad");
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->coins, 0);
        EXPECT_TRUE(r->guns.empty());
    }
    // One byte flipped anywhere: decoding stays inside the bytes (the sanitizers watch) and
    // never makes up more than the file held.
    for (size_t i = 4; i < good.size(); ++i) {
        std::string b = good;
        // XOR with a non-zero value changes the byte for certain, so no round tests the intact
        // file by accident.
        b[i] = static_cast<char>(b[i] ^ 0x5a);
        write("bad.save", b);
        auto r = ObjectSerializer::Load<SaveData>("bad");
        // An empty optional is accepted too, since a changed byte can turn the content into an
        // absent value. The other fields may decode to different numbers, so only the list's size
        // is checked: the file held one entry.
        if (r) {
            EXPECT_LE(r->guns.size(), 1u);
        }
    }
}

TEST_F(Binary, AFileOfAnotherTypeIsNotUsed) {
    Kernel::SaveDataBase base;
    base.startDate = "5";
    ASSERT_TRUE(ObjectSerializer::Save("other", &base));
    // The file records which type it holds. A SaveDataBase is not taken for the derived SaveData,
    // so the stored "5" is dropped and a fresh record comes back.
    EXPECT_EQ(ObjectSerializer::Load<SaveData>("other")->startDate, "");
}

TEST_F(Binary, SaveManagerDates) {
    Kernel::SaveManager m;
    EXPECT_EQ(m.GetSavePath(), file("game.save"));
    auto fresh = m.LoadGame<SaveData>();
    // With no file yet, only the launch date is filled in from the clock; startDate stays empty.
    EXPECT_EQ(fresh->startDate, "");
    EXPECT_EQ(fresh->lastLaunchDate, "638000000000000000");

    SaveData d;
    d.startDate = "12";
    d.coins = 3;
    // Saving through a base reference must still write the full SaveData. A file marked as
    // SaveDataBase would not be accepted as SaveData when read, as the test above shows, and the
    // coins would be lost.
    const Kernel::SaveDataBase& asBase = d;
    ASSERT_TRUE(m.SaveGame(asBase));  // the record's own type is stored
    SaveData* got = m.Get<SaveData>();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->coins, 3);
    EXPECT_EQ(got->startDate, "12");

    write("game.save", "garbage");
    auto broken = m.LoadGame<SaveData>();
    // An unreadable file differs from a missing one: the fresh record gets the current date as its
    // startDate.
    EXPECT_EQ(broken->startDate, "638000000000000000");
    EXPECT_EQ(broken->coins, 0);

    m.ClearSaves();
    EXPECT_FALSE(engine::Storage::exists(file("game.save")));
    m.ClearSaves();  // nothing to delete: no error
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST(JsonHelper, ArraysTravelInsideItems) {
    // A bare array is wrapped in an object with the single member Items. The second argument of
    // the next call turns on indented output, where an empty array still prints as [].
    EXPECT_EQ(Kernel::JsonHelper::ToJson(std::vector<int32_t>{1, 2}), R"({"Items":[1,2]})");
    EXPECT_EQ(Kernel::JsonHelper::ToJson(std::vector<int32_t>{}, true), "{\n    \"Items\": []\n}");
    EXPECT_EQ(Kernel::JsonHelper::FromJson<int32_t>(R"({"Items":[3,4]})").valueOr({}), (std::vector<int32_t>{3, 4}));
    // One bad item fails the whole list instead of being dropped, and the problem's path names it
    // by its zero-based index.
    auto wrongItem = Kernel::JsonHelper::FromJson<int32_t>(R"({"Items":[3,"x"]})");
    ASSERT_FALSE(wrongItem);
    EXPECT_EQ(wrongItem.problem().path, "Items[1]") << wrongItem.problem().text();
    EXPECT_FALSE(Kernel::JsonHelper::FromJson<int32_t>("{"));
}

} // namespace
