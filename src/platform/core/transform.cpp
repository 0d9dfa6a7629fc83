#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace engine {

void Transform::invalidate() {
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->invalidate();
}

void Transform::setLocalPosition(const Vec3& p) { localPosition_ = p; invalidate(); }
void Transform::setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); invalidate(); }
void Transform::setLocalScale(const Vec3& s) { localScale_ = s; invalidate(); }

const Mat4& Transform::localToWorld() const {
    if (dirty_) {
        Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1.0f), localScale_);
        world_ = parent_ ? parent_->localToWorld() * local : local;
        dirty_ = false;
    }
    return world_;
}

Vec3 Transform::position() const { return parent_ ? Vec3(localToWorld()[3]) : localPosition_; }

Quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

Vec3 Transform::worldScale() const {
    return parent_ ? parent_->worldScale() * localScale_ : localScale_;
}

void Transform::setPosition(const Vec3& p) {
    setLocalPosition(parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1)) : p);
}

void Transform::setRotation(const Quat& q) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
}

void Transform::setParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    if (parent == this || (parent && parent->isChildOf(this))) return;  // would make a cycle
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = worldScale();
    detachFromParent();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    ++owner_.world().reparents_;
    if (keepWorldPose) {
        Vec3 ps = parent ? parent->worldScale() : Vec3(1);
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        invalidate();
        setRotation(wr);
        setPosition(wp);
    } else {
        invalidate();
    }
    if (parent && parent->object().scene() != owner_.scene()) owner_.world().moveToScene(owner_, parent->object().scene());
    owner_.refreshActive(parent ? parent->object().activeInTree() : true);
}

int Transform::siblingIndex() const {
    if (!parent_) {
        // Root objects: position among the scene's roots.
        Scene* s = owner_.scene();
        if (!s) return 0;
        auto roots = s->roots();
        auto it = std::find(roots.begin(), roots.end(), &owner_);
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->object().name() == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::isChildOf(const Transform* ancestor) const {
    for (const Transform* t = parent_; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

} // namespace engine
