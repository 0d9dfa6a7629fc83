#pragma once
// The finish line: the first crossing stops the body for the wringing phase and shows the hint;
// five seconds later the level is reported won.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"

class Finish : public engine::Component {
    ENGINE_REFLECT(Finish)
public:
    engine::Routine DelayToFin();
    bool IsActive() const { return _isActive; }

    void onTriggerEnter(engine::Collider& other) override;

private:
    bool _isActive = true;
};
