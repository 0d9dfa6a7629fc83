#pragma once
// An on/off switch: a click flips isOn and raises onValueChanged; the graphic image is
// enabled exactly while the toggle is on.
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Image.h"

namespace engine {

class Toggle : public Component {
    ENGINE_REFLECT(Toggle)
public:
    bool isOn = false;
    bool interactable = true;
    Ref<Image> graphic;

    Event<bool> onValueChanged;

    void setIsOn(bool on);
    void onStart() override { refreshLook(); }
    void onPointerClick(const PointerEvent&) override;

private:
    void refreshLook();
};

} // namespace engine
