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
#include "platform/scene/data_reader.h"
#include "platform/scene/scene_data.h"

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

    std::vector<KeptBlades>::iterator find(const BladeKey& key) {
        return std::find_if(kept.begin(), kept.end(), [&](const KeptBlades& k) { return k.key == key; });
    }
    // Keeps `k` (whose key is not kept yet), letting the least recently used go to make room.
    std::vector<KeptBlades>::iterator keep(KeptBlades&& k) {
        while (!kept.empty() && blades + k.parts.size() > kMaxBlades) {
            auto oldest = std::min_element(kept.begin(), kept.end(),
                                           [](const KeptBlades& a, const KeptBlades& b) { return a.lastUse < b.lastUse; });
            blades -= oldest->parts.size();
            kept.erase(oldest);
        }
        blades += k.parts.size();
        return kept.insert(kept.end(), std::move(k));
    }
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

BladeKey bladeKeyOf(const GrassRenderer& g, size_t count) {
    return bladeKey(count, g.Seed, g.Size, g.Density, g.RotationMin, g.RotationMax, g.ScaleMin, g.ScaleMax);
}

// The floored area times the density, capped at one draw call's instances; 0 for no grass
// (also a negative or not-a-number area).
size_t bladeCount(const GrassRenderer& g) {
    double area = static_cast<double>(g.Size.x) * static_cast<double>(g.Size.y);
    double wanted = std::floor(area * static_cast<double>(g.Density));
    if (!(wanted >= 1)) return 0;
    return wanted >= 1024 ? engine::kMaxInstancesPerDraw : static_cast<size_t>(wanted);
}

// The blades' parts as drawn one after another from the grass's seed, by a generator of its
// own: the same numbers the shared one gives once reseeded, so any thread may draw them.
KeptBlades drawBlades(const GrassRenderer& g, size_t count, const BladeKey& key) {
    engine::RandomGenerator random(static_cast<uint32_t>(g.Seed));
    std::vector<BladeParts> parts(count);
    std::vector<Vec3> euler(count);
    for (size_t i = 0; i < count; ++i) {
        BladeParts& b = parts[i];
        b.rx = random.range(-0.5f, 0.5f);
        b.rz = random.range(-0.5f, 0.5f);
        b.scale = Vec3(random.range(g.ScaleMin.x, g.ScaleMax.x), random.range(g.ScaleMin.y, g.ScaleMax.y),
                       random.range(g.ScaleMin.z, g.ScaleMax.z));
        euler[i] = Vec3(random.range(g.RotationMin.x, g.RotationMax.x), random.range(g.RotationMin.y, g.RotationMax.y),
                        random.range(g.RotationMin.z, g.RotationMax.z));
    }
    // quatFromEuler of each, computed as one run.
    std::vector<engine::Quat> rotations(count);
    engine::pm::quatsFromEuler(euler.data(), count, rotations.data());
    for (size_t i = 0; i < count; ++i) parts[i].rotation = rotations[i];
    return KeptBlades{key, std::move(parts), random.state()};
}

// The grass of a scene read ahead, drawn on the reading thread from the components' fields, so
// the frame in which a level's grass starts finds its blades drawn. Only the fields the draws
// depend on are read (the mesh and material references are the build's business); a component
// whose fields have a problem is left to the build, which reports it. What is drawn here is
// only ever found by its key, so settings read otherwise would just not be used.
class BladesAhead final : public engine::ComponentsAhead {
public:
    BladesAhead(const engine::TypeInfo& type, std::vector<BladeKey> known) : type_(type), known_(std::move(known)) {}

    void read(const nlohmann::json* fields) override {
        GrassRenderer settings;
        if (fields && fields->is_object()) {
            nlohmann::json drawn = nlohmann::json::object();
            for (const char* name : {"Seed", "Size", "Density", "RotationMin", "RotationMax", "ScaleMin", "ScaleMax"})
                if (auto it = fields->find(name); it != fields->end()) drawn[name] = *it;
            engine::DataReader reader;
            engine::readFields(type_, &settings, drawn, reader);
            if (reader.failed()) return;
        }
        const size_t count = bladeCount(settings);
        if (count == 0) return;
        const BladeKey key = bladeKeyOf(settings, count);
        if (std::find(known_.begin(), known_.end(), key) != known_.end()) return;
        known_.push_back(key);
        made_.push_back(drawBlades(settings, count, key));
    }

    // Grass the run drew in the meantime stays the one kept.
    void adopt() override {
        GrassBladeCache& cache = engine::Services::current().get<GrassBladeCache>();
        for (KeptBlades& k : made_)
            if (cache.find(k.key) == cache.kept.end()) cache.keep(std::move(k))->lastUse = ++cache.uses;
        made_.clear();
    }

private:
    const engine::TypeInfo& type_;
    std::vector<BladeKey> known_;  // kept by the run when the read was asked for, or drawn here
    std::vector<KeptBlades> made_;
};

} // namespace

void GrassRenderer::onStart() { Generate(); }

void GrassRenderer::Generate() {
    using engine::Random;
    auto made = std::make_shared<std::vector<engine::Mat4>>();
    matrices_ = made;
    std::vector<engine::Mat4>& matrices = *made;
    // Reseeds the game's shared generator: the same seed always gives the same grass.
    Random::seed(static_cast<uint32_t>(Seed));
    const size_t count = bladeCount(*this);
    if (count == 0) return;

    GrassBladeCache& cache = engine::Services::current().get<GrassBladeCache>();
    const BladeKey key = bladeKeyOf(*this, count);
    auto found = cache.find(key);
    if (found == cache.kept.end()) found = cache.keep(drawBlades(*this, count, key));
    // The shared generator as the draws leave it, whoever made them.
    Random::shared().setState(found->end);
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

void GrassRenderer::DrawBladesAhead() {
    const engine::TypeInfo* type = engine::Registry::instance().find("GrassRenderer");
    if (!type) return;
    engine::readComponentsAhead("GrassRenderer", [type] {
        // The settings kept when the read is asked for: their grass is not drawn again.
        std::vector<BladeKey> known;
        for (const KeptBlades& k : engine::Services::current().get<GrassBladeCache>().kept) known.push_back(k.key);
        return std::make_unique<BladesAhead>(*type, std::move(known));
    });
}

size_t GrassRenderer::KeptSettingsCount() { return engine::Services::current().get<GrassBladeCache>().kept.size(); }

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
