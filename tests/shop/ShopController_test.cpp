// The shop's rules over hand-made items: unlock progress and its candidate, ties, offers,
// purchases and selections, the files each operation writes, and loading them back.
#include <memory>
#include <string>
#include <vector>

#include "../flow/flow_test_support.h"
#include "flow/SaveMeEx.h"
#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/reflect/registry.h"
#include "shop/InventoryModel.h"
#include "shop/ItemModel.h"
#include "shop/ShopController.h"

namespace app {
void registerGameTypes();
}

namespace {

using Controllers::ShopController;
using Models::InventoryModel;
using Models::ItemModel;
using Models::ItemType;

// Filled by position: {"A", 0, 1, false, true, 1, 100} is type 0, order 1, not default,
// unlockable, unlock order 1, amount 100. Trailing fields may be left out.
struct ItemSetup {
    const char* name;
    int type = 0;
    int order = 0;
    bool isDefault = false;
    bool unlockable = false;
    int unlockOrder = 0;
    int unlockAmount = 0;
};

// Owns the items and the inventory, which outlive each world, so start() can be called again over
// the same models and save files. Tests call add() for their items first, then start(), then work
// through shop.
struct Shop : flowtest::StorageFixture {
    // Held by pointer so that an item keeps its address when the vector grows; the inventory and
    // the tests keep raw pointers to them.
    std::vector<std::unique_ptr<ItemModel>> items;
    InventoryModel inventory;
    std::unique_ptr<engine::World> world;
    // Belongs to the world; start() destroys the old controller and points this at the new one.
    ShopController* shop = nullptr;

    void SetUp() override {
        StorageFixture::SetUp();
        app::registerGameTypes();
        // Gives the selection its file name, Inventory.save.
        inventory.assetName = "Inventory";
    }
    void TearDown() override {
        world.reset();
        StorageFixture::TearDown();
    }
    // The order of the calls is the list order, which decides ties and the order of offers.
    ItemModel* add(const ItemSetup& s) {
        auto m = std::make_unique<ItemModel>();
        m->assetName = s.name;
        m->Type = static_cast<ItemType>(s.type);
        m->Order = s.order;
        m->IsDefault = s.isDefault;
        m->Unlockable = s.unlockable;
        m->UnlockOrder = s.unlockOrder;
        m->UnlockAmount = s.unlockAmount;
        engine::AssetRef<ItemModel> ref;
        // The reference only points at the item; ownership goes to items below.
        ref.ptr = m.get();
        inventory.Items.push_back(ref);
        items.push_back(std::move(m));
        return items.back().get();
    }
    // A fresh run: a new controller loads the inventory and the items from their files.
    void start() {
        world.reset();
        world = std::make_unique<engine::World>();
        // The build bracket lets Model be set before the controller starts up. Outside one, as in
        // the last test here, the missing inventory has already been logged when addComponent
        // returns.
        world->beginBuild();
        shop = &world->createObject("Shop").addComponent<ShopController>();
        shop->Model.ptr = &inventory;
        world->endBuild();
        // Drops records made while loading, so savedFiles() lists only what the test's own calls
        // write.
        engine::Trace::clearCaptured();
    }
    ItemModel* item(const std::string& name) const { return shop->FindItem(name); }
    // File names in the order they were written, one entry per write.
    std::vector<std::string> savedFiles() const {
        std::vector<std::string> out;
        for (auto& r : records("save")) {
            auto j = engine::parseJson(r);
            out.push_back(j.value["file"].get<std::string>());
        }
        return out;
    }
    static std::vector<std::string> names(const std::vector<ItemModel*>& list) {
        std::vector<std::string> out;
        for (auto* i : list) out.push_back(i->assetName);
        return out;
    }
};

TEST_F(Shop, ProgressIsKeptWithin0And100AndUnlocksAt100) {
    struct Case {
        int start, amount, end;
        bool unlocked;
        // The whole text of A.save after the step. A field at its default value is left out, so
        // progress 0 gives an empty object.
        const char* file;
    } cases[] = {
        {10, -30, 0, false, R"({})"},
        {0, 25, 25, false, R"({"UnlockProgress":25})"},
        {98, 1, 99, false, R"({"UnlockProgress":99})"},
        {75, 25, 100, true, R"({"UnlockProgress":100})"},
        {90, 30, 100, true, R"({"UnlockProgress":100})"},
    };
    // The amount 0 is a placeholder; each row sets its own.
    ItemModel* a = add({"A", 0, 0, false, true, 1, 0});
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.amount));
        // Written straight to the model the controller works on. The fourth row leaves the item
        // unlocked at 100, and going back to 90 makes it a candidate again for the fifth.
        a->UnlockProgress = c.start;
        a->UnlockAmount = c.amount;
        ASSERT_EQ(shop->GetCurrentUnlockableItem(), a);
        shop->IncreaseUnlockProgress();
        EXPECT_EQ(a->UnlockProgress, c.end);
        EXPECT_EQ(a->IsUnlocked(), c.unlocked);
        EXPECT_EQ(read("A.save"), c.file);
    }
    EXPECT_EQ(shop->GetCurrentUnlockableItem(), nullptr) << "an unlocked item is no candidate";
    engine::Trace::clearCaptured();
    shop->IncreaseUnlockProgress();  // nothing left: nothing changes, nothing is written
    EXPECT_TRUE(records("save").empty());
}

