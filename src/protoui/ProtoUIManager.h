#pragma once
// The prototype UI kit's single entry point: result screens with confetti, a short message,
// three tutorial overlays, a coin counter and a level progress widget, all below the manager
// in its template (templates/ProtoUI.template.json). Instance() finds the manager of the
// loaded scenes on first use.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/mesh/ParticleEmitter.h"
#include "platform/reflect/registry.h"
#include "platform/render/material.h"
#include "platform/ui/Button.h"
#include "protoui/CoinCounter.h"
#include "protoui/LevelProgress.h"
#include "protoui/ProtoUIFontOptions.h"
#include "protoui/ScreenFail.h"
#include "protoui/ScreenSuccess.h"
#include "protoui/ScreenTutorialSlide.h"
#include "protoui/ScreenTutorialSwerve.h"
#include "protoui/ScreenTutorialSwipe.h"
#include "protoui/SimpleMessage.h"
#include "protoui/TutorialType.h"

namespace QuorvelProtoUI::Core {

class ProtoUIManager : public engine::Component {
    ENGINE_REFLECT(ProtoUIManager)
public:
    // The kit's template and its demo scene, for whoever places or opens them.
    static constexpr const char* kTemplatePath = "templates/ProtoUI.template.json";
    static constexpr const char* kDemoSceneName = "ProtoUIDemo";

    engine::AssetRef<engine::Material> confettiMaterial;
    // For code: raised by NextButtonHit() / RestartButtonHit() after the scene-data bindings
    // (scene data calls the binding lists "onNextLevelEvent" and "onRestartLevelEvent").
    engine::Event<> onNextLevelEvent;
    engine::Event<> onRestartLevelEvent;
    std::vector<engine::ButtonBinding> nextLevelBindings;
    std::vector<engine::ButtonBinding> restartLevelBindings;
    bool useCoins = true;
    bool useProgress = true;
    bool useConfetti = true;
    ProtoUIFontOptions defaultMessageOptions;

    // The manager of the loaded scenes. When there is none, logs an error saying what to
    // place and returns null; every caller copes with that.
    static ProtoUIManager* Instance();

    void onCreate() override;

    CoinCounter* Coins() const { return _coinCounter.get(); }
    LevelProgress* Progress() const { return _levelProgress.get(); }

    // A value outside the three kinds is logged as an error, after the overlays are hidden.
    void ShowTutorial(TutorialType type);
    void HideTutorial();
    // The confetti moves under the main camera, keeping its local placement, and restarts.
    void Confetti();
    void ShowLevelCompletedScreen(int level);
    void ShowLevelFailedScreen(std::string reason);
    void HideLevelResultScreen();
    void NextButtonHit();
    void RestartButtonHit();

    // A duration of 0 or less keeps the message until HideMessage().
    void ShowMessage(std::string message);
    void ShowMessage(std::string message, float duration);
    void ShowMessage(std::string message, float duration, float verticalAlignment);
    void ShowMessage(std::string message, float duration, float verticalAlignment, ProtoUIFontOptions options);
    void ShowMessage(std::string message, ProtoUIFontOptions options);
    void ShowMessage(std::string message, float verticalAlignment, ProtoUIFontOptions options);
    void HideMessage();

    engine::ParticleEmitter* confetti() const { return _confetti.get(); }

private:
    void raise(const std::vector<engine::ButtonBinding>& bindings, engine::Event<>& ev, const char* what);

    static engine::Ref<ProtoUIManager> _instance;
    engine::Ref<ScreenFail> _failScreen;
    engine::Ref<ScreenSuccess> _successScreen;
    engine::Ref<ScreenTutorialSlide> _slideTutorial;
    engine::Ref<ScreenTutorialSwipe> _swipeTutorial;
    engine::Ref<ScreenTutorialSwerve> _swerveTutorial;
    engine::Ref<CoinCounter> _coinCounter;
    engine::Ref<LevelProgress> _levelProgress;
    engine::Ref<engine::ParticleEmitter> _confetti;
    engine::Ref<SimpleMessage> _message;
};

} // namespace QuorvelProtoUI::Core
