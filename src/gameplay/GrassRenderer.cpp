#include "gameplay/GrassRenderer.h"

#include <cmath>

#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/instancing.h"
#include "platform/render/renderer.h"

using engine::Vec3;

void GrassRenderer::onStart() { Generate(); }

void GrassRenderer::Generate() {
    using engine::Random;
    auto made = std::make_shared<std::vector<engine::Mat4>>();
    matrices_ = made;
    std::vector<engine::Mat4>& matrices = *made;
    // Reseeds the game's shared generator: the same seed always gives the same grass.
    Random::seed(static_cast<uint32_t>(Seed));
    // Nine draws a blade and up to a thousand blades: the generator is looked up once.
    engine::RandomGenerator& random = Random::shared();
    double area = static_cast<double>(Size.x) * static_cast<double>(Size.y);
    double wanted = std::floor(area * static_cast<double>(Density));
    if (!(wanted >= 1)) return;  // also a negative or not-a-number area
    size_t count = wanted >= 1024 ? engine::kMaxInstancesPerDraw : static_cast<size_t>(wanted);
    const Vec3 p = transform().position();
    matrices.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        float rx = random.range(-0.5f, 0.5f), rz = random.range(-0.5f, 0.5f);
        Vec3 s(random.range(ScaleMin.x, ScaleMax.x), random.range(ScaleMin.y, ScaleMax.y),
               random.range(ScaleMin.z, ScaleMax.z));
        Vec3 e(random.range(RotationMin.x, RotationMax.x), random.range(RotationMin.y, RotationMax.y),
               random.range(RotationMin.z, RotationMax.z));
        engine::Mat4 m = glm::translate(engine::Mat4(1.0f), Vec3(p.x + Size.x * rx, p.y, p.z + Size.y * rz));
        m = m * glm::mat4_cast(engine::quatFromEuler(e));
        m = glm::scale(m, s);
        matrices.push_back(m);
    }
}

void GrassRenderer::onUpdate() {
    engine::MeshSlot* f = Mesh.get();
    if (!f || !f->sharedMesh || matrices_->empty()) return;
    // Drawn by the world's renderer this frame; without one there is nothing to draw into.
    if (auto* renderer = world().system<engine::Renderer>())
        renderer->instanceQueue().push(f->sharedMesh.get(), Material.get(), matrices_);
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
