#pragma once
// One item cell of the shop: overlays for an item that is not unlocked yet (hidden) or
// unlocked but not owned (locked, with a tinted thumbnail), and a selection frame. A press
// selects the cell; the tab it belongs to records the selection.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Image.h"
#include "shop/ItemModel.h"

namespace Views::Shop {

class ShopItemView : public engine::Component {
    ENGINE_REFLECT(ShopItemView)
public:
    engine::AssetRef<Models::ItemModel> Model;
    engine::Ref<engine::Image> UnlockedImage;
    engine::Ref<engine::Image> HiddenImage;
    engine::Ref<engine::Image> LockedImage;
    engine::Ref<engine::Image> SelectedImage;
    engine::Ref<engine::Image> ThumbImage;
    engine::Color LockedColor{0, 0, 0, 0};

    void onStart() override { Refresh(); }
    void onPointerDown(const engine::PointerEvent&) override { Select(); }

    void Refresh();
    void Select();
    void Deselect();
    // The selection frame without any other effect (the shop marking the equipped item).
    void ShowSelectionFrame();
};

} // namespace Views::Shop
