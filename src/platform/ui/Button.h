#pragma once
// A pressable button. A click (press and release on the button) runs, in order:
//   1. the scene-data bindings in `onClick` (field name in scene data): each names a target
//      component and one of its registered public methods, with an optional argument
//      (given as text: numbers and true/false are converted to the parameter's type, text
//      parameters receive it as written);
//   2. the code subscriptions of the event `onClick`.
// (In C++ the bindings are `clickBindings`; scene data calls the list "onClick".)
// While pressed the button tints its image (pressedColor) and scales its object by
// pressedScale; a button that is not interactable (itself or through a canvas group) shows
// disabledColor and ignores presses.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Image.h"

namespace engine {

struct ButtonBinding {
    ENGINE_REFLECT(ButtonBinding)
public:
    Ref<Component> target;
    std::string method;
    std::string argument;  // empty: the method takes no argument
    bool operator==(const ButtonBinding&) const = default;
};

// Runs one binding: calls the target's registered method with the argument converted to its
// parameter type. A missing target, an unknown method or a call that fails is logged with
// `where` (who holds the binding) and skipped.
void invokeBinding(const ButtonBinding& b, const std::string& where);

class Button : public Component {
    ENGINE_REFLECT(Button)
public:
    bool interactable = true;
    Ref<Image> targetImage;  // empty: the image on the button's own object
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale = 1.0f;
    std::vector<ButtonBinding> clickBindings;

    // For code: raised after the bindings on every click.
    Event<> onClick;

    // Interactable here and in every canvas group above.
    bool isInteractable() const;
    bool isPressed() const { return pressed_; }
    // Runs the click as if the player had clicked (ignores interactable).
    void click();

    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;

private:
    Image* image() const;
    void refreshLook();
    bool pressed_ = false;
    Vec3 restScale_{1, 1, 1};
};

} // namespace engine
