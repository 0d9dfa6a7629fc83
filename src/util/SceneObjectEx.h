#pragma once
// Shortcuts on scene objects and components: destroy, bounds, position and scale components.
#include <functional>
#include <optional>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh.h"

namespace Utils {

class SceneObjectEx {
public:
    // Deferred to the end of the frame, like every destroy while the game runs.
    static void Destroy(engine::SceneObject& object);

    // A box of size zero at the object's world position, grown to enclose the world bounds
    // of every renderer, then every collider, on the object and its active descendants.
    // Mesh drawers and colliders are known already; other components can register how to
    // read their bounds.
    using BoundsSource = std::function<std::optional<engine::Bounds>(const engine::Component&)>;
    static void AddRendererBoundsSource(BoundsSource source);
    static void AddColliderBoundsSource(BoundsSource source);
    static engine::Bounds GetBounds(const engine::SceneObject& object);

    static float x(const engine::SceneObject& o) { return o.transform().position().x; }
    static float y(const engine::SceneObject& o) { return o.transform().position().y; }
    static float z(const engine::SceneObject& o) { return o.transform().position().z; }
    static void x(engine::SceneObject& o, float value);
    static void y(engine::SceneObject& o, float value);
    static void z(engine::SceneObject& o, float value);
    static float x(const engine::Component& c) { return x(c.object()); }
    static float y(const engine::Component& c) { return y(c.object()); }
    static float z(const engine::Component& c) { return z(c.object()); }
    static void x(engine::Component& c, float value) { x(c.object(), value); }
    static void y(engine::Component& c, float value) { y(c.object(), value); }
    static void z(engine::Component& c, float value) { z(c.object(), value); }

    static float lsx(const engine::SceneObject& o) { return o.transform().localScale().x; }
    static float lsy(const engine::SceneObject& o) { return o.transform().localScale().y; }
    static float lsz(const engine::SceneObject& o) { return o.transform().localScale().z; }
    static void lsx(engine::SceneObject& o, float value);
    static void lsy(engine::SceneObject& o, float value);
    static void lsz(engine::SceneObject& o, float value);
    static float lsx(const engine::Component& c) { return lsx(c.object()); }
    static float lsy(const engine::Component& c) { return lsy(c.object()); }
    static float lsz(const engine::Component& c) { return lsz(c.object()); }
    static void lsx(engine::Component& c, float value) { lsx(c.object(), value); }
    static void lsy(engine::Component& c, float value) { lsy(c.object(), value); }
    static void lsz(engine::Component& c, float value) { lsz(c.object(), value); }

    static engine::Vec2 xy(const engine::Vec3& v) { return {v.x, v.y}; }
    static engine::Vec2 xz(const engine::Vec3& v) { return {v.x, v.z}; }
    static engine::Vec2 yz(const engine::Vec3& v) { return {v.y, v.z}; }

    static float Distance(const engine::Component& a, const engine::Component& b);
};

} // namespace Utils
