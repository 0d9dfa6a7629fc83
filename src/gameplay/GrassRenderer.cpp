#include "gameplay/GrassRenderer.h"

#include <cmath>
#include <cstring>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/instancing.h"
#include "platform/render/renderer.h"

using engine::Vec3;

bool GrassRenderer::Inputs::operator==(const Inputs& o) const { return std::memcmp(this, &o, sizeof o) == 0; }

GrassRenderer::Inputs GrassRenderer::inputs() const {
    Inputs in;
    in.seed = Seed;
    const Vec3 p = transform().position();
    const float* parts[] = {&Size.x, &RotationMin.x, &RotationMax.x, &ScaleMin.x, &ScaleMax.x, &p.x};
    float* into[] = {in.size, in.rotationMin, in.rotationMax, in.scaleMin, in.scaleMax, in.position};
    const int counts[] = {2, 3, 3, 3, 3, 3};
    for (int k = 0; k < 6; ++k) std::memcpy(into[k], parts[k], sizeof(float) * static_cast<size_t>(counts[k]));
    in.density = Density;
    return in;
}

// Reseeds a generator of its own from the seed, so the blades depend on the inputs alone; the
// shared generator is then set to where this one ended, exactly as if it had drawn them.
GrassRenderer::Blades GrassRenderer::makeBlades(const Inputs& in) {
    Blades out;
    out.inputs = in;
    engine::RandomGenerator g(static_cast<uint32_t>(in.seed));
    const engine::Vec2 size(in.size[0], in.size[1]);
    const Vec3 rmin(in.rotationMin[0], in.rotationMin[1], in.rotationMin[2]);
    const Vec3 rmax(in.rotationMax[0], in.rotationMax[1], in.rotationMax[2]);
    const Vec3 smin(in.scaleMin[0], in.scaleMin[1], in.scaleMin[2]);
    const Vec3 smax(in.scaleMax[0], in.scaleMax[1], in.scaleMax[2]);
    const Vec3 p(in.position[0], in.position[1], in.position[2]);
    double area = static_cast<double>(size.x) * static_cast<double>(size.y);
    double wanted = std::floor(area * static_cast<double>(in.density));
    if (wanted >= 1) {  // also false for a negative or not-a-number area
        size_t count = wanted >= 1024 ? engine::kMaxInstancesPerDraw : static_cast<size_t>(wanted);
        out.matrices.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            float rx = g.range(-0.5f, 0.5f), rz = g.range(-0.5f, 0.5f);
            Vec3 s(g.range(smin.x, smax.x), g.range(smin.y, smax.y), g.range(smin.z, smax.z));
            Vec3 e(g.range(rmin.x, rmax.x), g.range(rmin.y, rmax.y), g.range(rmin.z, rmax.z));
            engine::Mat4 m = glm::translate(engine::Mat4(1.0f), Vec3(p.x + size.x * rx, p.y, p.z + size.y * rz));
            m = m * glm::mat4_cast(engine::quatFromEuler(e));
            m = glm::scale(m, s);
            out.matrices.push_back(m);
        }
    }
    out.after = g.state();
    return out;
}

void GrassRenderer::onEnable() {
#ifndef __EMSCRIPTEN__
    // Made on another core while the level finishes loading; the start waits for them. (At a
    // lower priority a busy machine could starve the worker while the game waits for it.)
    if (!matrices.empty() || ahead_.valid()) return;
    ahead_ = std::async(std::launch::async, [in = inputs()] { return makeBlades(in); });
#endif
}

void GrassRenderer::onStart() {
    matrices.clear();
    if (ahead_.valid()) {
        Blades made = ahead_.get();
        // Settings or the place changed since the worker began: made again from what they are now.
        if (made.inputs == inputs()) {
            matrices = std::move(made.matrices);
            engine::Random::shared().setState(made.after);
            return;
        }
    }
    Generate();
}

void GrassRenderer::Generate() {
    if (ahead_.valid()) ahead_.get();  // superseded: the worker is done with it before it goes
    Blades made = makeBlades(inputs());
    matrices = std::move(made.matrices);
    // The shared generator is reseeded by the grass: the same seed always gives the same grass.
    engine::Random::shared().setState(made.after);
}
void GrassRenderer::onUpdate() {
    engine::MeshSlot* f = Mesh.get();
    if (!f || !f->sharedMesh || matrices.empty()) return;
    // Drawn by the world's renderer this frame; without one there is nothing to draw into.
    if (auto* renderer = world().system<engine::Renderer>())
        renderer->instanceQueue().push(f->sharedMesh.get(), Material.get(), matrices);
}

void GrassRenderer::reflect(engine::TypeBuilder<GrassRenderer>& t) {
    t.field("Mesh", &GrassRenderer::Mesh);
    t.field("Material", &GrassRenderer::Material);
    t.field("Seed", &GrassRenderer::Seed);
    t.field("Size", &GrassRenderer::Size);
    t.field("Density", &GrassRenderer::Density);
    t.field("RotationMin", &GrassRenderer::RotationMin);
    t.field("RotationMax", &GrassRenderer::RotationMax);
    t.field("ScaleMin", &GrassRenderer::ScaleMin);
    t.field("ScaleMax", &GrassRenderer::ScaleMax);
    t.field("Mask", &GrassRenderer::Mask);
    t.method("Generate", &GrassRenderer::Generate);
    t.property("InstanceCount", &GrassRenderer::InstanceCount);
}
