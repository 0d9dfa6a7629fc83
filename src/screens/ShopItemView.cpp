/*
 * Draws one shop cell from its item model and turns a press into a selection. Refresh works out
 * the overlays and the thumbnail from the model and takes the selection frame away, so whoever
 * wants the frame must show it again afterwards. Select moves the frame from the other cells of
 * the same type to this one, then hands the item to the tab above it, which gives the feedback and
 * has the choice saved.
 */
#include "screens/ShopItemView.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "screens/ShopTabViewBase.h"

namespace Views::Shop {

namespace {
void setOn(const engine::Ref<engine::Image>& i, bool on) {
    if (engine::Image* p = i.get()) p->setEnabled(on);
}
} // namespace

void ShopItemView::Refresh() {
    Models::ItemModel* m = Model.get();
    bool purchased = m && m->IsPurchased;
    bool unlocked = m && m->IsUnlocked();
    // At most one overlay is on: neither purchased nor unlocked gives the hidden one, unlocked but
    // not purchased the locked one, purchased none. A cell without a model counts as neither and
    // looks hidden.
    setOn(HiddenImage, !purchased && !unlocked);
    setOn(LockedImage, !purchased && unlocked);
    setOn(SelectedImage, false);
    if (engine::Image* thumb = ThumbImage.get()) {
        engine::Texture* tex = m ? m->Thumb.get() : nullptr;
        thumb->setSprite(tex, m ? m->Thumb.path : std::string());
        // An image without a picture would draw a plain rectangle: a cell without a
        // thumbnail (a placeholder) shows none.
        thumb->setEnabled(tex != nullptr);
        thumb->color = (unlocked && !purchased) ? LockedColor : engine::Color::white();
    }
}

void ShopItemView::Select() {
    Models::ItemModel* m = Model.get();
    if (!m) return;
    // Runs before ShowSelectionFrame because the search can also find this cell, whose own frame
    // would otherwise go off again. Cells of other item types keep their frames, so each type has
    // its own selection.
    for (ShopItemView* v : world().findAll<ShopItemView>(false))
        if (v->Model && v->Model->Type == m->Type) v->Deselect();
    ShowSelectionFrame();
    // A cell outside a tab only gets its frame: nothing is recorded or saved.
    if (auto* tab = getComponentInParent<ShopTabViewBase>()) tab->OnItemSelected(m);
}

void ShopItemView::ShowSelectionFrame() {
    if (Model) Model->ViewSelected = true;
    setOn(SelectedImage, true);
}

void ShopItemView::Deselect() {
    if (Model) Model->ViewSelected = false;
    setOn(SelectedImage, false);
}

void ShopItemView::reflect(engine::TypeBuilder<ShopItemView>& t) {
    t.fullName("Views.Shop.ShopItemView");
    t.field("Model", &ShopItemView::Model);
    t.field("UnlockedImage", &ShopItemView::UnlockedImage);
    t.field("HiddenImage", &ShopItemView::HiddenImage);
    t.field("LockedImage", &ShopItemView::LockedImage);
    t.field("SelectedImage", &ShopItemView::SelectedImage);
    t.field("ThumbImage", &ShopItemView::ThumbImage);
    t.field("LockedColor", &ShopItemView::LockedColor);
    t.method("Refresh", &ShopItemView::Refresh);
    t.method("Select", &ShopItemView::Select);
    t.method("Deselect", &ShopItemView::Deselect);
}

} // namespace Views::Shop
