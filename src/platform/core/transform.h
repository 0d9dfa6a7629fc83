#pragma once
// The placement of a scene object: parent, ordered children, local position / rotation / scale,
// and the world matrix derived from them (cached, invalidated down the hierarchy on change).
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class SceneObject;

// glm::translate(Mat4(1), position) * glm::mat4_cast(rotation) * glm::scale(Mat4(1), scale) and
// a * b, bit for bit as glm gives them, in fewer steps (world matrices are made every frame for
// everything that moves).
Mat4 composeLocal(const Vec3& position, const Quat& rotation, const Vec3& scale);
Mat4 multiplyMatrices(const Mat4& a, const Mat4& b);

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return owner_; }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Re-parent. With keepWorldPose the world position, rotation and (as far as possible) scale
    // stay as they were; otherwise the local values are kept. Passing null moves to the root.
    void setParent(Transform* parent, bool keepWorldPose = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Finds a descendant by a slash-separated path of names ("Panel/Button").
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform* ancestor) const;
    Transform* root();

    // Local pose.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }

    // World pose.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 worldScale() const;
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setEulerAngles(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    void translate(const Vec3& delta) { setPosition(position() + delta); }
    void rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation_ * quatFromEuler(eulerDegrees)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    Vec3 transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
    Vec3 inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }

    // Bumped on every change of this transform or an ancestor (setting the value it already has
    // is none); lets caches notice movement.
    unsigned version() const { return version_; }

private:
    friend class SceneObject;
    friend class World;
    void invalidate();
    void detachFromParent();

    SceneObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    mutable Mat4 world_{1.0f};
    mutable bool dirty_ = true;
    unsigned version_ = 0;
};

} // namespace engine
