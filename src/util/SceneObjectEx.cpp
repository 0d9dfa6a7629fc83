/*
 * Measures the world bounds of an object tree and sets single coordinates of position and scale.
 * GetBounds starts from a point and walks the tree twice, first with the renderer sources, then
 * with the collider sources. A source is a function that returns the box of a component it
 * recognises and nothing for others. The two source lists are static, so a source added once
 * serves every later call, in whatever world.
 */
#include "util/SceneObjectEx.h"

#include <vector>

#include "platform/core/world.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshDrawer.h"

namespace Utils {
namespace {

// The mesh's box carried to world space: the box around its eight transformed corners.
std::optional<engine::Bounds> meshDrawerBounds(const engine::Component& c) {
    auto* drawer = dynamic_cast<const engine::MeshDrawer*>(&c);
    // Another component type, a disabled drawer and a drawer without a mesh all end up as null
    // here, so one test below covers them.
    const engine::Mesh* mesh = drawer && drawer->enabled() ? drawer->mesh() : nullptr;
    if (!mesh || mesh->vertices.empty()) return std::nullopt;
    const engine::Bounds local = mesh->bounds();
    const engine::Transform& t = c.object().transform();
    engine::Bounds out;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, so i = 5 takes
    // max.x, min.y, max.z. All eight are needed because a rotation can make any of them the
    // outermost.
    for (int i = 0; i < 8; ++i) {
        const engine::Vec3 corner{i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                                  i & 4 ? local.max.z : local.min.z};
        const engine::Vec3 w = t.transformPoint(corner);
        // The first corner seeds the box, so the result does not depend on what a new Bounds
        // holds.
        if (i == 0) out.min = out.max = w;
        out.min = glm::min(out.min, w);
        out.max = glm::max(out.max, w);
    }
    return out;
}

// Built from the transform now, not as of the last physics step.
std::optional<engine::Bounds> colliderBounds(const engine::Component& c) {
    auto* collider = dynamic_cast<const engine::Collider*>(&c);
    if (!collider || !collider->enabled()) return std::nullopt;
    engine::WorldShape shape;
    collider->buildShape(shape);
    if (shape.empty) return std::nullopt;
    return engine::Bounds{shape.aabbMin, shape.aabbMax};
}

// The engine's own renderers and colliders come first; game code may add more.
std::vector<SceneObjectEx::BoundsSource>& rendererSources() {
    // Built on the first call, so a source can be registered during static initialisation of
    // another file, whatever the order.
    static std::vector<SceneObjectEx::BoundsSource> s{meshDrawerBounds};
    return s;
}
std::vector<SceneObjectEx::BoundsSource>& colliderSources() {
    static std::vector<SceneObjectEx::BoundsSource> s{colliderBounds};
    return s;
}

void encapsulate(engine::Bounds& b, const engine::Bounds& o) {
    b.min = glm::min(b.min, o.min);
    b.max = glm::max(b.max, o.max);
}

void collect(const engine::SceneObject& o, const std::vector<SceneObjectEx::BoundsSource>& sources,
             engine::Bounds& out) {
    // An inactive object ends the walk for its whole subtree.
    if (!o.activeInTree()) return;
    for (auto& c : o.components()) {
        if (c->isDestroyed()) continue;
        // Every source is asked, so a component that several recognise adds each of their boxes.
        for (auto& s : sources)
            if (auto b = s(*c)) encapsulate(out, *b);
    }
    for (engine::Transform* ch : o.transform().children()) collect(ch->object(), sources, out);
}

} // namespace

void SceneObjectEx::Destroy(engine::SceneObject& object) { object.world().destroy(object); }

// Must not be called from inside a source while GetBounds runs: push_back may move the list that
// collect is looping over.
void SceneObjectEx::AddRendererBoundsSource(BoundsSource source) { rendererSources().push_back(std::move(source)); }
void SceneObjectEx::AddColliderBoundsSource(BoundsSource source) { colliderSources().push_back(std::move(source)); }

engine::Bounds SceneObjectEx::GetBounds(const engine::SceneObject& object) {
    engine::Bounds b;
    // The object's own position stays inside the result: an object at x = 0 whose mesh spans 4 to
    // 6 gets bounds from 0 to 6.
    b.min = b.max = object.transform().position();
    collect(object, rendererSources(), b);
    collect(object, colliderSources(), b);
    return b;
}

namespace {
// Sets one coordinate of the world position or of the local scale.
void setPositionAxis(engine::SceneObject& o, int axis, float value) {
    // The whole vector is read and written back, so the other two world coordinates keep their
    // values.
    engine::Vec3 p = o.transform().position();
    p[axis] = value;
    o.transform().setPosition(p);
}
void setScaleAxis(engine::SceneObject& o, int axis, float value) {
    engine::Vec3 s = o.transform().localScale();
    s[axis] = value;
    o.transform().setLocalScale(s);
}
} // namespace

void SceneObjectEx::x(engine::SceneObject& o, float value) { setPositionAxis(o, 0, value); }
void SceneObjectEx::y(engine::SceneObject& o, float value) { setPositionAxis(o, 1, value); }
void SceneObjectEx::z(engine::SceneObject& o, float value) { setPositionAxis(o, 2, value); }
void SceneObjectEx::lsx(engine::SceneObject& o, float value) { setScaleAxis(o, 0, value); }
void SceneObjectEx::lsy(engine::SceneObject& o, float value) { setScaleAxis(o, 1, value); }
void SceneObjectEx::lsz(engine::SceneObject& o, float value) { setScaleAxis(o, 2, value); }

// Measured between the objects' positions, not between their surfaces or bounds.
float SceneObjectEx::Distance(const engine::Component& a, const engine::Component& b) {
    return glm::distance(a.object().transform().position(), b.object().transform().position());
}

} // namespace Utils
