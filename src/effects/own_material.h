#pragma once
// The object's own copy of its mesh drawer's material, for effects that colour one object
// without touching the shared material; null (and a warning naming `who` and the object) when
// the object has no mesh drawer.
#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/material.h"

inline engine::Material* ownMaterial(engine::Component& c, const char* who) {
    if (auto* drawer = c.getComponent<engine::MeshDrawer>()) return drawer->material();
    engine::logf(engine::LogLevel::Warning, who, " on ", c.object().path(), ": no MeshDrawer to colour");
    return nullptr;
}
