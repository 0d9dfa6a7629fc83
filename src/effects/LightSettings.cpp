#include "effects/LightSettings.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/Camera.h"
#include "platform/render/render_globals.h"

using engine::Color;
using engine::RenderGlobals;

void LightSettings::onStart() {
    world().activeSceneChanged.add(this, &LightSettings::SceneManagerOnActiveSceneChanged);
    subscribed_ = true;
    UpdateSkyBox();
    // The shadow colour is a per-run choice of the first scene that has these settings; scene
    // changes do not reset it.
    RenderGlobals::instance().setColor("_ShadowColor", shadows);
}

void LightSettings::onDestroy() {
    if (subscribed_) world().activeSceneChanged.remove(this, &LightSettings::SceneManagerOnActiveSceneChanged);
    subscribed_ = false;
}

void LightSettings::SceneManagerOnActiveSceneChanged(engine::Scene*, engine::Scene*) { UpdateSkyBox(); }

void LightSettings::OnValueChangedCallback() { UpdateSkyBox(); }

void LightSettings::UpdateSkyBox() {
    RenderGlobals& g = RenderGlobals::instance();

    // Exactly one of the two fog variants is on.
    if (editorFog) {
        g.enableKeyword("FOG_ON");
        g.disableKeyword("FOG_OFF");
    } else {
        g.enableKeyword("FOG_OFF");
        g.disableKeyword("FOG_ON");
    }
    g.fogColor = fogColor;
    g.fogStart = fogStart;
    g.fogEnd = fogEnd;

    engine::Material* sky = skyCacheMat.get();
    if (sky) {
        const Color grey = Color::grey();
        sky->SetColor("_Color1", tintGradient ? skyBottom : grey);
        sky->SetColor("_Color2", tintGradient ? skyTop : grey);
        sky->SetFloat("_Intensity", intensity);
        sky->SetFloat("_Exponent", exponent);
        sky->SetTexture("_Tex", skyTexture.get());
    } else {
        // A scene without a sky material keeps its fog and ambient settings; say why the sky
        // looks plain instead of failing on the missing reference.
        engine::logf(engine::LogLevel::Warning, "LightSettings on ", object().path(),
                     ": skyCacheMat is not set; the sky is left as it is");
    }
    g.skyMaterial = sky;
    g.ambientLight = ambient;

    // Bake the sky (and nothing else: culling mask 0) into the reflection cube map, seen from
    // the world origin.
    engine::CubeMap* cube = skyCacheCube.get();
    if (cube) {
        engine::SceneObject& camObj = world().createObject("CubemapCamera");
        camObj.transform().setPosition({0, 0, 0});
        camObj.transform().setRotation(engine::Quat(1, 0, 0, 0));
        auto& cam = camObj.addComponent<engine::Camera>();
        cam.drawMask = 0;
        cam.RenderToCubemap(*cube);
        world().destroy(camObj);
    }
    g.reflection = cube;
    g.ambientLight = ambient;
}

void LightSettings::reflect(engine::TypeBuilder<LightSettings>& t) {
    t.field("skyCacheMat", &LightSettings::skyCacheMat);
    t.field("skyCacheCube", &LightSettings::skyCacheCube);
    t.field("editorFog", &LightSettings::editorFog);
    t.field("skyTexture", &LightSettings::skyTexture);
    t.field("tintGradient", &LightSettings::tintGradient);
    t.field("ambient", &LightSettings::ambient);
    t.field("skyTop", &LightSettings::skyTop);
    t.field("skyBottom", &LightSettings::skyBottom);
    t.field("intensity", &LightSettings::intensity);
    t.field("exponent", &LightSettings::exponent);
    t.field("shadows", &LightSettings::shadows);
    t.field("realtime", &LightSettings::realtime);
    t.field("fogColor", &LightSettings::fogColor);
    t.field("fogStart", &LightSettings::fogStart);
    t.field("fogEnd", &LightSettings::fogEnd);
    t.method("UpdateSkyBox", &LightSettings::UpdateSkyBox);
    t.method("OnValueChangedCallback", &LightSettings::OnValueChangedCallback);
}
