#include "platform/mesh/ProceduralMesh.h"

#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/procedural.h"
#include "platform/scene/scene_data.h"
#include "platform/core/services.h"

namespace engine {

namespace {
std::string cacheKey(const ProceduralMesh& s) {
    // The shape, then every number's bytes: the same settings give the same key, and a fixed
    // length after the name keeps different settings apart.
    std::string k = s.shape;
    k += '|';
    auto add = [&k](const auto& v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
    add(s.radius);
    add(s.height);
    add(s.minorRadius);
    add(s.minVertices);
    add(s.segments);
    add(s.rings);
    add(s.bodyRings);
    add(s.lumpiness);
    add(s.seed);
    add(s.bend);
    add(s.size.x);
    add(s.size.y);
    add(s.size.z);
    return k;
}


// Meshes made so far in the run, by their settings' key. The reading thread, which makes the
// meshes of a scene read ahead, looks here for those the run has, hence the lock.
struct MadeMeshes {
    struct Shared {
        std::mutex lock;
        // Hashed: the keys of one shape share their first bytes, which a sorted map compares
        // over and over.
        std::unordered_map<std::string, std::shared_ptr<Mesh>> byKey;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

// The mesh for these settings, or nothing for an unknown shape. Blobs are lumped from the
// run's kept unit spheres, or with `spheres` from those (any thread may then call this).
std::optional<Mesh> shapeMesh(const ProceduralMesh& s, procedural::UnitSpheres* spheres) {
    Mesh m;
    if (s.shape == "body") m = procedural::roundedBody(s.radius, s.height, s.minVertices);
    else if (s.shape == "capsule") m = procedural::capsule(s.radius, s.height, s.segments, s.rings, s.bodyRings);
    else if (s.shape == "sphere") m = procedural::sphere(s.radius, s.segments, s.rings);
    else if (s.shape == "torus") m = procedural::torus(s.radius, s.minorRadius, s.segments, s.rings);
    else if (s.shape == "blob") {
        const auto seed = static_cast<uint32_t>(s.seed);
        if (!spheres) m = procedural::blob(s.radius, s.segments, s.rings, s.lumpiness, seed);
        else m = procedural::blob(procedural::unitSphere(*spheres, s.segments, s.rings), s.radius, s.segments, s.lumpiness, seed);
    } else if (s.shape == "box") m = procedural::box(s.size);
    else if (s.shape == "plane") m = procedural::plane(s.size.x, s.size.z, s.segments, s.rings);
    else if (s.shape == "grassBlade") m = procedural::grassBlade(s.size.x, s.size.y, s.segments, s.bend);
    else return std::nullopt;
    m.assetName = s.shape;
    return m;
}

// The meshes of a scene read ahead, made on the reading thread from the components' fields as
// the build will read them, so the frame that builds a level finds its blobs and rings made.
// A component whose fields have a problem is left to the build, which reports it; what is made
// here is only ever found by its key, so settings read otherwise would just not be used.
class MeshesAhead final : public ComponentsAhead {
public:
    MeshesAhead(const TypeInfo& type, std::shared_ptr<MadeMeshes::Shared> run) : type_(type), run_(std::move(run)) {}

    void read(const nlohmann::json* fields) override {
        ProceduralMesh settings;
        if (fields) {
            DataReader reader;
            readFields(type_, &settings, *fields, reader);
            if (reader.failed()) return;
        }
        std::string key = cacheKey(settings);
        if (made_.count(key)) return;
        {
            std::lock_guard<std::mutex> hold(run_->lock);
            if (run_->byKey.count(key)) return;
        }
        std::optional<Mesh> mesh = shapeMesh(settings, &spheres_);
        if (mesh) made_.emplace(std::move(key), std::make_shared<Mesh>(std::move(*mesh)));
    }

    // Moves the map's nodes over (no copies inside the load frame); a mesh the run made in the
    // meantime stays the one used.
    void adopt() override {
        std::lock_guard<std::mutex> hold(run_->lock);
        run_->byKey.merge(made_);
        made_.clear();
    }

private:
    const TypeInfo& type_;
    std::shared_ptr<MadeMeshes::Shared> run_;
    std::unordered_map<std::string, std::shared_ptr<Mesh>> made_;
    procedural::UnitSpheres spheres_;
};
} // namespace

std::shared_ptr<Mesh> ProceduralMesh::make(const ProceduralMesh& s) {
    MadeMeshes::Shared& made = *Services::current().get<MadeMeshes>().shared;
    std::string key = cacheKey(s);
    {
        std::lock_guard<std::mutex> hold(made.lock);
        auto it = made.byKey.find(key);
        if (it != made.byKey.end()) return it->second;
    }
    std::optional<Mesh> m = shapeMesh(s, nullptr);
    if (!m) return nullptr;
    auto mesh = std::make_shared<Mesh>(std::move(*m));
    std::lock_guard<std::mutex> hold(made.lock);
    made.byKey.emplace(std::move(key), mesh);
    return mesh;
}

void ProceduralMesh::makeMeshesAhead() {
    const TypeInfo* type = Registry::instance().find("ProceduralMesh");
    if (!type) return;
    readComponentsAhead("ProceduralMesh", [type] {
        return std::make_unique<MeshesAhead>(*type, Services::current().get<MadeMeshes>().shared);
    });
}

bool ProceduralMesh::Build() {
    std::shared_ptr<Mesh> mesh = make(*this);
    if (!mesh) {
        logf(LogLevel::Error, "ProceduralMesh on ", object().path(), ": unknown shape '", shape,
             "' (body, capsule, sphere, torus, blob, box, plane, grassBlade)");
        return false;
    }
    MeshSlot* f = getComponent<MeshSlot>();
    if (!f) f = &object().addComponent<MeshSlot>();
    f->sharedMesh = std::move(mesh);
    return true;
}

void ProceduralMesh::onCreate() { Build(); }

void ProceduralMesh::reflect(TypeBuilder<ProceduralMesh>& t) {
    // Detail counts multiply into vertex counts: beyond these a mesh is no longer something a
    // phone can draw (and the products overflow the 32-bit indices), so data is refused there.
    t.field("shape", &ProceduralMesh::shape)
        .mark("OneOf", "body", "capsule", "sphere", "torus", "blob", "box", "plane", "grassBlade");
    t.field("radius", &ProceduralMesh::radius).mark("Range", 0.0, 1e4);
    t.field("height", &ProceduralMesh::height).mark("Range", 0.0, 1e4);
    t.field("minorRadius", &ProceduralMesh::minorRadius).mark("Range", 0.0, 1e4);
    t.field("minVertices", &ProceduralMesh::minVertices).mark("Range", 0, 200000);
    t.field("segments", &ProceduralMesh::segments).mark("Range", 1, 1024);
    t.field("rings", &ProceduralMesh::rings).mark("Range", 1, 1024);
    t.field("bodyRings", &ProceduralMesh::bodyRings).mark("Range", 0, 1024);
    t.field("lumpiness", &ProceduralMesh::lumpiness).mark("Range", -100.0, 100.0);
    t.field("seed", &ProceduralMesh::seed);
    t.field("bend", &ProceduralMesh::bend).mark("Range", -100.0, 100.0);
    t.field("size", &ProceduralMesh::size);
    t.method("Build", &ProceduralMesh::Build);
}

} // namespace engine
