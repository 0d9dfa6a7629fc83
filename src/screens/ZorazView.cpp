/*
 * Gives each screen its View, its game model and the common way to appear and disappear. Show and
 * Hide work in a fixed order: note the visibility, switch the View, trace a difference, then call
 * the OnShow or OnHide hook. Subclasses usually reach them through showWhen, with a condition
 * built on currentState().
 */
#include "screens/ZorazView.h"

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/reflect/type_lookup.h"

namespace Kernel {

void ZorazView::onCreate() {
    if (!View) {
        if (transform().childCount() > 0) {
            View.reset(&transform().child(0)->object());
        } else {
            engine::logf(engine::LogLevel::Error, typeName(), " on '", object().path(),
                         "': no View is set and the object has no child to show; the screen stays as it is");
        }
    }
    if (HideOnCreate) Hide();
    GameController.reset(world().findFirst<Controllers::GameController>());
    if (GameController) GameModel = GameController->GameModel();
    // Not fatal: currentState() answers Unknown from here on, and subclasses must test GameModel
    // before using it.
    if (!GameModel)
        engine::logf(engine::LogLevel::Error, typeName(), " on '", object().path(),
                     "': no game controller with a game model was found; the screen will not follow the game");
}

bool ZorazView::IsVisible() const {
    engine::SceneObject* v = View.get();
    return v && v->activeInTree();
}

// Compares what is really visible, not what was asked for: activating a View under an inactive
// parent leaves IsVisible() false, so no record is written.
void ZorazView::traceIfChanged(bool before) {
    bool now = IsVisible();
    if (now != before) engine::Trace::record("view").add("name", typeName()).add("visible", now);
}

// OnShow runs on each call, even when the screen was already visible, so an override must cope
// with repeats. The View is switched on by then.
void ZorazView::Show() {
    bool before = IsVisible();
    if (engine::SceneObject* v = View.get()) v->setActive(true);
    traceIfChanged(before);
    OnShow();
}

void ZorazView::Hide() {
    bool before = IsVisible();
    if (engine::SceneObject* v = View.get()) v->setActive(false);
    traceIfChanged(before);
    OnHide();
}

Models::GameState ZorazView::currentState() const {
    return GameModel ? GameModel->State : Models::GameState::Unknown;
}

void ZorazView::showWhen(bool visible) {
    if (visible) Show();
    else Hide();
}

// The cast is needed because the name may belong to a component type that is not a screen; such a
// component counts as not visible.
bool ZorazView::isTypeVisible(const engine::World& world, const std::string& typeName) {
    return engine::findComponentOfType(world, engine::Registry::instance().find(typeName), true, [](engine::Component& c) {
        auto* view = dynamic_cast<ZorazView*>(&c);
        return view && view->IsVisible();
    });
}

void ZorazView::reflect(engine::TypeBuilder<ZorazView>& t) {
    t.fullName("Kernel.ZorazView");
    t.field("HideOnCreate", &ZorazView::HideOnCreate);
    t.field("View", &ZorazView::View);
    t.method("Hide", &ZorazView::Hide);
    t.method("Show", &ZorazView::Show);
    t.property("IsVisible", &ZorazView::IsVisible);
}

} // namespace Kernel
