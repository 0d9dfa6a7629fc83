#include "screens/SettingsView.h"

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectLayout.h"

namespace Views {

using Models::GameState;

namespace {

// Track colours of a switch that is on and off.
const engine::Color kOn{0.30f, 0.80f, 0.42f, 1.0f};
const engine::Color kOff{0.55f, 0.60f, 0.70f, 1.0f};

// The knob sits at the right end when on, the left end when off, a small margin inside the
// track; the text takes the other half.
void showSwitch(engine::Button* sw, bool on) {
    if (!sw) return;
    if (auto* track = sw->getComponent<engine::Image>()) track->color = on ? kOn : kOff;
    float knobWidth = 0;
    const float margin = 8;
    if (engine::Transform* knob = sw->transform().find("Knob"))
        if (auto* r = knob->object().getComponent<engine::RectLayout>()) {
            const float x = on ? 1.0f : 0.0f;
            r->setAnchors({x, 0.5f}, {x, 0.5f});
            r->pivot = {x, 0.5f};
            r->anchoredPosition = {on ? -margin : margin, 0};
            knobWidth = r->sizeOffset.x + margin;
        }
    if (engine::Transform* text = sw->transform().find("Text")) {
        if (auto* r = text->object().getComponent<engine::RectLayout>()) {
            r->stretchToParent();
            r->sizeOffset = {-knobWidth, 0};
            r->anchoredPosition = {on ? -knobWidth / 2 : knobWidth / 2, 2};
        }
        if (auto* l = text->object().getComponent<engine::Label>()) l->setText(on ? "<b>ON</b>" : "<b>OFF</b>");
    }
}

} // namespace

void SettingsView::onEnable() {
    if (GameModel) following_.add(GameModel->StateChangedEvent, this, &SettingsView::GameModelStateChangedEvent);
}
void SettingsView::onDisable() { following_.clear(); }

Kernel::PlayerSettings* SettingsView::settings() {
    Kernel::PlayerSettings* s = Kernel::PlayerSettings::find(world());
    if (!s) engine::Log::error("SettingsView: there are no PlayerSettings in the scene; nothing can be changed");
    return s;
}

// The panel is opened by the player only: any change of the game state closes it.
void SettingsView::GameModelStateChangedEvent() {
    Hide();
    if (engine::Button* b = OpenButton.get()) b->object().setActive(currentState() == GameState::StartMenu);
}

void SettingsView::Open() {
    ZorazCore::Click(true, HapticTypes::Selection);
    Show();
}

void SettingsView::Close() {
    ZorazCore::Click(true, HapticTypes::Selection);
    Hide();
}

// The gear would sit on top of the panel's backdrop.
void SettingsView::OnShow() {
    if (engine::Button* b = OpenButton.get()) b->object().setActive(false);
    refresh();
}

void SettingsView::OnHide() {
    if (engine::Button* b = OpenButton.get()) b->object().setActive(currentState() == GameState::StartMenu);
}

void SettingsView::refresh() {
    Kernel::PlayerSettings* s = settings();
    if (!s) return;
    showSwitch(SoundSwitch.get(), s->SoundOn());
    showSwitch(HapticsSwitch.get(), s->HapticsOn());
    showSwitch(ConsentSwitch.get(), s->ConsentGranted());
}

// The feedback of a switch comes after the change, so turning sound or vibration on is heard
// or felt at once and turning it off is not.
void SettingsView::ToggleSound() {
    if (Kernel::PlayerSettings* s = settings()) s->SetSoundOn(!s->SoundOn());
    refresh();
    ZorazCore::Click(true, HapticTypes::Selection);
}

void SettingsView::ToggleHaptics() {
    if (Kernel::PlayerSettings* s = settings()) s->SetHapticsOn(!s->HapticsOn());
    refresh();
    ZorazCore::Click(true, HapticTypes::Selection);
}

void SettingsView::ToggleConsent() {
    if (Kernel::PlayerSettings* s = settings()) s->SetConsent(!s->ConsentGranted());
    refresh();
    ZorazCore::Click(true, HapticTypes::Selection);
}

void SettingsView::reflect(engine::TypeBuilder<SettingsView>& t) {
    t.fullName("Views.SettingsView");
    t.base<Kernel::ZorazView>();
    t.field("OpenButton", &SettingsView::OpenButton);
    t.field("SoundSwitch", &SettingsView::SoundSwitch);
    t.field("HapticsSwitch", &SettingsView::HapticsSwitch);
    t.field("ConsentSwitch", &SettingsView::ConsentSwitch);
    t.method("GameModelStateChangedEvent", &SettingsView::GameModelStateChangedEvent);
    t.method("Open", &SettingsView::Open);
    t.method("Close", &SettingsView::Close);
    t.method("ToggleSound", &SettingsView::ToggleSound);
    t.method("ToggleHaptics", &SettingsView::ToggleHaptics);
    t.method("ToggleConsent", &SettingsView::ToggleConsent);
}

} // namespace Views
