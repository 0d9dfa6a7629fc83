// The shop screen on the boot scene: pages and dots per tab, placeholders, selection rules,
// the first fill on the first show, and the close button.
#include "platform/reflect/registry.h"
#include "platform/ui/PageScroller.h"
#include "screens/ShopItemView.h"
#include "screens/ShopTabViewBase.h"
#include "screens/ShopView.h"
#include "screens/TabView.h"
#include "screens_fixture.h"
#include "shop/ShopController.h"

namespace {

using Models::GameState;
using Views::Shop::ShopItemView;
using Views::Shop::ShopTabViewBase;

// A tab whose filling the test drives, next to the shipped ones.
class ProbeTab : public ShopTabViewBase {
    // The macro declares the reflect() that is defined after the class. The using declarations let
    // a test call these two base members directly, without showing the shop.
    ENGINE_REFLECT(ProbeTab)
public:
    using ShopTabViewBase::PopulateItems;
    using ShopTabViewBase::SelectFindViewByModel;
};
void ProbeTab::reflect(engine::TypeBuilder<ProbeTab>& t) { t.base<ShopTabViewBase>(); }

// Tests use either the shipped tabs, filled by opening the shop, or a probe tab, whose item type
// and number of placeholders they choose and which they fill themselves.
struct ShopScreen : screenstest::BootFixture {
    void SetUp() override {
        BootFixture::SetUp();
        toStartMenu();
        // The type is registered here, before any probe() call adds the component.
        engine::Registry::instance().add<ProbeTab>();
    }
    Controllers::ShopController* shop() const { return world->findFirst<Controllers::ShopController>(); }
    ShopTabViewBase* shippedTab(int type) const {
        // Probes are skipped because one can share its item type with a shipped tab, as probe(0,
        // 7) does with the skins. The result is null when no shipped tab has the type.
        for (auto* t : world->findAll<ShopTabViewBase>(true))
            if (static_cast<int>(t->ItemType) == type && !dynamic_cast<ProbeTab*>(t)) return t;
        return nullptr;
    }
    // A probe with the shipped tab's templates, on its own content and dot row.
    ProbeTab& probe(int type, int fakes) {
        // Controller and templates come from the type 0 tab whatever type is asked for, so types 5
        // and 9 need no shipped tab of their own.
        ShopTabViewBase* shipped = shippedTab(0);
        auto& o = world->createObject("Probe", &world->findObject("Canvas")->transform());
        auto& content = world->createObject("Content", &o.transform());
        auto& dots = world->createObject("Dots", &o.transform());
        // The build scope holds back the component's creation step until endBuild(). Without it
        // that step would run before the controller, containers and templates are set.
        world->beginBuild();
        auto& p = o.addComponent<ProbeTab>();
        p.Controller = shipped->Controller;
        p.ItemType = static_cast<Models::ItemType>(type);
        p.NumFakeItems = fakes;
        // Separate containers keep the probe's pages and dots out of the shipped tab's, so the
        // counts in a test are the probe's alone.
        p.Content = &content;
        p.PaginatorContainer = &dots;
        p.ItemViewTemplate = shipped->ItemViewTemplate;
        p.PaginatorItemTemplate = shipped->PaginatorItemTemplate;
        p.ShopPageViewTemplate = shipped->ShopPageViewTemplate;
        world->endBuild();
        return p;
    }
    // Gives one entry per page, in order, holding its number of cells. A tab without pages gives
    // an empty list, not a zero.
    static std::vector<size_t> pageSizes(const ShopTabViewBase& t) {
        std::vector<size_t> out;
        for (auto* page : t.Content->transform().children()) out.push_back(page->childCount());
        return out;
    }
};

TEST_F(ShopScreen, PagesHoldItemsPerPageCellsWithADotEach) {
    // Skins (type 0): 7 items; with 7 placeholders 14 cells.
    auto& fourteen = probe(0, 7);
    fourteen.PopulateItems();
    // 14 cells at 6 a page make two full pages and a last one with 2, hence three dots.
    EXPECT_EQ(pageSizes(fourteen), (std::vector<size_t>{6, 6, 2}));
    EXPECT_EQ(fourteen.PaginatorContainer->transform().childCount(), 3u);

    // Four rings moved to a type of their own, with three placeholders.
    int moved = 0;
    for (auto* item : shop()->Select(static_cast<Models::ItemType>(1)))
        if (moved++ < 4) item->Type = static_cast<Models::ItemType>(5);
    auto& four = probe(5, 3);
    four.PopulateItems();
    EXPECT_EQ(pageSizes(four), (std::vector<size_t>{6, 1}));
    EXPECT_EQ(four.PaginatorContainer->transform().childCount(), 2u);
    frames(1);
    auto cells = four.Content->transform().child(0)->children();
    auto* real = cells[0]->object().getComponent<ShopItemView>();
    // Placeholders follow the real items: cells 0 to 3 are the rings, 4 and 5 are placeholders,
    // and the third placeholder is alone on the second page.
    auto* fake = cells[4]->object().getComponent<ShopItemView>();
    EXPECT_EQ(real->Model->Type, static_cast<Models::ItemType>(5));
    EXPECT_TRUE(fake->HiddenImage->enabled());  // a placeholder: hidden overlay, no thumbnail
    EXPECT_FALSE(fake->ThumbImage->enabled());

    auto& empty = probe(9, 0);
    empty.PopulateItems();
    // With neither items nor placeholders there is no page at all, not one empty page, and so no
    // dot.
    EXPECT_TRUE(pageSizes(empty).empty());
    EXPECT_EQ(empty.PaginatorContainer->transform().childCount(), 0u);
}

TEST_F(ShopScreen, TheFirstShowFillsTheTabsAndTheCloseButtonLeads) {
    auto* skins = shippedTab(0);
    ASSERT_FALSE(skins->Populated());
    model()->Level = 1;
    controller()->Shop();
    ASSERT_TRUE(screen<ShopView>()->IsVisible());
    // Read before any frame has passed, so the fill must happen within the show itself. The 7
    // skins stand as 6 and 1, without placeholders.
    EXPECT_EQ(pageSizes(*skins), (std::vector<size_t>{6, 1}));
    frames(2);
    EXPECT_EQ(skins->ScrollContainer->pageCount(), 2);
    controller()->StartMenu();
    controller()->Shop();
    EXPECT_EQ(pageSizes(*skins), (std::vector<size_t>{6, 1}));  // filled once
    screen<ShopView>()->ButtonClose_Clicked();
    EXPECT_EQ(model()->State, GameState::StartMenu);
}

TEST_F(ShopScreen, SelectingANotPurchasedItemShowsTheFrameAndSavesNothing) {
    controller()->Shop();
    frames(1);
    auto* skins = shippedTab(0);
    std::vector<ShopItemView*> views = skins->getComponentsInChildren<ShopItemView>(false);
    ShopItemView* owned = nullptr;
    ShopItemView* notOwned = nullptr;
    // Takes the first purchased and the first unpurchased item, whichever cells they are in, so
    // the test doesn't depend on the order of the skins.
    for (auto* v : views) {
        if (v->Model->IsPurchased && !owned) owned = v;
        if (!v->Model->IsPurchased && !notOwned) notOwned = v;
    }
    ASSERT_TRUE(owned && notOwned);
    // Drops the records made while the shop opened, so the save and haptic checks below see only
    // what Select() caused.
    engine::Trace::clearCaptured();
    notOwned->Select();
    EXPECT_TRUE(notOwned->SelectedImage->enabled());
    EXPECT_TRUE(notOwned->Model->ViewSelected);
    // The frame and the selection are separate: ViewSelected follows the pressed cell, while the
    // model's selected item changes only for a purchased one.
    EXPECT_EQ(shop()->Model->GetSelectedItem(notOwned->Model->Type), nullptr);
    EXPECT_TRUE(records("save").empty());
    EXPECT_FALSE(records("haptic").empty());  // the Selection feedback still plays

    owned->Select();
    EXPECT_FALSE(notOwned->SelectedImage->enabled());  // one frame per type
    EXPECT_FALSE(notOwned->Model->ViewSelected);
    EXPECT_EQ(shop()->Model->GetSelectedItem(owned->Model->Type), owned->Model.get());
    EXPECT_FALSE(records("save").empty());
}

TEST_F(ShopScreen, ASelectedItemOnTheSecondPageTurnsThePagerThere) {
    // This first show is needed to create the cells, as a tab is empty until the shop has been
    // opened.
    controller()->Shop();
    frames(1);
    auto* skins = shippedTab(0);
    auto* secondPage = skins->Content->transform().child(1);
    auto* view = secondPage->child(0)->object().getComponent<ShopItemView>();
    view->Model->IsPurchased = true;
    // The selection goes straight to the controller, past the cell's Select(). The frame and the
    // page checked below must then come from the next show, which is why the shop is left and
    // opened again.
    shop()->SaveSelectedItem(view->Model.get());
    controller()->StartMenu();
    controller()->Shop();
    // Pages count from 0, so 1 is the second page, where the seventh skin stands.
    EXPECT_EQ(skins->ScrollContainer->currentPage(), 1);
    EXPECT_TRUE(view->SelectedImage->enabled());
}

} // namespace

