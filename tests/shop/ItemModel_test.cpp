// Item and inventory models on their own, and the shipped shop data.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/render/texture.h"
#include "platform/scene/assets.h"
#include "platform/storage/storage.h"
#include "shop/InventoryModel.h"
#include "shop/ItemModel.h"

namespace app {
void registerGameTypes();
}

namespace {

using Models::InventoryModel;
using Models::ItemModel;
using Models::ItemType;

// A default item is unlocked even at progress 0; for the others 99 is still locked and 100 is the
// first unlocked value.
TEST(ItemModel, UnlockedAtFullProgressOrWhenDefault) {
    struct Case {
        int progress;
        bool isDefault;
        bool unlocked;
    } cases[] = {{0, true, true}, {99, false, false}, {100, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        ItemModel m;
        m.UnlockProgress = c.progress;
        m.IsDefault = c.isDefault;
        EXPECT_EQ(m.IsUnlocked(), c.unlocked) << c.progress << " " << c.isDefault;
    }
}

TEST(ItemModel, ResetOwnsExactlyTheDefaultItems) {
    for (bool isDefault : {true, false}) {
        ItemModel m;
        m.IsDefault = isDefault;
        // Starts as the opposite of what Reset must leave, so a Reset that ignored the field would
        // fail in both rounds. The fields below likewise start away from their reset values.
        m.IsPurchased = !isDefault;
        m.UnlockProgress = 40;
        m.UnlockSuggested = true;
        m.ViewSelected = true;
        m.Reset();
        EXPECT_EQ(m.IsPurchased, isDefault);
        EXPECT_EQ(m.UnlockProgress, 0);
        EXPECT_FALSE(m.UnlockSuggested);
        EXPECT_FALSE(m.ViewSelected);
    }
}

TEST(InventoryModel, OneSelectionPerTypeAndNoneAfterReset) {
    ItemModel a, b, c;
    a.Type = b.Type = ItemType{0};
    c.Type = ItemType{1};
    InventoryModel inv;
    inv.SaveSelectItem(&a);
    inv.SaveSelectItem(&c);
    // b shares type 0 with a and replaces it, while c of type 1, selected in between, stays. None
    // of the three is purchased: the inventory does not check ownership itself.
    inv.SaveSelectItem(&b);
    EXPECT_EQ(inv.GetSelectedItem(ItemType{0}), &b);
    EXPECT_EQ(inv.GetSelectedItem(ItemType{1}), &c);
    EXPECT_EQ(inv.GetSelectedItem(ItemType{2}), nullptr);
    inv.Reset();
    EXPECT_EQ(inv.GetSelectedItem(ItemType{0}), nullptr);
    EXPECT_EQ(inv.GetSelectedItem(ItemType{1}), nullptr);
}

// What the screens and the unlock cycle rely on in the shipped data.
TEST(ShippedShopData, TwoTypesOfSixItemsWithDefaultsUnlockablesAndPictures) {
    app::registerGameTypes();
    engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
    auto loaded = engine::Assets::get<InventoryModel>("shop/Inventory.asset.json");
    ASSERT_TRUE(loaded) << loaded.problem().text();
    InventoryModel* inv = *loaded;
    // Counts keyed by type number. A type with no default or unlockable item reads as 0 through
    // operator[] below, so it fails the checks instead of throwing.
    std::map<int, int> perType, defaults, unlockables;
    std::set<std::string> names;
    for (auto& ref : inv->Items) {
        ASSERT_TRUE(ref) << "an item of the inventory did not load";
        ItemModel& m = *ref;
        EXPECT_TRUE(names.insert(m.assetName).second) << "two items share the save file " << m.assetName;
        const int t = static_cast<int>(m.Type);
        perType[t]++;
        if (m.IsDefault) defaults[t]++;
        // A default item flagged unlockable is left out, which keeps the defaults and unlockables
        // apart for the subtraction at the end.
        if (m.Unlockable && !m.IsDefault) {
            unlockables[t]++;
            // With these bounds an item takes from 3 steps (35, 70, then 105 cut to 100) to 5
            // steps (5 x 20) to unlock.
            EXPECT_GE(m.UnlockAmount, 20) << m.assetName;
            EXPECT_LE(m.UnlockAmount, 35) << m.assetName;
        }
        for (auto* pic : {m.Thumb.get(), m.UnlockEmpty.get(), m.UnlockFull.get()}) {
            ASSERT_NE(pic, nullptr) << m.assetName << " lacks a picture";
            EXPECT_GT(pic->width, 0);
            // Four values per pixel with no row padding: a 2 x 2 picture holds 16.
            EXPECT_EQ(pic->pixels.size(), static_cast<size_t>(pic->width * pic->height * 4));
        }
    }
    ASSERT_GE(perType.size(), 2u);
    for (auto& [type, n] : perType) {
        EXPECT_GE(n, 6) << "type " << type;
        EXPECT_EQ(defaults[type], 1) << "type " << type;
        EXPECT_GE(unlockables[type], 2) << "type " << type;
        // What is neither default nor unlockable: 6 items with 1 default and 2 unlockables leave 3
        // plain ones.
        EXPECT_GE(n - defaults[type] - unlockables[type], 1) << "type " << type << " has no plain item";
    }
    // Comes after the last use of inv and its items, which were obtained from Assets.
    engine::Assets::clear();
    engine::Storage::setDataFolder("assets");
}

} // namespace
