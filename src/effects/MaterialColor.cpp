/*
 * Writes one colour into the object's own material at start; without a material nothing happens.
 */
#include "effects/MaterialColor.h"

#include "effects/own_material.h"

void MaterialColor::onStart() {
    if (engine::Material* m = ownMaterial(*this, "MaterialColor")) m->SetColor("_Color", Color);
}

void MaterialColor::reflect(engine::TypeBuilder<MaterialColor>& t) { t.field("Color", &MaterialColor::Color); }
