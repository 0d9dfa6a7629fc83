#pragma once
// Scene objects: a name, a tag, an own active flag, a transform and the components they own.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace engine {

class Scene;
class World;

class SceneObject : public Lifetime {
public:
    SceneObject(World& world, Scene* scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return world_; }
    Scene* scene() const { return scene_; }
    unsigned long long id() const { return id_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool hasTag(std::string_view t) const { return tag_ == t; }
    // Slash-separated names from the root ("Canvas/StartView/Button").
    std::string path() const;

    bool ownActive() const { return ownActive_; }
    bool activeInTree() const { return activeInTree_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Destroy requested or done: such an object counts as none.
    bool isDestroyed() const { return destroyRequested_; }

    template <typename T, typename... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& attach(std::unique_ptr<Component> c);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <typename T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->isDestroyed())
                if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->isDestroyed())
                if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects are skipped unless asked for.
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInTree_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (T* t = ch->object().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInTree_) return;
        for (T* t : getComponents<T>()) out.push_back(t);
        for (Transform* ch : transform_.children()) ch->object().getComponentsInChildren<T>(out, includeInactive);
    }
    template <typename T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->object().getComponent<T>()) return c;
        return nullptr;
    }

    // Sends a request by name to every component of this object that registers a public
    // parameterless method of that name. Logs a message when none handles it.
    // Returns the number of components that handled it.
    int sendRequest(std::string_view method);
    // The same with an argument: methods of that name whose one parameter is a scene object
    // reference get `arg`; parameterless ones are called without it.
    int sendRequest(std::string_view method, SceneObject* arg);

private:
    int deliverRequest(std::string_view method, SceneObject* arg, bool withArg);
    friend class World;
    friend class Transform;
    void refreshActive(bool parentActive);

    World& world_;
    Scene* scene_;
    unsigned long long id_;
    unsigned long long sceneSlot_ = 0;  // order of arrival in its scene (World::ListKey)
    std::string name_;
    std::string tag_ = "Untagged";
    bool ownActive_ = true;
    bool activeInTree_ = true;
    bool destroyRequested_ = false;
    bool torndown_ = false;  // its destroy hooks have run; freed at the end of the pass
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <typename T> T* Component::getComponent() const { return object_->getComponent<T>(); }
template <typename T> T* Component::getComponentInChildren(bool inc) const { return object_->getComponentInChildren<T>(inc); }
template <typename T> T* Component::getComponentInParent() const { return object_->getComponentInParent<T>(); }
template <typename T> std::vector<T*> Component::getComponentsInChildren(bool inc) const {
    std::vector<T*> out;
    object_->getComponentsInChildren<T>(out, inc);
    return out;
}

} // namespace engine
