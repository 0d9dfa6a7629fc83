/*
 * Turns pointer events into presses, clicks, slides and flips for three UI controls, and invokes
 * by name the methods that scene data binds to a click. Pointer handlers first check the control's
 * own flag and the state of its UI groups, then change state, refresh the visuals and raise the
 * event. Calls from code skip that check: a button's click, a slider's value and a toggle's state
 * can be set while the control is not interactable. Slider changes funnel through one clamping
 * step, so the stored value, the visuals and the event agree.
 */
#include "platform/ui/Button.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace engine {

void ButtonBinding::reflect(TypeBuilder<ButtonBinding>& t) {
    t.field("target", &ButtonBinding::target);
    t.field("method", &ButtonBinding::method);
    t.field("argument", &ButtonBinding::argument);
}

void Button::reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable);
    t.field("targetImage", &Button::targetImage);
    t.field("normalColor", &Button::normalColor);
    t.field("pressedColor", &Button::pressedColor);
    t.field("disabledColor", &Button::disabledColor);
    t.field("pressedScale", &Button::pressedScale);
    t.field("onClick", &Button::clickBindings);
    t.method("click", &Button::click);
}

// Falls back to the image on the button's own object when the reference yields nothing; the result
// may still be null, which refreshLook accepts.
Image* Button::image() const {
    if (Image* i = targetImage.get()) return i;
    return getComponent<Image>();
}

bool Button::isInteractable() const { return interactable && UiGroup::stateOf(object()).interactable; }

