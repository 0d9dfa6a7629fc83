#pragma once
// A label in the 3D scene (damage numbers, popups). The renderer projects the object's
// position and draws the text facing the camera; this component only holds what to draw.
// Text changes through setText() write the same "text" trace record as UI labels.
#include <string>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace engine {

class WorldLabel : public Component {
    ENGINE_REFLECT(WorldLabel)
public:
    std::string text;
    Color color = Color::white();
    float size = 1.0f;  // height of a line in world units
    bool richText = true;

    const std::string& getText() const { return text; }
    void setText(const std::string& value);
    void setColor(Color c) { color = c; }
    void setAlpha(float a) { color.a = a; }
};

} // namespace engine
