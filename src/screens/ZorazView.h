#pragma once
// Base of every game screen. A screen is visible exactly when its View object is active in
// the hierarchy; each screen follows the game state on its own by subscribing to the game
// model's StateChangedEvent and calling Show() or Hide(). Screens change the game only
// through the game controller.
//
// Creation step (subclasses that override onCreate call this one first):
//   1. an empty View becomes the first child of the screen's own object;
//   2. with HideOnCreate, Hide() runs (through the virtual, so OnHide runs too);
//   3. the game controller is looked up, and its game model kept.
// So GameModel is not yet set while the creation-time Hide() runs.
//
// Every change of a screen's visibility through Show() / Hide() writes a "view" trace record
// with the screen's type name.
#include <string>

#include "flow/GameController.h"
#include "flow/models/GameModel.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/registry.h"

namespace engine {
class World;
}

namespace Kernel {

class ZorazView : public engine::Component {
    ENGINE_REFLECT(ZorazView)
public:
    bool HideOnCreate = true;
    engine::Ref<engine::SceneObject> View;

    void onCreate() override;
    virtual void Hide();
    virtual void Show();
    // View active, together with all its parents.
    virtual bool IsVisible() const;

    // The first screen whose registered type is `typeName` (or derives from it) and is
    // visible; false when there is none (scenario waits).
    static bool isTypeVisible(const engine::World& world, const std::string& typeName);

protected:
    virtual void OnShow() {}
    virtual void OnHide() {}

    Models::GameModel* GameModel = nullptr;
    engine::Ref<Controllers::GameController> GameController;

    // The game model's state, or Unknown when the screen has no model (broken scene data).
    Models::GameState currentState() const;
    // Shows the screen in `visible`, hides it otherwise.
    void showWhen(bool visible);

private:
    void traceIfChanged(bool before);
};

} // namespace Kernel
