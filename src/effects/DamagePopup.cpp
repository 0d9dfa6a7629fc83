/*
 * Turns a number or a message into coloured text through the setters inherited from Popup. On the
 * first frame it picks a random landing point and hands it to Popup's jumpTo, which runs the hop
 * and the removal. Show changes only text and colour, so calling it again does not restart the
 * hop.
 */
#include "effects/DamagePopup.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/random.h"
#include "platform/core/scene_object.h"

using engine::Vec3;

// A message has no sign to go by, so it takes the positive colour.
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
    // The raw damage picks the branch, not the truncated number; NaN fails both comparisons and
    // lands in the last one. 12.7 shows as "+12" and -3.9 as "-3", the minus coming from
    // to_string.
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

// Replaces Popup's onStart without calling it, so only one hop is started.
void DamagePopup::onStart() {
    engine::Random::seed(static_cast<std::uint32_t>(engine::Random::range(0, 1000)));
    const float rx = engine::Random::range(-RandomPos, RandomPos);
    const float ry = engine::Random::range(-RandomPos, RandomPos);
    const float rz = engine::Random::range(-RandomPos, RandomPos);
    // With the default ExtraY of 2 and RandomPos of 0.3, the rise lies between 1.7 and 2.3.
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
    // The cast selects which Show overload is registered.
    t.method("Show", static_cast<void (DamagePopup::*)(std::string)>(&DamagePopup::Show));
    t.method("Show", static_cast<void (DamagePopup::*)(float, bool, bool)>(&DamagePopup::Show));
}
