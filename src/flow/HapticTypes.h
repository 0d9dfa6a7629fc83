#pragma once
// The seven haptic patterns the game uses, as the haptics module names them.
#include "platform/haptics/haptics.h"

using HapticTypes = engine::HapticTypes;
