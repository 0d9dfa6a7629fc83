/*
 * Collects the kit's widgets below this object and turns calls from code and buttons into calls on
 * them. onCreate() must fill the references first, since the operations skip a widget whose
 * reference is empty. Result screens and tutorial overlays each form a group that is hidden before
 * one of its members is shown. Button hits close the result screens, then run the scene-data
 * bindings, then the code event.
 */
#include "protoui/ProtoUIManager.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/mesh/ParticleDrawer.h"
#include "platform/render/Camera.h"
#include "platform/render/renderer.h"

namespace QuorvelProtoUI::Core {

engine::Ref<ProtoUIManager> ProtoUIManager::_instance;

// Returns the cached manager while its reference still yields one and otherwise searches the
// current world again. A failed search is not remembered: each later call searches and logs again,
// and a manager placed in the meantime is found.
ProtoUIManager* ProtoUIManager::Instance() {
    if (ProtoUIManager* m = _instance.get()) return m;
    engine::World* w = engine::World::current();
    _instance.reset(w ? w->findFirst<ProtoUIManager>() : nullptr);
    if (!_instance)
        engine::logf(engine::LogLevel::Error, "ProtoUIManager: there is no ProtoUIManager in the loaded scenes; place the "
                     "kit's template (", kTemplatePath, ") into the scene");
    return _instance.get();
}

namespace {
// T is deduced from the reference passed in, so the member's declared type alone decides which
// component is looked for.
template <typename T>
void findBelow(engine::SceneObject& root, engine::Ref<T>& out) {
    out.reset(root.getComponentInChildren<T>(true));
}
} // namespace

void ProtoUIManager::onCreate() {
    engine::SceneObject& root = object();
    findBelow(root, _successScreen);
    findBelow(root, _failScreen);
    findBelow(root, _slideTutorial);
    findBelow(root, _swipeTutorial);
    findBelow(root, _swerveTutorial);
    findBelow(root, _coinCounter);
    findBelow(root, _levelProgress);
    findBelow(root, _confetti);
    findBelow(root, _message);
    // These two work through the references filled above; called any earlier they would skip the
    // screens and leave them as the template has them.
    HideTutorial();
    HideLevelResultScreen();
    // This class reads useCoins and useProgress only here, so changing them later does not show or
    // hide the widgets. useConfetti differs: it is read at each completed level.
    if (CoinCounter* c = _coinCounter.get()) c->object().setActive(useCoins);
    if (LevelProgress* p = _levelProgress.get()) p->object().setActive(useProgress);
    if (engine::ParticleEmitter* fx = _confetti.get()) {
        std::vector<engine::ParticleDrawer*> drawers;
        fx->object().getComponentsInChildren(drawers, true);
        // The manager's material replaces the one set on each drawer found from the emitter's
        // object.
        for (engine::ParticleDrawer* d : drawers) d->material = confettiMaterial;
    }
}

void ProtoUIManager::ShowTutorial(TutorialType type) {
    // Hiding all three first means that a new tutorial replaces the one on screen, and that asking
    // for the same one again starts from hidden.
    HideTutorial();
    switch (type) {
    case TutorialType::Slide:
        if (auto* s = _slideTutorial.get()) s->Show();
        return;
    case TutorialType::Swerve:
        if (auto* s = _swerveTutorial.get()) s->Show();
        return;
    case TutorialType::Swipe:
        if (auto* s = _swipeTutorial.get()) s->Show();
        return;
    }
    // The known kinds return above, even when their overlay is absent, so only a value such as 3
    // gets here.
    engine::logf(engine::LogLevel::Error, "ProtoUIManager.ShowTutorial: type: ", static_cast<int>(type),
                 " is out of range (Slide 0, Swerve 1, Swipe 2); no tutorial shown");
}

void ProtoUIManager::HideTutorial() {
    if (auto* s = _slideTutorial.get()) s->Hide();
    if (auto* s = _swipeTutorial.get()) s->Hide();
    if (auto* s = _swerveTutorial.get()) s->Hide();
}

void ProtoUIManager::Confetti() {
    engine::ParticleEmitter* fx = _confetti.get();
    if (!fx) return;
    const engine::Camera* cam = engine::mainCamera(world());
    // The parent is set at each burst, so the confetti follows a change of main camera. The cast
    // is needed because mainCamera() returns a const camera, while setParent() takes a transform
    // it can modify.
    if (cam) fx->transform().setParent(&const_cast<engine::Camera*>(cam)->transform(), false);
    else engine::logf(engine::LogLevel::Warning, "ProtoUIManager.Confetti: no camera in the scene; the confetti stays where it is");
    // Playing again starts over: the pieces of the last burst go.
    fx->Clear();
    fx->Play();
}

void ProtoUIManager::ShowLevelCompletedScreen(int level) {
    // Also takes down a fail screen left open. If the success screen is already up, hiding and
    // showing it writes two trace records.
    HideLevelResultScreen();
    if (auto* s = _successScreen.get()) s->Show(level);
    // Independent of the screen above: the burst plays even when the template has no success
    // screen.
    if (useConfetti) Confetti();
}

void ProtoUIManager::ShowLevelFailedScreen(std::string reason) {
    HideLevelResultScreen();
    if (auto* s = _failScreen.get()) s->Show(reason);
}

void ProtoUIManager::HideLevelResultScreen() {
    if (auto* s = _failScreen.get()) s->Hide();
    if (auto* s = _successScreen.get()) s->Hide();
}

// Runs the scene-data bindings in list order, then the code listeners. The name in `what` only
// labels the source of the call, for example "ProtoUIManager.onNextLevelEvent".
void ProtoUIManager::raise(const std::vector<engine::ButtonBinding>& bindings, engine::Event<>& ev, const char* what) {
    std::vector<engine::ButtonBinding> copy = bindings;  // a listener may change the list
    for (const engine::ButtonBinding& b : copy) engine::invokeBinding(b, std::string("ProtoUIManager.") + what);
    ev.raise();
}

void ProtoUIManager::NextButtonHit() {
    // Must come before raise(): a listener may show a result screen of its own, which hiding
    // afterwards would close again.
    HideLevelResultScreen();
    raise(nextLevelBindings, onNextLevelEvent, "onNextLevelEvent");
}

void ProtoUIManager::RestartButtonHit() {
    HideLevelResultScreen();
    raise(restartLevelBindings, onRestartLevelEvent, "onRestartLevelEvent");
}

// The shorter overloads all end in the four-argument one. What they leave out becomes duration -1,
// alignment 0.5 and the defaultMessageOptions in force at the time of the call.
void ProtoUIManager::ShowMessage(std::string message) { ShowMessage(std::move(message), -1, 0.5f, defaultMessageOptions); }
void ProtoUIManager::ShowMessage(std::string message, float duration) {
    ShowMessage(std::move(message), duration, 0.5f, defaultMessageOptions);
}
void ProtoUIManager::ShowMessage(std::string message, float duration, float verticalAlignment) {
    ShowMessage(std::move(message), duration, verticalAlignment, defaultMessageOptions);
}
void ProtoUIManager::ShowMessage(std::string message, float duration, float verticalAlignment, ProtoUIFontOptions options) {
    // The one place that reaches the message widget; without one the text is dropped silently.
    if (auto* m = _message.get()) m->Show(std::move(message), duration, verticalAlignment, options);
}
void ProtoUIManager::ShowMessage(std::string message, ProtoUIFontOptions options) {
    ShowMessage(std::move(message), -1, 0.5f, options);
}
// The number here is the alignment, not the duration: ("Hi", 0.2f) shows for 0.2 s at mid-height,
// while ("Hi", 0.2f, options) stays at height 0.2 until hidden.
void ProtoUIManager::ShowMessage(std::string message, float verticalAlignment, ProtoUIFontOptions options) {
    ShowMessage(std::move(message), -1, verticalAlignment, options);
}

void ProtoUIManager::HideMessage() {
    if (auto* m = _message.get()) m->Hide();
}

void ProtoUIManager::reflect(engine::TypeBuilder<ProtoUIManager>& t) {
    using M = ProtoUIManager;
    t.fullName("QuorvelProtoUI.Core.ProtoUIManager");
    t.field("confettiMaterial", &M::confettiMaterial);
    // Data knows the binding list by the event's name; the Event member itself is not registered.
    t.field("onNextLevelEvent", &M::nextLevelBindings);
    t.field("onRestartLevelEvent", &M::restartLevelBindings);
    t.field("useCoins", &M::useCoins);
    t.field("useProgress", &M::useProgress);
    t.field("useConfetti", &M::useConfetti);
    t.field("defaultMessageOptions", &M::defaultMessageOptions);
    t.method("ShowTutorial", &M::ShowTutorial);
    t.method("HideTutorial", &M::HideTutorial);
    t.method("Confetti", &M::Confetti);
    t.method("ShowLevelCompletedScreen", &M::ShowLevelCompletedScreen);
    t.method("ShowLevelFailedScreen", &M::ShowLevelFailedScreen);
    t.method("HideLevelResultScreen", &M::HideLevelResultScreen);
    t.method("NextButtonHit", &M::NextButtonHit);
    t.method("RestartButtonHit", &M::RestartButtonHit);
    // Overloads of one name are told apart by their number of arguments; of two with the
    // same number, the one with a duration comes first (literal arguments reach it).
    t.method("ShowMessage", static_cast<void (M::*)(std::string)>(&M::ShowMessage));
    t.method("ShowMessage", static_cast<void (M::*)(std::string, float)>(&M::ShowMessage));
    t.method("ShowMessage", static_cast<void (M::*)(std::string, float, float)>(&M::ShowMessage));
    t.method("ShowMessage", static_cast<void (M::*)(std::string, float, float, ProtoUIFontOptions)>(&M::ShowMessage));
    // Argument counts repeat from here: this overload has two, like (string, float), and the next
    // has three, like (string, float, float). Both must stay below those.
    t.method("ShowMessage", static_cast<void (M::*)(std::string, ProtoUIFontOptions)>(&M::ShowMessage));
    t.method("ShowMessage", static_cast<void (M::*)(std::string, float, ProtoUIFontOptions)>(&M::ShowMessage));
    t.method("HideMessage", &M::HideMessage);
}

} // namespace QuorvelProtoUI::Core
