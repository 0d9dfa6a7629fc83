#pragma once
// Gives a scene its sky, fog mode, ambient colour, reflections and shadow colour. The sky is a
// gradient material configured from a few colours; it is baked into a cube map that becomes
// the scene's reflection source. Levels load additively, so everything is applied again
// whenever the active scene changes.
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"
#include "platform/render/cube_map.h"
#include "platform/render/material.h"

namespace engine { class Scene; }

class LightSettings : public engine::Component {
    ENGINE_REFLECT(LightSettings)
public:
    engine::AssetRef<engine::Material> skyCacheMat;
    engine::AssetRef<engine::CubeMap> skyCacheCube;
    bool editorFog = false;
    engine::AssetRef<engine::CubeMap> skyTexture;
    bool tintGradient = false;
    engine::Color ambient{0, 0, 0, 0};
    engine::Color skyTop{0, 0, 0, 0};
    engine::Color skyBottom{0, 0, 0, 0};
    float intensity = 1;
    float exponent = 1;
    engine::Color shadows{0, 0, 0, 0};
    bool realtime = false;  // kept for scene data; nothing reads it
    // The fog of this level (used while `editorFog` is on): its colour, and where it starts and
    // becomes solid, in units from the camera. Each world tints its own levels.
    engine::Color fogColor{0.7f, 0.8f, 0.9f, 1};
    float fogStart = 20;
    float fogEnd = 120;

    // Applies everything except the shadow colour.
    void UpdateSkyBox();
    // The scene editor calls this after changing one of the settings.
    void OnValueChangedCallback();

    void onStart() override;
    void onDestroy() override;

private:
    void SceneManagerOnActiveSceneChanged(engine::Scene* previous, engine::Scene* next);
    bool subscribed_ = false;
};
