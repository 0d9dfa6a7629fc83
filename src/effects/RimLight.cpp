/*
 * Overwrites one global shader vector on each update, so among several of these the last to run
 * wins.
 */
#include "effects/RimLight.h"

#include "platform/core/scene_object.h"
#include "platform/render/render_globals.h"

using engine::Vec3;

void RimLight::onUpdate() {
    Vec3 f = transform().forward();
    engine::RenderGlobals::instance().setVector("_RimDir", engine::Vec4(f.x, f.y, f.z, 0));
}

void RimLight::reflect(engine::TypeBuilder<RimLight>&) {}
