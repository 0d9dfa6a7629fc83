#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"

namespace engine {

// Put on every piece the slicer makes: remembers what it was cut from and removes the piece
// after its lifetime.
class SlicedPiece : public Component {
    ENGINE_REFLECT(SlicedPiece)
public:
    std::string sourceName;
    float lifetime = 0;  // 0: stays

    void onStart() override;

private:
    Routine expire();
};

} // namespace engine