// At 50 a step each candidate takes two calls. Default and Plain have the lowest unlock orders, 0
// and 1, so they would come first if they counted. First and Second tie at 5 and First was added
// earlier; Late has 9 and waits, although it stands before both in the list.
TEST_F(Shop, ProgressGoesToTheLowestUnlockOrderAndTheEarlierItemOnATie) {
    add({"Default", 0, 0, true, true, 0, 50});  // default: owned from the start, never a candidate
    add({"Late", 0, 1, false, true, 9, 50});
    add({"First", 1, 2, false, true, 5, 50});
    add({"Second", 0, 3, false, true, 5, 50});
    add({"Plain", 0, 4, false, false, 1, 50});  // not unlockable
    start();
    std::vector<std::string> receivers;
    for (int i = 0; i < 7; ++i) {
        ItemModel* c = shop->GetCurrentUnlockableItem();
        // Read before the step, because the step that completes an item moves the candidate on.
        // The seventh round finds none and records a dash.
        receivers.push_back(c ? c->assetName : "-");
        shop->IncreaseUnlockProgress();
    }
    EXPECT_EQ(receivers, (std::vector<std::string>{"First", "First", "Second", "Second", "Late", "Late", "-"}));
    EXPECT_EQ(item("Default")->UnlockProgress, 0);
    EXPECT_EQ(item("Plain")->UnlockProgress, 0);
}

TEST_F(Shop, TheUnlockScreenOffersEachUnlockedUnownedItemOnceInListOrder) {
    add({"Default", 0, 0, true});
    add({"A", 0, 1, false, true, 1, 100});
    add({"B", 0, 2, false, true, 2, 100});
    add({"C", 0, 3, false, true, 3, 100});
    start();
    EXPECT_EQ(shop->GetLastUnlockedItemToShow(), nullptr) << "the default item is owned, so never offered";
    // The amount is 100, so each call unlocks one item: A, then B, then C.
    shop->IncreaseUnlockProgress();
    shop->IncreaseUnlockProgress();
    shop->IncreaseUnlockProgress();
    // Despite the name, the item returned is the first one in list order still to be offered, not
    // the latest unlocked, which is C.
    ASSERT_EQ(shop->LastUnlockedItemToShowName(), "A");
    // Marks the item as offered and saves it at once, so the next query moves on to B.
    shop->SuggestUnlock(item("A"));
    EXPECT_EQ(read("A.save"), R"({"UnlockProgress":100,"UnlockSuggested":true})");
    ASSERT_EQ(shop->LastUnlockedItemToShowName(), "B");
    shop->PurchaseItem(item("B"));  // claimed without an offer: owned items are not offered
    EXPECT_EQ(shop->LastUnlockedItemToShowName(), "C");
    shop->SuggestUnlock(item("C"));
    EXPECT_EQ(shop->GetLastUnlockedItemToShow(), nullptr);
    EXPECT_FALSE(item("A")->IsPurchased) << "declined: unlocked but not owned";
}

TEST_F(Shop, SelectListsOneTypeByOrderKeepingTiesInListOrder) {
    // Added out of order on purpose, with R1 of another type in between. S1a and S1b share order 1
    // and must come out as they were added.
    add({"S3", 0, 3});
    add({"R1", 1, 1});
    add({"S1a", 0, 1});
    add({"S1b", 0, 1});
    add({"S0", 0, 0});
    start();
    EXPECT_EQ(names(shop->Select(ItemType{0})), (std::vector<std::string>{"S0", "S1a", "S1b", "S3"}));
    EXPECT_EQ(names(shop->Select(ItemType{1})), (std::vector<std::string>{"R1"}));
    // A type number no item has gives an empty list.
    EXPECT_TRUE(shop->Select(static_cast<ItemType>(7)).empty());
    auto list = shop->Select(ItemType{1});
    list.push_back(nullptr);  // the caller's own list: the inventory is untouched
    EXPECT_EQ(inventory.Items.size(), 5u);
}

