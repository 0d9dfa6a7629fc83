#pragma once
// Size and colour of a message's text. A plain value, copied on every pass. Default-built
// options have size 0 and a fully transparent colour, so a message shown with them cannot be
// seen: the kit's template sets visible defaults on the manager.
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace QuorvelProtoUI::Core {

struct ProtoUIFontOptions {
    ENGINE_REFLECT(ProtoUIFontOptions)
public:
    float size = 0;
    engine::Color color{0, 0, 0, 0};

    ProtoUIFontOptions() = default;
    explicit ProtoUIFontOptions(float size_) : size(size_), color(engine::Color::white()) {}
    explicit ProtoUIFontOptions(engine::Color color_) : size(64), color(color_) {}
    ProtoUIFontOptions(engine::Color color_, float size_) : size(size_), color(color_) {}
    bool operator==(const ProtoUIFontOptions&) const = default;
};

} // namespace QuorvelProtoUI::Core
