/*
 * Describes Cuttable to the type registry, pairing each setting's text name with the member that
 * holds it.
 */
#include "platform/mesh/Cuttable.h"

namespace engine {

void Cuttable::reflect(TypeBuilder<Cuttable>& t) {
    t.field("capMaterial", &Cuttable::capMaterial);
    t.field("pieceLifetime", &Cuttable::pieceLifetime);
    t.field("piecesCuttable", &Cuttable::piecesCuttable);
    t.field("pieceLayer", &Cuttable::pieceLayer);
    t.field("pieceLayerMask", &Cuttable::pieceLayerMask);
}

} // namespace engine
