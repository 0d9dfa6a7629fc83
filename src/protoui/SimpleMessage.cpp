/*
 * Shows a timed text by combining a countdown with scale tweens on the object's own transform.
 * Show enables the label, sets the countdown and grows the label; onUpdate runs the countdown down
 * and calls Hide, which shrinks the label and disables it at the end. Both kill the transform's
 * running tween first, so the latest call wins. When the world has no tween service, both jump
 * straight to the final state.
 */
#include "protoui/SimpleMessage.h"

#include <limits>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectLayout.h"

namespace QuorvelProtoUI::Core {

namespace {
// Shared by the pop-in and the shrink.
constexpr float kPopSeconds = 0.12f;
constexpr float kPopStartScale = 0.3f;
} // namespace

engine::Label* SimpleMessage::textfield() {
    // A failed lookup is not remembered: while the reference is empty, each call searches again,
    // so a label added later is still found.
    if (!_textfield) _textfield.reset(object().getComponent<engine::Label>());
    return _textfield.get();
}

void SimpleMessage::onStart() {
    // Invisible until shown, unless a show already came before this first frame.
    if (engine::Label* l = textfield(); l && !shownOnce_) l->setEnabled(false);
}

void SimpleMessage::Show(std::string message, float duration, float verticalAlignment, ProtoUIFontOptions options) {
    // Size and colour go on before the text is shown. Without a label this step does nothing
    // silently, and the overload called next reports the error.
    ApplyOptions(options);
    Show(message, duration, verticalAlignment);
}

void SimpleMessage::ApplyOptions(const ProtoUIFontOptions& options) {
    engine::Label* l = textfield();
    if (!l) return;
    l->fontSize = options.size;
    l->setColor(options.color);
}

void SimpleMessage::Show(const std::string& message, float duration, float verticalAlignment) {
    engine::Label* l = textfield();
    if (!l) {
        engine::logf(engine::LogLevel::Error, "SimpleMessage on '", object().path(),
                     "': the object has no Label to show the message '", message, "' on");
        return;
    }
    shownOnce_ = true;
    l->setEnabled(true);
    l->setText(message);
    if (auto* rect = object().getComponent<engine::RectLayout>()) rect->pivot = {0.5f, 1.0f - verticalAlignment};
    // A message without a time limit gets the largest float. Subtracting a frame time from it is
    // lost in rounding, so the countdown never reaches 0 and only Hide or another Show ends it.
    _elapsedTime = duration > 0 ? duration : std::numeric_limits<float>::max();
    // A running pop-in or shrink of an earlier message would fight this one (and a shrink
    // would disable the label at its end), so it stops here.
    engine::Transform& t = transform();
    engine::Tweens::kill(t);
    t.setLocalScale(engine::Vec3(kPopStartScale));
    // Nothing would grow the label from 0.3 here, so it gets its full size at once.
    if (!engine::Tweens::of(world())) {
        t.setLocalScale(engine::Vec3(1));
        return;
    }
    engine::Tweens::scale(t, engine::Vec3(1), kPopSeconds).setEase(engine::Ease::OutBack);
}

void SimpleMessage::Hide() {
    // Cleared even without a label, and before the shrink starts, so onUpdate sees an idle message
    // and does not call Hide again during the animation.
    _elapsedTime = 0;
    engine::Label* l = textfield();
    if (!l) return;
    engine::Transform& t = transform();
    engine::Tweens::kill(t);
    if (!engine::Tweens::of(world())) {
        t.setLocalScale(engine::Vec3(0));
        l->setEnabled(false);
        return;
    }
    // The callback runs after this method has returned, so it holds a reference and tests it then
    // instead of keeping the raw pointer.
    engine::Ref<engine::Label> label(l);
    engine::Tweens::scale(t, engine::Vec3(0), kPopSeconds).setEase(engine::Ease::InBack).onComplete([label] {
        if (engine::Label* lb = label.get()) lb->setEnabled(false);
    });
}

void SimpleMessage::onUpdate() {
    if (_elapsedTime <= 0) return;
    _elapsedTime -= world().time().frameTime;
    // Reaching exactly 0 counts as run out too; otherwise such a message would never hide.
    if (_elapsedTime <= 0) {
        _elapsedTime = 0;
        Hide();
    }
}

void SimpleMessage::reflect(engine::TypeBuilder<SimpleMessage>& t) {
    t.fullName("QuorvelProtoUI.Core.SimpleMessage");
    // Show is overloaded, so the cast picks the version with font options; the bare name would be
    // ambiguous.
    t.method("Show", static_cast<void (SimpleMessage::*)(std::string, float, float, ProtoUIFontOptions)>(&SimpleMessage::Show));
    t.method("Hide", &SimpleMessage::Hide);
    t.property("elapsedTime", &SimpleMessage::elapsedTime);
}

} // namespace QuorvelProtoUI::Core
