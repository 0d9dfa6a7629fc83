/*
 * Turns calls with at most one string into manager calls with fixed duration, placement and
 * tutorial kind. It keeps no state: each operation asks for the manager anew.
 */
#include "protoui/DemoHelper.h"

#include "protoui/ProtoUIManager.h"

namespace QuorvelProtoUI::Core {

void DemoHelper::ShowMessageAlways(std::string message) {
    // The -1 is what keeps the message up. The 0.2 is the vertical alignment, where the manager's
    // shorter overloads use 0.5.
    if (auto* m = ProtoUIManager::Instance()) m->ShowMessage(std::move(message), -1, 0.2f);
}

void DemoHelper::ShowMessage2s(std::string message) {
    // Same place as above, but with a positive duration of 2.
    if (auto* m = ProtoUIManager::Instance()) m->ShowMessage(std::move(message), 2, 0.2f);
}

void DemoHelper::ShowSlideTutorial() {
    if (auto* m = ProtoUIManager::Instance()) m->ShowTutorial(TutorialType::Slide);
}

void DemoHelper::ShowSwipeTutorial() {
    if (auto* m = ProtoUIManager::Instance()) m->ShowTutorial(TutorialType::Swipe);
}

void DemoHelper::ShowSwerveTutorial() {
    if (auto* m = ProtoUIManager::Instance()) m->ShowTutorial(TutorialType::Swerve);
}

void DemoHelper::reflect(engine::TypeBuilder<DemoHelper>& t) {
    t.fullName("QuorvelProtoUI.Core.DemoHelper");
    t.method("ShowMessageAlways", &DemoHelper::ShowMessageAlways);
    t.method("ShowMessage2s", &DemoHelper::ShowMessage2s);
    t.method("ShowSlideTutorial", &DemoHelper::ShowSlideTutorial);
    t.method("ShowSwipeTutorial", &DemoHelper::ShowSwipeTutorial);
    t.method("ShowSwerveTutorial", &DemoHelper::ShowSwerveTutorial);
}

} // namespace QuorvelProtoUI::Core
