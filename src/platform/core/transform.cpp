#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/simd4.h"
#include "platform/core/world.h"

namespace engine {

void Transform::invalidate() {
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->invalidate();
}

// Setting the value already there (many objects set their pose every frame whether it moved or
// not) changes nothing: the world matrices below stay right, and so does everything kept
// against the version. Only the very same bits count, so -0 replacing 0 still invalidates.
void Transform::setLocalPosition(const Vec3& p) {
    if (sameBits(p, localPosition_)) return;
    localPosition_ = p;
    invalidate();
}
void Transform::setLocalRotation(const Quat& q) {
    const Quat n = glm::normalize(q);
    if (sameBits(n, localRotation_)) return;
    localRotation_ = n;
    invalidate();
}
void Transform::setLocalScale(const Vec3& s) {
    if (sameBits(s, localScale_)) return;
    localScale_ = s;
    invalidate();
}

namespace {
using namespace simd4;

alignas(16) constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a * b as glm multiplies 4 x 4 matrices, each column of the product being
// ((a0 * b.x + a1 * b.y) + a2 * b.z) + a3 * b.w, four lanes at a time: the same operations in
// the same order, so the same bits.
void multiply(const float* a, const float* b, float* out) {
    const F4 a0 = load(a), a1 = load(a + 4), a2 = load(a + 8), a3 = load(a + 12);
    for (int c = 0; c < 4; ++c) {
        const float* col = b + 4 * c;
        F4 r = add(mul(a0, splat(col[0])), mul(a1, splat(col[1])));
        r = add(r, mul(a2, splat(col[2])));
        store(out + 4 * c, add(r, mul(a3, splat(col[3]))));
    }
}
} // namespace

Mat4 composeLocal(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    // glm::translate(Mat4(1), p) * glm::mat4_cast(q) * glm::scale(Mat4(1), s), with the
    // identity's zeros multiplied like glm does (0 * -2 is -0), so that the result keeps its bits.
    const F4 e0 = load(&kIdentity[0]), e1 = load(&kIdentity[4]), e2 = load(&kIdentity[8]), e3 = load(&kIdentity[12]);
    alignas(16) float t[16], ts[16];
    store(t, e0);
    store(t + 4, e1);
    store(t + 8, e2);
    store(t + 12, add(add(add(mul(e0, splat(position.x)), mul(e1, splat(position.y))), mul(e2, splat(position.z))), e3));
    const Mat4 r = glm::mat4_cast(rotation);
    alignas(16) float tr[16];
    multiply(t, &r[0][0], tr);
    store(ts, mul(e0, splat(scale.x)));
    store(ts + 4, mul(e1, splat(scale.y)));
    store(ts + 8, mul(e2, splat(scale.z)));
    store(ts + 12, e3);
    Mat4 local;
    multiply(tr, ts, &local[0][0]);
    return local;
}

Mat4 multiplyMatrices(const Mat4& a, const Mat4& b) {
    Mat4 out;
    multiply(&a[0][0], &b[0][0], &out[0][0]);
    return out;
}

const Mat4& Transform::localToWorld() const {
    if (dirty_) {
        const Mat4 local = composeLocal(localPosition_, localRotation_, localScale_);
        if (parent_) multiply(&parent_->localToWorld()[0][0], &local[0][0], &world_[0][0]);
        else world_ = local;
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
