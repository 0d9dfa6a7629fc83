#pragma once
// Components: behaviours attached to scene objects. The engine calls their hooks at fixed
// moments of the frame (see World::step for the order). Every hook is optional.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component_kind.h"
#include "platform/core/lifetime.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Collider;

struct PointerEvent {
    Vec2 position;      // pixels, origin bottom-left
    int button = 0;     // 0 = primary
};

using RoutineId = unsigned long long;

class Component : public Lifetime {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;

    // The registered type name (without namespace), used in logs, scenarios and scene data.
    std::string_view typeName() const;
    // Lower runs earlier: creation, first-frame and per-frame calls are ordered by it, ties
    // keep creation order.
    virtual int executionPriority() const { return 0; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isLive() const;
    // Destroy requested or done: such a component counts as none.
    bool isDestroyed() const { return destroyRequested_; }

    // Routines (see routine.h). Starting on an inactive object logs an error and runs nothing.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // The kinds this component's type carries (component_kind.h).
    uint32_t kinds() const { return kinds_; }
    // The mixin base named by the kind bit `kind`, or null (ENGINE_COMPONENT_INTERFACES).
    virtual void* kindInterface(uint32_t kind) { (void)kind; return nullptr; }

    template <typename T> T* getComponent() const;
    template <typename T> T* getComponentInChildren(bool includeInactive = false) const;
    template <typename T> T* getComponentInParent() const;
    template <typename T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle hooks.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    // The base versions of the three per-frame hooks only note that the type does not use them,
    // so the frame loop skips it from then on. Overrides must not call them.
    virtual void onUpdate() { unusedHooks_ |= kUpdateHook; }
    virtual void onFixedStep() { unusedHooks_ |= kFixedHook; }
    virtual void onLateFrame() { unusedHooks_ |= kLateHook; }
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onApplicationFocus(bool) {}
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}

private:
    friend class SceneObject;
    friend class World;
    friend struct ComponentKindMark;
    SceneObject* object_ = nullptr;
    uint32_t kinds_ = 0;
    unsigned long long seq_ = 0;  // creation order across the world
    bool enabled_ = true;
    bool created_ = false;        // onCreate has run
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool started_ = false;
    bool destroyRequested_ = false;
    bool inUpdateList_ = false;
    static constexpr unsigned char kUpdateHook = 1, kFixedHook = 2, kLateHook = 4;
    unsigned char unusedHooks_ = 0;
};

// Sets a type's kind bits while a component of it is built (ENGINE_COMPONENT_KIND).
struct ComponentKindMark {
    ComponentKindMark(Component* self, uint32_t bits) { self->kinds_ |= bits; }
};

// `c` as a T, or null: a bit test for kinded types (component_kind.h), a dynamic_cast otherwise.
template <typename T>
T* componentAs(Component* c) {
    if constexpr (HasOwnComponentKind<T>) {
        if (!c || !(c->kinds() & T::kComponentKind)) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
        else return static_cast<T*>(c->kindInterface(T::kComponentKind));
    } else {
        return dynamic_cast<T*>(c);
    }
}

// A checked reference to a component or scene object: reads as empty once the target has been
// destroyed (or its destroy requested).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    void reset(T* p = nullptr) {
        ptr_ = p;
        life_ = p ? static_cast<const Lifetime*>(p)->lifeToken() : std::weak_ptr<void>();
    }
    T* get() const {
        if (!ptr_ || life_.expired()) return nullptr;
        if (ptr_->isDestroyed()) return nullptr;
        return ptr_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    // The raw pointer as stored, even when gone (for identity checks only).
    T* stored() const { return ptr_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

} // namespace engine
