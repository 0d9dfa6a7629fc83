#pragma once
// Kinds: one bit for each component type (or mixin interface) that the frame asks objects
// about: the UI walk asks each one for its canvas, layout, images, labels and groups; a
// collider asks its object and parents for their body whenever the hierarchy changed; drawers
// and deformables find their mesh slot again whenever the world's components changed; handlers
// of a trigger or a spawn ask the object at hand for its collider, drawer or popup. A type
// with a kind declares ENGINE_COMPONENT_KIND in its class body, which sets the bit while the
// object is built, so every type derived from it carries the bit too; `componentAs<T>` (and
// with it SceneObject::getComponent<T>) then tests the bit instead of making a dynamic_cast.
// A component that also implements kinded mixins declares ENGINE_COMPONENT_INTERFACES, which
// sets their bits and hands out those bases of itself.
//
// The engine's bits are listed here, in one place, so no two types share one; the game lists
// its own, from kKindFirstGameBit up, in one place of its own.
#include <cstdint>
#include <type_traits>

namespace engine {

enum ComponentKind : uint32_t {
    kKindCanvas = 1u << 0,
    kKindRectLayout = 1u << 1,
    kKindImage = 1u << 2,
    kKindLabel = 1u << 3,
    kKindUiGroup = 1u << 4,
    kKindRowLayout = 1u << 5,
    kKindGridLayout = 1u << 6,
    kKindScrollList = 1u << 7,
    kKindLayoutController = 1u << 8,
    kKindDragHandler = 1u << 9,
    kKindMeshVolume = 1u << 10,
    kKindPhysicsBody = 1u << 11,
    kKindMeshSlot = 1u << 12,
    kKindMeshDrawer = 1u << 13,
    kKindCollider = 1u << 14,
    kKindCuttable = 1u << 15,
    kKindAudioSource = 1u << 16,
    // The bits from here up are the game's: it names its kinds in util/game_kinds.h.
    kKindFirstGameBit = 1u << 24,
};

// Whether T declares its own kind (not just inherits one from a kinded base).
template <typename T>
concept HasOwnComponentKind = requires {
    T::kComponentKind;
    typename T::ComponentKindOf;
} && std::is_same_v<typename T::ComponentKindOf, T>;

template <typename... Is>
constexpr uint32_t kindsOf() {
    return (0u | ... | Is::kComponentKind);
}

// The base `I` of `self` when `kind` is I's bit, for the mixins `Is`.
template <typename... Is, typename Self>
void* interfaceFor(Self* self, uint32_t kind) {
    void* found = nullptr;
    ((found = found ? found : kind == Is::kComponentKind ? static_cast<void*>(static_cast<Is*>(self)) : nullptr), ...);
    return found;
}

} // namespace engine

// The name parts of a kind (used by the two below).
#define ENGINE_KIND_NAME(Type, bit)                                                 \
public:                                                                             \
    static constexpr uint32_t kComponentKind = (bit);                               \
    using ComponentKindOf = Type;                                                   \
                                                                                    \
private:

// In the class body of a mixin interface with a kind (not itself a component). Its
// kindInterface is left for ENGINE_COMPONENT_INTERFACES to implement, so a component that
// derives from the mixin without declaring it stays abstract: the omission cannot compile.
#define ENGINE_INTERFACE_KIND(Type, bit)                                            \
    ENGINE_KIND_NAME(Type, bit)                                                     \
                                                                                    \
public:                                                                             \
    virtual void* kindInterface(uint32_t kind) = 0;                                 \
                                                                                    \
private:

// In the class body of a component type with a kind.
#define ENGINE_COMPONENT_KIND(Type, bit)                                            \
    ENGINE_KIND_NAME(Type, bit)                                                     \
    [[no_unique_address]] ::engine::ComponentKindMark componentKindMark_{this, (bit)};

// In the class body of a component implementing kinded mixins (after its ENGINE_COMPONENT_KIND,
// if any): its bits and the bases it hands out.
#define ENGINE_COMPONENT_INTERFACES(...)                                                     \
public:                                                                                      \
    void* kindInterface(uint32_t kind) override {                                            \
        return ::engine::interfaceFor<__VA_ARGS__>(this, kind);                              \
    }                                                                                        \
                                                                                             \
private:                                                                                     \
    [[no_unique_address]] ::engine::ComponentKindMark componentInterfaceMark_{               \
        this, ::engine::kindsOf<__VA_ARGS__>()};
