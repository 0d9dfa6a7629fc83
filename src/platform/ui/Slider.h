#pragma once
// A horizontal slider: press or drag along it to pick a value between minValue and maxValue.
// onValueChanged is raised whenever the value changes (also from setValue, not from
// setValueWithoutNotify). The optional fill image shows the fraction as a horizontal fill;
// the optional handle is moved along the slider.
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/pointer.h"

namespace engine {

class Slider : public Component, public DragHandler {
    ENGINE_REFLECT(Slider)
    ENGINE_COMPONENT_INTERFACES(DragHandler)
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Ref<Image> fillImage;
    Ref<RectLayout> handle;

    Event<float> onValueChanged;

    float getValue() const { return value_; }
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setMinValue(float v);
    void setMaxValue(float v);

    void onStart() override { refreshLook(); }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

private:
    float clampValue(float v) const;
    void setFromPointer(Vec2 screen);
    void refreshLook();
    float value_ = 0;
};

} // namespace engine
