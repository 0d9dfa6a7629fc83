#pragma once
// Which tutorial overlay ProtoUIManager::ShowTutorial shows.
namespace QuorvelProtoUI::Core {

enum class TutorialType : int {
    Slide = 0,
    Swerve = 1,
    Swipe = 2,
};

} // namespace QuorvelProtoUI::Core
