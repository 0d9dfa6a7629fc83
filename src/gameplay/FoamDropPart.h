#pragma once
// On a foam drop made of several parts: every time the drop is enabled about half of the parts
// are hidden, so no two drops look the same.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/registry.h"

class FoamDropPart : public engine::Component {
    ENGINE_REFLECT(FoamDropPart)
public:
    std::vector<engine::Ref<engine::SceneObject>> Parts;
    void onEnable() override;
};
