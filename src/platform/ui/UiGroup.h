#pragma once
// Fades and gates a whole UI subtree: alpha multiplies the colours of everything below,
// interactable false makes buttons, sliders and toggles below ignore presses, and
// blocksRaycasts false lets presses fall through the subtree to what lies behind it.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace engine {

class UiGroup : public Component {
    ENGINE_REFLECT(UiGroup)
    ENGINE_COMPONENT_KIND(UiGroup, kKindUiGroup)
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Stop at this group: groups above it do not apply below it.
    bool ignoreParentGroups = false;

    struct State {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // The combined effect of the enabled groups on `obj` and its parents.
    static State stateOf(const SceneObject& obj);
};

} // namespace engine