// The tab drawn on top is the one the player sees: its header is lit, the other is dimmed, and
// pressing the other header swaps them.
TEST_F(ShopScreen, TheTabOnTopHasTheActiveHeaderAndAPressSwapsThem) {
    model()->Level = 1;
    controller()->Shop();
    frames(1);
    std::vector<TabView*> tabs = world->findAll<TabView>(true);
    ASSERT_EQ(tabs.size(), 2u);
    // Writes two characters per tab: A for a lit header, - for a dimmed one and ? for any other
    // colour, then ^ for the tab on top or _ for the one below. "-_A^" means the second tab is on
    // top and lit.
    auto looks = [&] {
        std::string s;
        for (TabView* t : tabs) {
            if (!t->Header) return std::string("no header");
            s += t->Header->color == t->ActiveColor ? 'A' : t->Header->color == t->InactiveColor ? '-' : '?';
            s += t->IsOnTop() ? '^' : '_';
        }
        return s;
    };
    std::string before = looks();
    // Either tab may be on top at first, so both arrangements pass. Two lit headers, or a lit
    // header on the lower tab, match neither.
    EXPECT_TRUE(before == "-_A^" || before == "A^-_") << before;
    // looks() tests the active colour first, so with equal colours a dimmed header would read as
    // lit.
    EXPECT_FALSE(tabs[0]->ActiveColor == tabs[0]->InactiveColor);
    TabView* below = tabs[0]->IsOnTop() ? tabs[1] : tabs[0];
    below->OnButton_Clicked();
    frames(1);
    std::string after = looks();
    // Different from before and still one of the two valid arrangements: together these checks
    // allow only a full swap of header and order.
    EXPECT_NE(after, before);
    EXPECT_TRUE(after == "-_A^" || after == "A^-_") << after;
    EXPECT_TRUE(below->IsOnTop());
}
