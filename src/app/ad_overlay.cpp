/*
 * Builds the advertisement page once in code and then mirrors the ad network's display state onto
 * it every update. The component sits on the root object and the visible page is its child, so the
 * page can be hidden while updates go on. Closing also runs through the network: the button only
 * reports the press, and the page disappears when the network no longer shows an ad.
 */
#include "app/ad_overlay.h"

#include <cmath>

#include "platform/adnet/ad_network.h"
#include "platform/core/world.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectLayout.h"

namespace app {

void AdOverlay::reflect(engine::TypeBuilder<AdOverlay>&) {}

namespace {
// Adds a layout to an object. Equal anchors pin it to a point with the given size; anchors from 0
// to 1 with zero size stretch it over its parent.
engine::RectLayout& rect(engine::SceneObject& o, engine::Vec2 aMin, engine::Vec2 aMax, engine::Vec2 size,
                         engine::Vec2 pos = {0, 0}) {
    auto& r = o.addComponent<engine::RectLayout>();
    r.setAnchors(aMin, aMax);
    r.sizeOffset = size;
    r.anchoredPosition = pos;
    return r;
}
} // namespace

AdOverlay& AdOverlay::create(engine::World& world) {
    using namespace engine;
    SceneObject& root = world.createObjectIn(world.persistentScene(), "AdOverlay");
    auto& canvas = root.addComponent<Canvas>();
    canvas.sortOrder = 1000;  // above every game screen
    AdOverlay& self = root.addComponent<AdOverlay>();

    SceneObject& page = world.createObjectIn(world.persistentScene(), "Page", &root.transform());
    rect(page, {0, 0}, {1, 1}, {0, 0});
    page.addComponent<Image>().color = Color(0.08f, 0.09f, 0.16f, 0.97f);  // blocks presses below

    SceneObject& title = world.createObjectIn(world.persistentScene(), "Title", &page.transform());
    rect(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 200}, {0, 260});
    self.title_ = &title.addComponent<Label>();
    self.title_->fontSize = 72;

    SceneObject& count = world.createObjectIn(world.persistentScene(), "Countdown", &page.transform());
    rect(count, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 160}, {0, 40});
    self.countdown_ = &count.addComponent<Label>();
    self.countdown_->fontSize = 56;
    self.countdown_->color = Color(1, 0.85f, 0.3f, 1);

    SceneObject& close = world.createObjectIn(world.persistentScene(), "Close", &page.transform());
    // Pinned to the (1, 1) corner; the negative offset pulls the button back inside the page.
    rect(close, {1, 1}, {1, 1}, {220, 120}, {-150, -120});
    close.addComponent<Image>().color = Color(1, 1, 1, 0.9f);
    self.close_ = &close.addComponent<Button>();
    self.close_->onClick.add(&self, HandlerKey::of(&AdOverlay::create), [] { AdNetwork::shared().closePressed(); });
    SceneObject& closeLabel = world.createObjectIn(world.persistentScene(), "Text", &close.transform());
    rect(closeLabel, {0, 0}, {1, 1}, {0, 0});
    self.closeText_ = &closeLabel.addComponent<Label>();
    self.closeText_->fontSize = 44;
    self.closeText_->color = Color(0.1f, 0.1f, 0.15f, 1);
    self.closeText_->setText("CLOSE");

    self.page_ = &page;
    // Hidden until onUpdate sees an ad. Only the page is switched off, because this component on
    // the root must keep updating to show it again.
    page.setActive(false);
    return self;
}

void AdOverlay::onUpdate() {
    using namespace engine;
    AdDisplay d = AdNetwork::shared().display();
    if (page_->ownActive() != d.isShowing) page_->setActive(d.isShowing);
    if (!d.isShowing) return;
    title_->setText(d.kind == AdKind::Rewarded ? "Rewarded video" : "Advertisement");
    // Rounding up keeps a started second on screen: 2.1 seconds left shows 3, and the text turns
    // blank only at 0.
    int left = static_cast<int>(std::ceil(d.secondsLeft));
    countdown_->setText(left > 0 ? std::to_string(left) : "");
    close_->interactable = d.canClose;
    closeText_->color.a = d.canClose ? 1.0f : 0.35f;
}

} // namespace app
