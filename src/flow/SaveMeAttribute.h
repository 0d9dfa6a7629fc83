#pragma once
// Member markers of the model files. Put them on reflected fields:
//     t.field("Money", &GameModel::Money).mark(Kernel::SaveMeAttribute::kMarker);
namespace Kernel {

// The member is written to its model's file.
struct SaveMeAttribute {
    static constexpr const char* kMarker = "SaveMe";
};

// Reserved marker for members that return to their start value when play begins; nothing
// reads it yet.
struct ResetOnPlay {
    static constexpr const char* kMarker = "ResetOnPlay";
};

} // namespace Kernel
