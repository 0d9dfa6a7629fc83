/*
 * Builds the floating texts from templates. Each handler picks a template, a position and a
 * height, spawnAt creates the object there, and the handler then looks for the popup component on
 * it and fills in text or number. A null object and an object without the component take the same
 * path, so an unset template never stops the run.
 */
#include "gameplay/TrackPopups.h"

#include <cmath>

#include "effects/DamagePopup.h"
#include "gameplay/Gate.h"
#include "gameplay/Player.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/scene_data.h"

std::string TrackPopups::SpeedChangeText(float curveEnd) {
    // A curve end is a speed factor: 1.2 gives +20%, 0.85 gives -15% with the minus from
    // to_string, and 1.0 gives a bare 0%. The finite test comes first because lround has no
    // defined result for NaN or infinity.
    const long pct = std::isfinite(curveEnd) ? std::lround((curveEnd - 1.0f) * 100.0f) : 0;
    return (pct > 0 ? "+" : "") + std::to_string(pct) + "%";
}

engine::SceneObject* TrackPopups::spawnAt(const engine::TemplateRef& tpl, engine::Vec3 position, float height) {
    if (!tpl.valid()) return nullptr;
    // Spawned under this object: it belongs to the level and goes with it.
    engine::SceneObject* o = engine::spawnTemplate(world(), tpl, &transform());
    if (o) o->transform().setPosition(position + engine::Vec3(0, height, 0));
    return o;
}

void TrackPopups::GatePassed(const Gate& gate) {
    engine::SceneObject* o = spawnAt(GatePopup, gate.transform().position(), Height);
    Popup* p = o ? o->getComponent<Popup>() : nullptr;
    if (!p) return;
    const float end = gate.Curve.Evaluate(1.0f);
    p->SetText(SpeedChangeText(end));
    // The colour follows the unrounded value, so 0.998 reads 0% but takes SlowerColor, while
    // exactly 1.0 takes FasterColor.
    p->SetColor(end >= 1.0f ? FasterColor : SlowerColor);
}

void TrackPopups::DirtCleaned(const engine::SceneObject& dirt) {
    engine::SceneObject* o = spawnAt(DirtPopup, dirt.transform().position(), DirtHeight);
    if (auto* p = o ? o->getComponent<DamagePopup>() : nullptr) p->Show(DirtText);
}

void TrackPopups::ShowDamage(float damage) {
    const Player* player = world().findFirst<Player>();
    engine::SceneObject* o = spawnAt(DamagePopupTemplate, player ? player->transform().position() : transform().position(), Height);
    // The warning also covers an invalid template, since spawnAt returns null for it.
    if (auto* p = o ? o->getComponent<DamagePopup>() : nullptr) p->Show(damage, false, false);
    else engine::logf(engine::LogLevel::Warning, "TrackPopups on ", object().path(), ": DamagePopupTemplate has no DamagePopup");
}

void TrackPopups::reflect(engine::TypeBuilder<TrackPopups>& t) {
    t.field("GatePopup", &TrackPopups::GatePopup);
    t.field("DirtPopup", &TrackPopups::DirtPopup);
    t.field("DamagePopupTemplate", &TrackPopups::DamagePopupTemplate);
    t.field("Height", &TrackPopups::Height);
    t.field("DirtHeight", &TrackPopups::DirtHeight);
    t.field("DirtText", &TrackPopups::DirtText);
    t.field("FasterColor", &TrackPopups::FasterColor);
    t.field("SlowerColor", &TrackPopups::SlowerColor);
    t.method("ShowDamage", &TrackPopups::ShowDamage);
    t.method("DamagePopup_Cmd", &TrackPopups::DamagePopup_Cmd).mark("ConsoleCommand", "Damage popup", "D");
}
