#pragma once
// Moves a blade's pivot: a pendulum swing (Amplitude degrees either side, Period seconds a full
// swing there and back, starting raised at +Amplitude) or a steady spin (SpinSpeed degrees per
// second), about Axis in the pivot's local frame. With StartOnCutt it waits still until a
// "Cutt" request arrives (a Gate_Trigger on the track ahead sends one), so the cut happens
// while the player watches; otherwise it moves from the first frame.
#include <string>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/registry.h"

class BladeSwing : public engine::Component {
    ENGINE_REFLECT(BladeSwing)
public:
    engine::Ref<engine::SceneObject> Pivot;  // none: this object
    engine::Vec3 Axis{0, 0, 1};
    std::string Mode = "Swing";  // "Swing" or "Spin"
    float Amplitude = 75.0f;
    float Period = 1.6f;
    float SpinSpeed = 360.0f;
    bool StartOnCutt = true;

    void Cutt();
    bool IsMoving() const { return _moving; }
    float Angle() const { return _angle; }

    // Poses the blade on creation, before the first physics step, so a blade placed through its
    // target does not cut it while the level loads.
    void onCreate() override;
    void onUpdate() override;

private:
    void apply();
    engine::Quat _rest{1, 0, 0, 0};
    bool _moving = false;
    float _time = 0;
    float _angle = 0;
};
