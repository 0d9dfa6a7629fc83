// The two button pickers of the result screens.
#include "platform/core/world.h"
#include "screens/LoseViewRvHandler.h"
#include "screens/VictoryViewRvHandler.h"

namespace Views::GameEnd {

namespace {
// An unset reference is skipped, so a scene may leave out some of the buttons.
void setActive(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (engine::SceneObject* p = o.get()) p->setActive(on);
}
} // namespace

void VictoryViewRvHandler::onCreate() { _rewarded.reset(world().findFirst<Kernel::Advertising::ZorazRewarded>()); }

void VictoryViewRvHandler::UpdateButtons() {
    // Without a ZorazRewarded in the world the offer is off, which leaves the plain next button.
    // The next button gets the opposite value of the other two, so the player sees either the
    // offer or the plain way on.
    bool offer = _rewarded && _rewarded->UseWinMultiplier;
    setActive(btnGetMul, offer);
    setActive(btnNoThanks, offer);
    setActive(btnNext, !offer);
}

void VictoryViewRvHandler::reflect(engine::TypeBuilder<VictoryViewRvHandler>& t) {
    t.fullName("Views.GameEnd.VictoryViewRvHandler");
    t.field("btnGetMul", &VictoryViewRvHandler::btnGetMul);
    t.field("btnNoThanks", &VictoryViewRvHandler::btnNoThanks);
    t.field("btnNext", &VictoryViewRvHandler::btnNext);
    t.method("UpdateButtons", &VictoryViewRvHandler::UpdateButtons);
}

// Looked up at creation because onStart already calls UpdateButtons, which needs the result.
void LoseViewRvHandler::onCreate() { _rewarded.reset(world().findFirst<Kernel::Advertising::ZorazRewarded>()); }

void LoseViewRvHandler::UpdateButtons() {
    // The flag is read on each call, but onStart makes just one; a later change of UseRevive shows
    // only after UpdateButtons is called again. It does not look at whether an advertisement is
    // available, so the revive button can be visible while a press starts nothing.
    bool offer = _rewarded && _rewarded->UseRevive;
    setActive(btnRevive, offer);
    setActive(btnNoThanks, offer);
    setActive(btnRestart, !offer);
}

void LoseViewRvHandler::reflect(engine::TypeBuilder<LoseViewRvHandler>& t) {
    t.fullName("Views.GameEnd.LoseViewRvHandler");
    t.field("btnRevive", &LoseViewRvHandler::btnRevive);
    t.field("btnNoThanks", &LoseViewRvHandler::btnNoThanks);
    t.field("btnRestart", &LoseViewRvHandler::btnRestart);
    t.method("UpdateButtons", &LoseViewRvHandler::UpdateButtons);
}

} // namespace Views::GameEnd
