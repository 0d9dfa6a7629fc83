#pragma once
// Shows the game model's score in the 3D label on the same object.
#include "flow/models/GameModel.h"
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class GameScore : public engine::Component {
    ENGINE_REFLECT(GameScore)
public:
    engine::AssetRef<Models::GameModel> Model;

    void onStart() override;
    void onUpdate() override;
};
