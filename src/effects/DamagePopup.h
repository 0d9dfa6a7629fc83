#pragma once
// A popup for numbers: the sign picks the colour, and each popup lands a little off to the
// side (RandomPos) so that several at once stay readable.
//
// Its first frame reseeds the game's shared random generator with a number drawn from it
// (0..999) before drawing its offsets: after any damage popup the shared sequence is one of
// only 1000, which every later draw of the game then follows.
#include <string>

#include "effects/Popup.h"

class DamagePopup : public Popup {
    ENGINE_REFLECT(DamagePopup)
    ENGINE_COMPONENT_KIND(DamagePopup, kKindDamagePopup)
public:
    engine::Color RegularColor = engine::Color::white();
    engine::Color PositiveColor{0.3f, 1.0f, 0.3f, 1};
    engine::Color NegativeColor{1.0f, 0.3f, 0.3f, 1};
    engine::Color CriticalColor{1.0f, 0.8f, 0.1f, 1};
    engine::Color StunColor{0.5f, 0.7f, 1.0f, 1};
    float RandomPos = 0.3f;

    void Show(std::string message);
    // The number shown is the damage truncated towards zero; the flags change nothing.
    void Show(float damage, bool isCritical, bool isStun);

    void onStart() override;
};
