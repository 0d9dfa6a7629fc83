#pragma once
namespace QuorvelProtoUI {
// Registers the prototype UI kit's types (called from the start-up list).
void registerProtoUITypes();
} // namespace QuorvelProtoUI
