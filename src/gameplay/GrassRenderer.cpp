#include "gameplay/GrassRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/assert.h"
#include "platform/core/portable_math.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/services.h"
#include "platform/core/world.h"
#include "platform/render/instancing.h"
#include "platform/render/renderer.h"

using engine::Vec3;

namespace {

// Generate reseeds the shared generator, so a grass's draws, and each blade's rotation and
// scale made from them, depend only on its settings; where it stands moves the blades and
// nothing else. Levels of a world reuse the same grass settings, so the parts are kept per
// settings for the run, and a grass met again skips the draws and the sines and cosines.
struct BladeParts {
    engine::Quat rotation;
    Vec3 scale;
    float rx, rz;           // where in the rectangle, each in [-0.5, 0.5]
};

// Every setting the parts depend on, compared by its bits (so -0 is not 0 and a not-a-number
// matches only itself), and the blade count.
using BladeKey = std::array<uint32_t, 18>;

struct KeptBlades {
    BladeKey key;
    std::vector<BladeParts> parts;
    engine::RandomGenerator::State end;  // the shared generator after the draws
    uint64_t lastUse = 0;
};

// The run's kept grass, 36 bytes a blade: room for all the grass settings of the shipped worlds
// (about 23,000 blades), so a world played again meets its grass again; when more is kept the
// least recently used go.
struct GrassBladeCache {
    static constexpr size_t kMaxBlades = 32768;
    std::vector<KeptBlades> kept;
    size_t blades = 0;
    uint64_t uses = 0;
};

template <typename... Fields>
BladeKey bladeKey(size_t count, const Fields&... fields) {
    BladeKey key{};
    size_t at = 0;
    auto add = [&](const auto& f) {
        static_assert(sizeof f % sizeof(uint32_t) == 0);
        std::memcpy(key.data() + at, &f, sizeof f);
        at += sizeof f / sizeof(uint32_t);
    };
    (add(fields), ...);
    const uint64_t n = count;
    add(n);
    ENGINE_ASSERT(at == key.size(), "the blade key holds every setting");
    return key;
}

} // namespace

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

    GrassBladeCache& cache = engine::Services::current().get<GrassBladeCache>();
    const BladeKey key = bladeKey(count, Seed, Size, Density, RotationMin, RotationMax, ScaleMin, ScaleMax);
    auto found = std::find_if(cache.kept.begin(), cache.kept.end(), [&](const KeptBlades& k) { return k.key == key; });
    if (found != cache.kept.end()) {
        random.setState(found->end);
    } else {
        std::vector<BladeParts> parts(count);
        std::vector<Vec3> euler(count);
        for (size_t i = 0; i < count; ++i) {
            BladeParts& b = parts[i];
            b.rx = random.range(-0.5f, 0.5f);
            b.rz = random.range(-0.5f, 0.5f);
            b.scale = Vec3(random.range(ScaleMin.x, ScaleMax.x), random.range(ScaleMin.y, ScaleMax.y),
                           random.range(ScaleMin.z, ScaleMax.z));
            euler[i] = Vec3(random.range(RotationMin.x, RotationMax.x), random.range(RotationMin.y, RotationMax.y),
                            random.range(RotationMin.z, RotationMax.z));
        }
        // quatFromEuler of each, computed as one run.
        std::vector<engine::Quat> rotations(count);
        engine::pm::quatsFromEuler(euler.data(), count, rotations.data());
        for (size_t i = 0; i < count; ++i) parts[i].rotation = rotations[i];
        while (!cache.kept.empty() && cache.blades + count > GrassBladeCache::kMaxBlades) {
            auto oldest = std::min_element(cache.kept.begin(), cache.kept.end(),
                                           [](const KeptBlades& a, const KeptBlades& b) { return a.lastUse < b.lastUse; });
            cache.blades -= oldest->parts.size();
            cache.kept.erase(oldest);
        }
        cache.blades += count;
        found = cache.kept.insert(cache.kept.end(), KeptBlades{key, std::move(parts), random.state()});
    }
    found->lastUse = ++cache.uses;

    const Vec3 p = transform().position();
    matrices.reserve(count);
    for (const BladeParts& b : found->parts) {
        engine::Mat4 m = glm::translate(engine::Mat4(1.0f), Vec3(p.x + Size.x * b.rx, p.y, p.z + Size.y * b.rz));
        m = m * glm::mat4_cast(b.rotation);
        m = glm::scale(m, b.scale);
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
