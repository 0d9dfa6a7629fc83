#pragma once
// The rest of the kit's demo scene: buttons for the widgets (coins with a bump, the level
// progress stepping through its multi-image bar) and the listeners of the manager's two
// events, which answer with a message.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace QuorvelProtoUI::Core {

class ProtoUIDemoPanel : public engine::Component {
    ENGINE_REFLECT(ProtoUIDemoPanel)
public:
    // Fraction of the bar each StepProgress() press adds.
    float progressStep = 0.25f;

    void onStart() override;
    // Adds coins to the counter and bumps it.
    void AddCoins(float amount);
    // Advances the level progress (animated); past a full bar the next level starts empty.
    void StepProgress();
    // Listeners of the manager's events (bound in scene data).
    void OnNextLevel();
    void OnRestartLevel();

    int level() const { return level_; }
    float progress() const { return progress_; }

private:
    int level_ = 1;
    float progress_ = 0;
};

} // namespace QuorvelProtoUI::Core
