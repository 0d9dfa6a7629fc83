#pragma once
// A short animated message on the label of its own object: it pops in (0.12 s, overshooting
// slightly), stays for its duration (0 or less: until hidden) and shrinks away (0.12 s), after
// which the label is disabled again.
#include <string>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Label.h"
#include "protoui/ProtoUIFontOptions.h"

namespace QuorvelProtoUI::Core {

class SimpleMessage : public engine::Component {
    ENGINE_REFLECT(SimpleMessage)
public:
    // verticalAlignment: where the anchor sits on the label's height, from its top (0.5:
    // centred; 0.2: at 80 percent of the height from the bottom edge).
    void Show(std::string message, float duration, float verticalAlignment, ProtoUIFontOptions options);
    void Hide();

    void onStart() override;
    void onUpdate() override;

    // Seconds left until the message hides itself; 0 when idle.
    float elapsedTime() const { return _elapsedTime; }

private:
    void ApplyOptions(const ProtoUIFontOptions& options);
    void Show(const std::string& message, float duration, float verticalAlignment);
    // The label of this object; looked up on first need, so a message shown before its first
    // frame still finds it.
    engine::Label* textfield();

    engine::Ref<engine::Label> _textfield;
    float _elapsedTime = 0;
    bool shownOnce_ = false;
};

} // namespace QuorvelProtoUI::Core
