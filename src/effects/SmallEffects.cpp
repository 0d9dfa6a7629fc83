// Small effects placed on objects for polish: fades, nudges, blinking and tinted materials,
// the rim-light direction, floating popups and a randomised poser parameter.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/DamagePopup.h"
#include "effects/FadeInFx.h"
#include "effects/LocalMoveFx.h"
#include "effects/MaterialBlink.h"
#include "effects/MaterialColor.h"
#include "effects/Popup.h"
#include "effects/RandomAnimatorParam.h"
#include "effects/RimLight.h"
#include "effects/TestCompression.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/render_globals.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ui_tweens.h"

using engine::Vec3;

namespace {

// The object's own copy of its drawer's material, or null (logged) when it has no drawer.
engine::Material* ownMaterial(engine::Component& c, const char* who) {
    if (auto* drawer = c.getComponent<engine::MeshDrawer>()) return drawer->material();
    engine::logf(engine::LogLevel::Warning, who, " on ", c.object().path(), ": no MeshDrawer to colour");
    return nullptr;
}

template <typename T>
void restartFade(T& target, float duration, float delay) {
    // A world without tweens (a bare test world) cannot fade: show the panel as it is meant
    // to end rather than leave it invisible.
    if (!engine::Tweens::of(target.world())) {
        target.setAlpha(1);
        return;
    }
    target.setAlpha(0);
    engine::Tweens::kill(target, false);
    engine::fade(target, 1.0f, duration).setDelay(delay);
}

} // namespace

// ---- FadeInFx --------------------------------------------------------------------------------

namespace {
// Components of `obj` and of the descendants that are switched on. Read from the objects' own
// flags: while a parent is being switched on this hook runs before its children count as
// active, and they must fade in with it.
template <typename T>
void collectSwitchedOn(engine::SceneObject& obj, std::vector<T*>& out) {
    for (T* c : obj.getComponents<T>()) out.push_back(c);
    for (engine::Transform* ch : obj.transform().children())
        if (ch->object().ownActive() && !ch->object().isDestroyed()) collectSwitchedOn(ch->object(), out);
}
} // namespace

void FadeInFx::onEnable() {
    std::vector<engine::Image*> images;
    std::vector<engine::Label*> labels;
    collectSwitchedOn(object(), images);
    collectSwitchedOn(object(), labels);
    for (engine::Image* image : images) restartFade(*image, Duration, Delay);
    for (engine::Label* label : labels) restartFade(*label, Duration, Delay);
}

void FadeInFx::reflect(engine::TypeBuilder<FadeInFx>& t) {
    t.field("Duration", &FadeInFx::Duration);
    t.field("Delay", &FadeInFx::Delay);
}

// ---- LocalMoveFx -----------------------------------------------------------------------------

void LocalMoveFx::onEnable() { transform().setLocalPosition(transform().localPosition() + transform().forward() * 50.0f); }

void LocalMoveFx::reflect(engine::TypeBuilder<LocalMoveFx>& t) {
    t.field("Duration", &LocalMoveFx::Duration);
    t.field("Delay", &LocalMoveFx::Delay);
    t.field("Offset", &LocalMoveFx::Offset);
}

// ---- MaterialBlink ---------------------------------------------------------------------------

void MaterialBlink::onStart() { mat = ownMaterial(*this, "MaterialBlink"); }

void MaterialBlink::onUpdate() {
    if (world().time().time < nextSwitch) return;
    if (mat) mat->SetColor(ColorProperty, State ? OnColor : OffColor);
    State = !State;
    nextSwitch += State ? OnDuration : OffDuration;
}

void MaterialBlink::reflect(engine::TypeBuilder<MaterialBlink>& t) {
    t.field("State", &MaterialBlink::State);
    t.field("OnDuration", &MaterialBlink::OnDuration);
    t.field("OffDuration", &MaterialBlink::OffDuration);
    t.field("ColorProperty", &MaterialBlink::ColorProperty);
    t.field("OnColor", &MaterialBlink::OnColor);
    t.field("OffColor", &MaterialBlink::OffColor);
    t.property("NextSwitch", &MaterialBlink::NextSwitch);
}

// ---- MaterialColor ---------------------------------------------------------------------------

void MaterialColor::onStart() {
    if (engine::Material* m = ownMaterial(*this, "MaterialColor")) m->SetColor("_Color", Color);
}

void MaterialColor::reflect(engine::TypeBuilder<MaterialColor>& t) { t.field("Color", &MaterialColor::Color); }

// ---- RimLight --------------------------------------------------------------------------------

void RimLight::onUpdate() {
    Vec3 f = transform().forward();
    engine::RenderGlobals::instance().setVector("_RimDir", engine::Vec4(f.x, f.y, f.z, 0));
}

void RimLight::reflect(engine::TypeBuilder<RimLight>&) {}

// ---- Popup -----------------------------------------------------------------------------------

void Popup::SetText(std::string text) {
    if (engine::WorldLabel* l = TextMesh.get()) l->setText(text);
}

