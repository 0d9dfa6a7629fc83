#pragma once
// Placeholder of the level progress bar so the level controller and the finish line can be
// built and tested; the screen itself (bar, marker, level numbers) replaces it.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/registry.h"

class ZorazProgressBar : public engine::Component {
    ENGINE_REFLECT(ZorazProgressBar)
public:
    engine::Ref<engine::SceneObject> Tutor;
    void SetValueNow(float value) { value_ = value; ++setCount_; }
    float ValueNow() const { return value_; }
    int SetCount() const { return setCount_; }

private:
    float value_ = 0;
    int setCount_ = 0;
};
