#pragma once
// The pointer in normalised screen coordinates: x and y run from -1 (left, bottom) to 1 (right,
// top). Reads the input of the current world.
#include "platform/core/math.h"

class InputEx {
public:
    static engine::Vec3 GetMousePos();
    // Remembers the current position in lastPos().
    static void ResetPos();
    // Movement since the last call (restarting from the current position on a new press).
    static engine::Vec3 GetDelta();

    // The position remembered by the last call, kept with the run's engine services.
    static engine::Vec3& lastPos();
};