void Button::refreshLook() {
    Image* img = image();
    if (!img) return;
    // Disabled wins over pressed, so a button that loses interactability during a press shows
    // disabledColor at once, although pressed_ stays set until release.
    img->tint = !isInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::onStart() { refreshLook(); }
// Polled on every update because interactable and the groups above can change without telling the
// button.
void Button::onUpdate() { refreshLook(); }

void Button::onDisable() {
    // A button hidden mid-press must not stay shrunk or tinted.
    if (pressed_) {
        // With the flag cleared, a release that arrives later returns early in onPointerUp and
        // does not write the scale a second time.
        pressed_ = false;
        if (pressedScale != 1.0f) transform().setLocalScale(restScale_);
    }
    refreshLook();
}

void Button::onPointerDown(const PointerEvent&) {
    if (!isInteractable()) return;
    pressed_ = true;
    if (pressedScale != 1.0f) {
        // The scale is saved at press time and later put back as it was, not divided out, so no
        // rounding error builds up. A scale of 2 with pressedScale 0.9 shows 1.8 while held, then
        // exactly 2 again.
        restScale_ = transform().localScale();
        transform().setLocalScale(restScale_ * pressedScale);
    }
    refreshLook();
}

void Button::onPointerUp(const PointerEvent&) {
    // Skips releases whose press was refused; restScale_ would then be stale or still its default.
    // Interactability is not checked here, so a button disabled during a press still regains its
    // size.
    if (!pressed_) return;
    pressed_ = false;
    if (pressedScale != 1.0f) transform().setLocalScale(restScale_);
    refreshLook();
}

void Button::onPointerClick(const PointerEvent&) {
    if (!isInteractable()) return;
    click();
}

void Button::click() {
    // Copy first: a handler may change the list (or destroy the button).
    std::vector<ButtonBinding> bindings = clickBindings;
    for (const ButtonBinding& b : bindings) invokeBinding(b, "button " + object().path());
    onClick.raise();
}

void invokeBinding(const ButtonBinding& b, const std::string& where) {
    Component* target = b.target.get();
    if (!target) {
        logf(LogLevel::Warning, where, ": the target of the click binding '", b.method,
             "' is empty or destroyed; binding skipped");
        return;
    }
    const TypeInfo* type = Registry::instance().typeOf(*target);
    if (!type) {
        logf(LogLevel::Error, where, ": the click target's type is not registered; '", b.method, "' not called");
        return;
    }
    // The argument count is part of the method lookup: an empty argument finds only a method
    // taking none, so an empty text cannot be passed to a one-parameter method.
    size_t argc = b.argument.empty() ? 0 : 1;
    const MethodInfo* m = type->findMethod(b.method, argc);
    if (!m) {
        logf(LogLevel::Error, where, ": ", type->name, " has no public method '", b.method, "' taking ", argc,
             argc == 1 ? " argument" : " arguments", "; binding skipped");
        return;
    }
    std::vector<Value> args;
    if (argc == 1) {
        // A String parameter gets the text untouched, so "12" stays the text "12"; for other
        // parameter types parseLiteral turns it into a value first.
        bool textParam = m->params[0] && m->params[0]->kind == Kind::String;
        args.push_back(textParam ? Value(b.argument) : parseLiteral(b.argument));
    }
    // The method itself may throw; an argument that does not fit is refused as a problem.
    std::string failed;
    // A refused call and a thrown std::exception both end up in `failed`, so one log line covers
    // both and the remaining bindings of the click still run.
    try {
        if (Result<Value> r = m->invoke(target, args); !r) failed = r.problem().text();
    } catch (const std::exception& e) {
        failed = e.what();
    }
    if (!failed.empty())
        logf(LogLevel::Error, where, ": ", type->name, ".", b.method, "(", b.argument, ") failed: ", failed);
}

// ---- Slider ---------------------------------------------------------------------------------

void Slider::reflect(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("interactable", &Slider::interactable);
    t.field("fillImage", &Slider::fillImage);
    t.field("handle", &Slider::handle);
    t.property("value", &Slider::getValue, &Slider::setValue);
    t.method("setValue", &Slider::setValue);
}

// The limits may be given in either order; they are sorted here because std::clamp requires lo <=
// hi.
float Slider::clampValue(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through std::clamp unchanged. Infinities land on the lower limit too, even
    // the positive one.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    refreshLook();
}

// The comparison uses the value after clamping: at 10 in a range of 0 to 10, setting 15 stores 10
// again and raises nothing.
void Slider::setValue(float v) {
    float old = value_;
    setValueWithoutNotify(v);
    if (value_ != old) onValueChanged.raise(value_);
}

void Slider::setMinValue(float v) {
    minValue = v;
    // Clamps the current value to the new limit, which raises onValueChanged if the value has to
    // move.
    setValue(value_);
}
void Slider::setMaxValue(float v) {
    maxValue = v;
    setValue(value_);
}

// Works for a reversed range as well: from 10 down to 0, the value 7.5 gives (7.5 - 10) / -10 =
// 0.25. An empty range gives 0 instead of dividing by zero.
float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    if (span == 0) return 0;
    return std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

void Slider::refreshLook() {
    float n = normalizedValue();
    if (Image* f = fillImage.get()) f->setFillAmount(n);
    if (RectLayout* h = handle.get()) {
        // Both horizontal anchors go to the same fraction, which pins the handle at that point of
        // its parent's width; the zero offset then removes any shift from it.
        h->anchorMin.x = n;
        h->anchorMax.x = n;
        h->anchoredPosition.x = 0;
    }
}

// Converts the screen point into the slider's own frame and takes its share of the width. In a
// rect from -100 to 100, local x 50 gives 0.75, which is 7.5 in a range of 0 to 10. When the point
// cannot be mapped or the rect has no width, the value stays as it is.
void Slider::setFromPointer(Vec2 screen) {
    auto* layout = getComponent<RectLayout>();
    if (!layout) return;
    UiFrame f = uiFrameOf(object());
    Vec2 local;
    if (!f.unmap(screen, local)) return;
    float w = f.rect.size().x;
    if (w <= 0) return;
    float n = std::clamp((local.x - f.rect.min.x) / w, 0.0f, 1.0f);
    setValue(minValue + (maxValue - minValue) * n);
}

void Slider::onPointerDown(const PointerEvent& e) {
    if (!interactable || !UiGroup::stateOf(object()).interactable) return;
    setFromPointer(e.position);
}

// Dragging beyond either end holds the value at that limit, since the fraction is clamped to 0..1.
void Slider::onDrag(const PointerEvent& e) {
    if (!interactable || !UiGroup::stateOf(object()).interactable) return;
    setFromPointer(e.position);
}

// ---- Toggle ---------------------------------------------------------------------------------

void Toggle::reflect(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn);
    t.field("interactable", &Toggle::interactable);
    t.field("graphic", &Toggle::graphic);
    t.method("setIsOn", &Toggle::setIsOn);
}

// The graphic is refreshed even when the state is unchanged, which brings it in line after isOn
// was written directly. Listeners run last, so they see the new state and graphic.
void Toggle::setIsOn(bool on) {
    bool changed = on != isOn;
    isOn = on;
    refreshLook();
    if (changed) onValueChanged.raise(isOn);
}

void Toggle::refreshLook() {
    if (Image* g = graphic.get()) g->setEnabled(isOn);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!interactable || !UiGroup::stateOf(object()).interactable) return;
    setIsOn(!isOn);
}

} // namespace engine
