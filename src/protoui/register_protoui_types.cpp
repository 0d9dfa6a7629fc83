/*
 * Adds the tutorial enum and the prototype UI classes to the engine's shared type registry in one
 * pass, with ScreenBase ahead of the tutorial screens that name it as their base.
 */
#include "protoui/register_protoui_types.h"

#include "platform/reflect/registry.h"
#include "protoui/BumpOnClick.h"
#include "protoui/DemoHelper.h"
#include "protoui/MultiImageProgressbar.h"
#include "protoui/ProtoUIDemoPanel.h"
#include "protoui/ProtoUIManager.h"

namespace QuorvelProtoUI {

void registerProtoUITypes() {
    using namespace Core;
    engine::Registry& r = engine::Registry::instance();
    // The names and numbers repeat the enum's declaration by hand and the compiler does not
    // compare them, so a change to TutorialType must be made here too.
    r.addEnum<TutorialType>("TutorialType", {{"Slide", 0}, {"Swerve", 1}, {"Swipe", 2}});
    r.add<ProtoUIFontOptions>();
    r.add<ScreenBase>();
    r.add<ScreenSuccess>();
    r.add<ScreenFail>();
    r.add<ScreenTutorialSlide>();
    r.add<ScreenTutorialSwerve>();
    r.add<ScreenTutorialSwipe>();
    r.add<SimpleMessage>();
    r.add<ProgressbarBase>();
    r.add<MultiImageProgressbar>();
    r.add<LevelProgress>();
    r.add<Bumpable>();
    r.add<CoinCounter>();
    r.add<ProtoUIManager>();
    r.add<DemoHelper>();
    r.add<ProtoUIDemoPanel>();
    r.add<Utils::BumpOnClick>();
}

} // namespace QuorvelProtoUI