void Popup::SetColor(engine::Color colour) {
    if (engine::WorldLabel* l = TextMesh.get()) l->setColor(colour);
}

void Popup::onStart() { jumpTo(transform().position() + Vec3(0, ExtraY, 0)); }

void Popup::jumpTo(Vec3 end) {
    engine::Tweens::jump(transform(), end, JumpPower, 1, Duration).onComplete([this] { startRoutine(destroyLater()); });
}

engine::Routine Popup::destroyLater() {
    co_await engine::WaitSeconds{FloatDuration};
    world().destroy(object());
}

void Popup::reflect(engine::TypeBuilder<Popup>& t) {
    t.field("ExtraY", &Popup::ExtraY);
    t.field("Duration", &Popup::Duration);
    t.field("FloatDuration", &Popup::FloatDuration);
    t.field("JumpPower", &Popup::JumpPower);
    t.field("TextMesh", &Popup::TextMesh);
    t.method("SetText", &Popup::SetText);
    t.method("SetColor", &Popup::SetColor);
}

// ---- DamagePopup -----------------------------------------------------------------------------

void DamagePopup::Show(std::string message) {
    SetColor(PositiveColor);
    SetText(std::move(message));
}

void DamagePopup::Show(float damage, bool, bool) {
    // Truncated towards zero: 0.4 shows as "+0" in the positive colour and -0.4 as "0" in the
    // negative colour; only an exact zero is "0" in the regular colour. Out-of-range and
    // not-a-number damage is clamped (NaN shows 0) rather than left undefined.
    const long long shown = std::isfinite(damage) ? static_cast<long long>(std::trunc(
                                                        std::fmax(std::fmin(damage, 9.0e18f), -9.0e18f)))
                                                  : 0;
    if (damage > 0) {
        SetColor(PositiveColor);
        SetText("+" + std::to_string(shown));
    } else if (damage < 0) {
        SetColor(NegativeColor);
        SetText(std::to_string(shown));
    } else {
        SetColor(RegularColor);
        SetText("0");
    }
}

void DamagePopup::onStart() {
    engine::Random::seed(static_cast<std::uint32_t>(engine::Random::range(0, 1000)));
    const float rx = engine::Random::range(-RandomPos, RandomPos);
    const float ry = engine::Random::range(-RandomPos, RandomPos);
    const float rz = engine::Random::range(-RandomPos, RandomPos);
    jumpTo(transform().position() + Vec3(rx, ExtraY + ry, rz));
}

void DamagePopup::reflect(engine::TypeBuilder<DamagePopup>& t) {
    t.base<Popup>();
    t.field("RegularColor", &DamagePopup::RegularColor);
    t.field("PositiveColor", &DamagePopup::PositiveColor);
    t.field("NegativeColor", &DamagePopup::NegativeColor);
    t.field("CriticalColor", &DamagePopup::CriticalColor);
    t.field("StunColor", &DamagePopup::StunColor);
    t.field("RandomPos", &DamagePopup::RandomPos);
    t.method("Show", static_cast<void (DamagePopup::*)(std::string)>(&DamagePopup::Show));
    t.method("Show", static_cast<void (DamagePopup::*)(float, bool, bool)>(&DamagePopup::Show));
}

// ---- RandomAnimatorParam ---------------------------------------------------------------------

namespace {
// The poser keeps its behaviours by shared pointer; this one only refers to the component, so
// a destroyed component simply stops reacting.
struct RandomParamHook final : engine::PoserStateBehaviour {
    engine::Ref<RandomAnimatorParam> owner;
    void onStateEnter(engine::Poser& poser, const std::string&) override {
        if (RandomAnimatorParam* p = owner.get()) p->OnStateEnter(poser);
    }
};
} // namespace

void RandomAnimatorParam::onCreate() {
    auto* poser = getComponent<engine::Poser>();
    if (!poser) {
        engine::logf(engine::LogLevel::Warning, "RandomAnimatorParam on ", object().path(), ": no Poser on the object");
        return;
    }
    auto hook = std::make_shared<RandomParamHook>();
    hook->owner.reset(this);
    if (!state.empty()) {
        poser->addBehaviour(state, hook);
        return;
    }
    for (const std::string& s : std::vector<std::string>(poser->states)) poser->addBehaviour(s, hook);
}

void RandomAnimatorParam::OnStateEnter(engine::Poser& poser) { poser.SetFloat(paramName, engine::Random::range(min, max)); }

void RandomAnimatorParam::reflect(engine::TypeBuilder<RandomAnimatorParam>& t) {
    t.field("paramName", &RandomAnimatorParam::paramName);
    t.field("min", &RandomAnimatorParam::min);
    t.field("max", &RandomAnimatorParam::max);
    t.field("state", &RandomAnimatorParam::state);
}

// ---- TestCompression -------------------------------------------------------------------------

void TestCompression::reflect(engine::TypeBuilder<TestCompression>&) {}