TEST_F(Shop, OnlyOwnedItemsBecomeTheSelectionAndAPurchaseReplacesIt) {
    ItemModel* skin0 = add({"SkinDefault", 0, 0, true});
    ItemModel* skin1 = add({"SkinMint", 0, 1});
    ItemModel* ring0 = add({"RingDefault", 1, 0, true});
    start();
    std::vector<ItemModel*> raised;
    // Notes each selection the inventory announces. The refused attempt on skin1 must leave no
    // entry, so the final list has three.
    inventory.ItemSelectedEvent.add(this, {}, [&](ItemModel* m) { raised.push_back(m); });

    shop->SaveSelectedItem(skin1);  // not owned: nothing, not even a file
    EXPECT_EQ(inventory.GetSelectedItem(ItemType{0}), nullptr);
    EXPECT_TRUE(records("save").empty());

    shop->SaveSelectedItem(skin0);
    shop->SaveSelectedItem(ring0);
    // The keys are type numbers, and each entry holds the saved fields of the selected item but
    // not its name. Both items are defaults, owned since the start, hence IsPurchased.
    EXPECT_EQ(read("Inventory.save"),
              R"({"SelectedItems":{"0":{"IsPurchased":true},"1":{"IsPurchased":true}}})");
    engine::Trace::clearCaptured();

    shop->PurchaseItem(skin1);
    // The purchase saves the item first; making it the selection then writes the inventory.
    EXPECT_EQ(savedFiles(), (std::vector<std::string>{"SkinMint.save", "Inventory.save"}));
    EXPECT_EQ(read("SkinMint.save"), R"({"IsPurchased":true})");
    EXPECT_EQ(inventory.GetSelectedItem(ItemType{0}), skin1);
    EXPECT_EQ(inventory.GetSelectedItem(ItemType{1}), ring0) << "other types keep their selection";
    EXPECT_EQ(raised, (std::vector<ItemModel*>{skin0, ring0, skin1}));
}

TEST_F(Shop, ARestartLoadsProgressOffersAndOwnershipButNoSelection) {
    add({"Default", 0, 0, true});
    add({"A", 0, 1, false, true, 1, 30});
    add({"B", 0, 2, false, true, 2, 30});
    start();
    // The step of 30 goes to A, which has the lower unlock order. B is then suggested and
    // purchased at progress 0: neither call asks for an unlocked item.
    shop->IncreaseUnlockProgress();
    shop->SuggestUnlock(item("B"));
    shop->PurchaseItem(item("B"));
    shop->SaveSelectedItem(item("Default"));
    // The run's memory goes; the files stay. A hand-edited file holds an impossible progress.
    for (auto& i : items) {
        // Values the files do not hold, so whatever the checks find afterwards must come from the
        // reset or from loading.
        i->UnlockProgress = 77;
        i->IsPurchased = false;
        i->UnlockSuggested = false;
    }
    write("Default.save", R"({"UnlockProgress":250})");
    start();
    EXPECT_EQ(item("A")->UnlockProgress, 30);
    EXPECT_TRUE(item("B")->IsPurchased);
    EXPECT_TRUE(item("B")->UnlockSuggested);
    // B's progress was 0 when saved and zero is left out of the file, so only a reset before
    // loading can turn the 77 into 0.
    EXPECT_EQ(item("B")->UnlockProgress, 0);
    EXPECT_TRUE(item("Default")->IsPurchased) << "a default item is owned after every reset";
    EXPECT_EQ(item("Default")->UnlockProgress, 100) << "kept within 0..100";
    EXPECT_EQ(inventory.GetSelectedItem(ItemType{0}), nullptr) << "the selection is written, not read back";
}

TEST_F(Shop, ScenarioCallsNameItemsByTheirAssetName) {
    add({"Default", 0, 0, true});
    add({"A", 0, 1, false, true, 1, 100});
    start();
    const engine::TypeInfo* t = engine::Registry::instance().find("ShopController");
    ASSERT_NE(t, nullptr);
    // Methods are looked up by name and argument count.
    const engine::MethodInfo* inc = t->findMethod("IncreaseUnlockProgress", 0);
    const engine::MethodInfo* name = t->findMethod("LastUnlockedItemToShowName", 0);
    const engine::MethodInfo* buy = t->findMethod("PurchaseItem", 1);
    ASSERT_TRUE(inc && name && buy);
    EXPECT_TRUE(inc->invoke(shop, {}));
    EXPECT_EQ(name->invoke(shop, {}).valueOr({}), engine::Value(std::string("A")));
    // The call passes a string, and the item of that asset name is the one purchased.
    EXPECT_TRUE(buy->invoke(shop, {std::string("A")}));
    EXPECT_TRUE(item("A")->IsPurchased);
    // Zeroes the count, so the single error expected below comes from the unknown name.
    engine::Log::resetCounts();
    (void)buy->invoke(shop, {std::string("Nope")});  // logged; what it returns is not the point
    EXPECT_EQ(engine::Log::errorCount(), 1);
}

TEST_F(Shop, WithoutAnInventoryTheShopIsEmptyAndSaysSo) {
    world = std::make_unique<engine::World>();
    // Added without start(), so Model stays unset and start-up logs exactly one error. The calls
    // that follow must do nothing, even when handed a null item.
    shop = &world->createObject("Shop").addComponent<ShopController>();
    EXPECT_EQ(engine::Log::errorCount(), 1);
    EXPECT_EQ(shop->GetCurrentUnlockableItem(), nullptr);
    EXPECT_TRUE(shop->Select(ItemType{0}).empty());
    shop->IncreaseUnlockProgress();
    shop->PurchaseItem(nullptr);
    shop->SaveSelectedItem(static_cast<ItemModel*>(nullptr));
    EXPECT_TRUE(records("save").empty());
}

} // namespace
