#pragma once
// The game's component kinds (platform/core/component_kind.h): the game types that code run
// every frame, or on every trigger and spawn, asks objects about. Listed here, in one place,
// so no two types share a bit; the engine keeps the bits below kKindFirstGameBit.
#include <cstdint>

#include "platform/core/component_kind.h"

enum GameComponentKind : uint32_t {
    kKindPlayer = engine::kKindFirstGameBit << 0,  // a foam piece asks its parents for the body
    kKindFoam = engine::kKindFirstGameBit << 1,
    kKindBubble = engine::kKindFirstGameBit << 2,
    kKindPopup = engine::kKindFirstGameBit << 3,  // asked of every spawned popup
    kKindDamagePopup = engine::kKindFirstGameBit << 4,
};
