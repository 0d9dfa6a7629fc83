#include "screens/ZorazUI.h"

#include "platform/core/scene_object.h"
#include "screens/ZorazView.h"

namespace Kernel {

void ZorazUI::HideAllViews() {
    // Collected first: hiding a screen deactivates objects and would change the walk.
    std::vector<engine::Ref<ZorazView>> views;
    for (ZorazView* v : getComponentsInChildren<ZorazView>(false)) views.emplace_back(v);
    for (auto& v : views)
        if (ZorazView* view = v.get()) view->Hide();
}

void ZorazUI::reflect(engine::TypeBuilder<ZorazUI>& t) {
    t.fullName("Kernel.ZorazUI");
    // Offered as a button in the scene editor's inspector.
    t.method("HideAllViews", &ZorazUI::HideAllViews).mark("EditorButton");
}

} // namespace Kernel
