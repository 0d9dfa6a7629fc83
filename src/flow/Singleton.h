#pragma once
// One instance per component type T, found among the loaded scenes' active components or,
// when there is none, created on a new object "<full type name> (Singleton)" that is kept
// across scene unloads. The instance is a checked reference, so a destroyed one counts as
// none and the next access finds or creates another.
//
//   class ZorazCore : public Singleton<ZorazCore> { ... };
//   ZorazCore* core = ZorazCore::Instance();
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"

namespace Kernel {
// Forgets every singleton instance; the application calls it once at start, before the first
// scene loads, so nothing carries over from an earlier run in the same process.
void resetSingletons();
void addSingletonReset(std::function<void()> reset);
} // namespace Kernel

template <typename T>
class Singleton : public engine::Component {
public:
    // Null only when there is no world to look in.
    static T* Instance() {
        std::lock_guard<std::recursive_mutex> guard(m_Lock());
        engine::Ref<T>& inst = m_Instance();
        if (inst) return inst.get();
        engine::World* world = engine::World::current();
        if (!world) return nullptr;
        if (T* found = world->findFirst<T>()) {
            inst.reset(found);
            return found;
        }
        engine::SceneObject& obj = world->createObject(fullTypeName() + " (Singleton)");
        world->keepAcrossUnloads(obj);
        T& created = obj.addComponent<T>();
        inst.reset(&created);
        return &created;
    }

    static bool HasInstance() {
        std::lock_guard<std::recursive_mutex> guard(m_Lock());
        return static_cast<bool>(m_Instance());
    }

private:
    static void Init() {
        std::lock_guard<std::recursive_mutex> guard(m_Lock());
        m_Instance().reset();
    }
    static std::string fullTypeName() {
        const engine::TypeInfo* t = engine::Registry::instance().find<T>();
        return t ? t->fullName : std::string(engine::reflectedName<T>());
    }
    // Recursive: creating the instance runs its creation hook, which may ask for it again.
    static std::recursive_mutex& m_Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
    static engine::Ref<T>& m_Instance() {
        static engine::Ref<T> instance;
        static bool registered = (Kernel::addSingletonReset(&Singleton<T>::Init), true);
        (void)registered;
        return instance;
    }
};
