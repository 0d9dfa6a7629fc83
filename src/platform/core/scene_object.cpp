#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"

namespace engine {

SceneObject::SceneObject(World& world, Scene* scene, std::string name)
    : world_(world), scene_(scene), id_(0), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() {
    endLife();
    // Children have been destroyed first; a parent still listing us must forget us.
    transform_.detachFromParent();
    for (Transform* c : transform_.children_) c->parent_ = nullptr;
    components_.clear();
}

std::string SceneObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->object().name() + "/" + p;
    return p;
}

void SceneObject::setActive(bool active) {
    if (ownActive_ == active) return;
    ownActive_ = active;
    const Transform* parent = transform_.parent();
    refreshActive(parent ? parent->object().activeInTree() : true);
}

void SceneObject::refreshActive(bool parentActive) {
    bool now = parentActive && ownActive_;
    if (now == activeInTree_) {
        return;
    }
    activeInTree_ = now;
    if (!scene_) {
        // Detached (World::createDetached): nothing of it has woken, and the world hears of it
        // when it is adopted.
        for (Transform* c : transform_.children_) c->object().refreshActive(activeInTree_);
        return;
    }
    ++world_.activityChanges_;
    if (destroyRequested_) return;
    if (now) {
        world_.objectActivated(*this);
    } else {
        world_.objectDeactivated(*this);
    }
    // Hooks may re-parent or destroy children: work on a copy.
    std::vector<Transform*> kids = transform_.children_;
    for (Transform* c : kids) c->object().refreshActive(activeInTree_);
}

Component& SceneObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // A detached object's components are attached to the world when it is adopted.
    if (scene_) world_.componentAttached(ref);
    return ref;
}

int SceneObject::sendRequest(std::string_view method) { return deliverRequest(method, nullptr, false); }

int SceneObject::sendRequest(std::string_view method, SceneObject* arg) { return deliverRequest(method, arg, true); }

int SceneObject::deliverRequest(std::string_view method, SceneObject* arg, bool withArg) {
    int handled = 0;
    std::vector<Component*> comps;
    for (auto& c : components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (c->isDestroyed()) continue;
        const TypeInfo* t = Registry::instance().typeOf(*c);
        if (!t) continue;
        const MethodInfo* withObject = withArg ? t->findMethod(method, 1) : nullptr;
        if (withObject && withObject->objectInvoker) {
            world_.safeCall(*c, "request", [&] { withObject->invokeWithObject(c, arg); });
        } else if (const MethodInfo* plain = t->findMethod(method, 0)) {
            // A handler without a parameter still hears a request that carries one.
            world_.safeCall(*c, "request", [&] { static_cast<void>(plain->invoke(c, {})); });  // no arguments
        } else {
            continue;
        }
        ++handled;
    }
    if (handled == 0) logf(LogLevel::Info, "request '", method, "' sent to '", path(), "' has no receiver");
    return handled;
}

} // namespace engine
