#include "util/SceneObjectEx.h"

#include <vector>

#include "platform/core/world.h"

namespace Utils {
namespace {

std::vector<SceneObjectEx::BoundsSource>& rendererSources() {
    static std::vector<SceneObjectEx::BoundsSource> s;
    return s;
}
std::vector<SceneObjectEx::BoundsSource>& colliderSources() {
    static std::vector<SceneObjectEx::BoundsSource> s;
    return s;
}

void encapsulate(engine::Bounds& b, const engine::Bounds& o) {
    b.min = glm::min(b.min, o.min);
    b.max = glm::max(b.max, o.max);
}

void collect(const engine::SceneObject& o, const std::vector<SceneObjectEx::BoundsSource>& sources,
             engine::Bounds& out) {
    if (!o.activeInTree()) return;
    for (auto& c : o.components()) {
        if (c->isDestroyed()) continue;
        for (auto& s : sources)
            if (auto b = s(*c)) encapsulate(out, *b);
    }
    for (engine::Transform* ch : o.transform().children()) collect(ch->object(), sources, out);
}

} // namespace

void SceneObjectEx::Destroy(engine::SceneObject& object) { object.world().destroy(object); }

void SceneObjectEx::AddRendererBoundsSource(BoundsSource source) { rendererSources().push_back(std::move(source)); }
void SceneObjectEx::AddColliderBoundsSource(BoundsSource source) { colliderSources().push_back(std::move(source)); }

engine::Bounds SceneObjectEx::GetBounds(const engine::SceneObject& object) {
    engine::Bounds b;
    b.min = b.max = object.transform().position();
    collect(object, rendererSources(), b);
    collect(object, colliderSources(), b);
    return b;
}

namespace {
// Sets one coordinate of the world position or of the local scale.
void setPositionAxis(engine::SceneObject& o, int axis, float value) {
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

float SceneObjectEx::Distance(const engine::Component& a, const engine::Component& b) {
    return glm::distance(a.object().transform().position(), b.object().transform().position());
}

} // namespace Utils
