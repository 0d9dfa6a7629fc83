#include "platform/mesh/ProceduralMesh.h"

#include <map>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/procedural.h"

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
} // namespace

std::shared_ptr<Mesh> ProceduralMesh::make(const ProceduralMesh& s) {
    // Main thread only, like all scene building.
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    std::string key = cacheKey(s);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Mesh m;
    if (s.shape == "body") m = procedural::roundedBody(s.radius, s.height, s.minVertices);
    else if (s.shape == "capsule") m = procedural::capsule(s.radius, s.height, s.segments, s.rings, s.bodyRings);
    else if (s.shape == "sphere") m = procedural::sphere(s.radius, s.segments, s.rings);
    else if (s.shape == "torus") m = procedural::torus(s.radius, s.minorRadius, s.segments, s.rings);
    else if (s.shape == "blob") m = procedural::blob(s.radius, s.segments, s.rings, s.lumpiness, static_cast<uint32_t>(s.seed));
    else if (s.shape == "box") m = procedural::box(s.size);
    else if (s.shape == "plane") m = procedural::plane(s.size.x, s.size.z, s.segments, s.rings);
    else if (s.shape == "grassBlade") m = procedural::grassBlade(s.size.x, s.size.y, s.segments, s.bend);
    else return nullptr;
    m.assetName = s.shape;
    auto mesh = std::make_shared<Mesh>(std::move(m));
    cache.emplace(std::move(key), mesh);
    return mesh;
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
