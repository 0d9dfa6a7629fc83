#pragma once
// Floating texts over the run, placed once per level: a gate's speed change ("+20%") when the
// body passes it, a word when a dirt piece is cleaned, and damage numbers on request (the
// console's "Damage popup", or a scenario: `call TrackPopups ShowDamage 2.7`). Gates and dirt look it up when
// they fire; a level without one shows no popups.
#include <string>

#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class Gate;
class DamagePopup;

class TrackPopups : public engine::Component {
    ENGINE_REFLECT(TrackPopups)
public:
    engine::TemplateRef GatePopup;    // a Popup template
    engine::TemplateRef DirtPopup;    // a DamagePopup template
    engine::TemplateRef DamagePopupTemplate;
    float Height = 2.0f;              // above the gate or the body where a popup starts
    float DirtHeight = 0.6f;          // above a cleaned dirt piece
    std::string DirtText = "Clean!";
    engine::Color FasterColor{0.35f, 1.0f, 0.45f, 1};
    engine::Color SlowerColor{1.0f, 0.45f, 0.35f, 1};

    // The speed change a gate's curve leaves, in whole percent, with its sign ("+20%", "-15%").
    static std::string SpeedChangeText(float curveEnd);

    void GatePassed(const Gate& gate);
    void DirtCleaned(const engine::SceneObject& dirt);
    // A damage number above the player (or this object when there is none).
    void ShowDamage(float damage);
    // The same from the developer console, with a fixed number.
    void DamagePopup_Cmd() { ShowDamage(25.0f); }

private:
    engine::SceneObject* spawnAt(const engine::TemplateRef& tpl, engine::Vec3 position, float height);
};
