#include "platform/render/renderer.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/core/frame_profile.h"
#include "platform/core/world.h"
#include "platform/render/MeshSlot.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/material.h"
#include "platform/render/particle_source.h"
#include "platform/render/render_globals.h"

namespace engine {

namespace {
// Asked for every drawer every frame: a length test first keeps it to a few instructions.
bool isTransparent(const Material* m) { return m && std::string_view(m->shader) == std::string_view("Transparent"); }
bool drawable(const Mesh* m) { return m && !m->vertices.empty() && m->indices.size() >= 3; }
} // namespace

const Camera* mainCamera(World& world) {
    const Camera* best = nullptr;
    for (Camera* cam : world.componentsOf<Camera>())
        if (World::inFrame(*cam) && cam->enabled() && (!best || cam->depth > best->depth)) best = cam;
    return best;
}

void batchQuads(const std::vector<Quad2D>& quads, std::vector<UiBatch>& out, std::vector<unsigned char>& slots) {
    out.clear();
    slots.resize(quads.size());
    for (size_t i = 0; i < quads.size(); ++i) {
        const Texture* tex = quads[i].texture;
        int slot = 0;
        if (!out.empty()) {
            UiBatch& b = out.back();
            while (slot < b.textureCount && b.textures[slot] != tex) ++slot;
        }
        if (out.empty() || slot == kUiTexturesPerBatch) {
            out.emplace_back();
            out.back().first = i;
            slot = 0;
        }
        UiBatch& b = out.back();
        if (slot == b.textureCount) b.textures[b.textureCount++] = tex;
        slots[i] = static_cast<unsigned char>(slot);
        ++b.count;
    }
}

namespace {
bool sameLook(const Material* a, const Material* b) { return a == b || (a && b && a->look() == b->look()); }

// Objects of one frame into batches of one mesh and one look: sets each item's batch and each
// batch's count. Opaque: all such objects form one batch, in the order met; transparent
// (`keepOrder`): only neighbours do.
void assignBatches(std::vector<FrameScratch::Item>& items, bool keepOrder, std::vector<unsigned>& slots,
                   std::vector<MeshBatch>& batches) {
    batches.clear();
    if (items.empty()) return;
    auto sameDraw = [](const FrameScratch::Item& a, const MeshBatch& b) {
        return a.mesh == b.mesh && (a.material == b.material || (a.material && b.material && a.look == b.material->look()));
    };
    if (keepOrder) {
        for (FrameScratch::Item& it : items) {
            if (batches.empty() || !sameDraw(it, batches.back())) batches.push_back(MeshBatch{it.mesh, it.material, 0, 0});
            ++batches.back().count;
            it.batch = static_cast<unsigned>(batches.size() - 1);
        }
        return;
    }
    // Open addressing over (mesh, look); the table has at least twice as many slots as items.
    size_t size = 16;
    while (size < items.size() * 2) size *= 2;
    slots.assign(size, ~0u);
    for (FrameScratch::Item& it : items) {
        unsigned long long key = reinterpret_cast<uintptr_t>(it.mesh) * 0x9E3779B97F4A7C15ull ^ it.look;
        size_t at = static_cast<size_t>(key ^ (key >> 29)) & (size - 1);
        for (;; at = (at + 1) & (size - 1)) {
            unsigned b = slots[at];
            if (b == ~0u) {
                slots[at] = static_cast<unsigned>(batches.size());
                batches.push_back(MeshBatch{it.mesh, it.material, 0, 0});
                it.batch = slots[at];
                break;
            }
            if (sameDraw(it, batches[b])) {
                it.batch = b;
                break;
            }
        }
        ++batches[it.batch].count;
    }
}

// Each batch's instances in one run, the batches' runs in their order, from `at` on; the items
// keep their order within a batch. With `drawers`, each opaque object's entry learns where its
// instance went.
void placeInstances(const std::vector<FrameScratch::Item>& items, std::vector<MeshBatch>& batches, size_t at,
                    FrameDescription& out, std::vector<FrameScratch::Drawer>* drawers) {
    for (MeshBatch& b : batches) {
        b.first = at;
        at += b.count;
        b.count = 0;
    }
    out.instances.resize(at);
    out.instanceMeshes.resize(at);
    for (const FrameScratch::Item& it : items) {
        MeshBatch& b = batches[it.batch];
        size_t i = b.first + b.count++;
        out.instances[i] = it.instance;
        out.instanceMeshes[i] = it.mesh;
        if (drawers) (*drawers)[it.entry].at = static_cast<unsigned>(i);
    }
}

// Opaque batches by shader, then look, then mesh, each in the order first met, so that
// neighbours share program, material and mesh; the items' batch numbers follow. Batches are
// few: a plain insertion sort.
void orderOpaque(std::vector<FrameScratch::Item>& items, std::vector<MeshBatch>& batches, std::vector<unsigned>& remap) {
    auto shaderRank = [](const Material* m) {
        if (!m || m->shader == "Lit") return 0;
        return m->shader == "Unlit" ? 1 : 2;
    };
    // Until the instances are placed, `first` holds the batch's number before ordering.
    for (size_t i = 0; i < batches.size(); ++i) batches[i].first = i;
    for (size_t i = 1; i < batches.size(); ++i) {
        MeshBatch b = batches[i];
        int rank = shaderRank(b.material);
        size_t j = i;
        while (j > 0 && shaderRank(batches[j - 1].material) > rank) {
            batches[j] = batches[j - 1];
            --j;
        }
        batches[j] = b;
    }
    // Within a shader, a look's batches move up next to its first one.
    for (size_t i = 1; i < batches.size(); ++i) {
        const Material* m = batches[i].material;
        size_t j = i;
        while (j > 0 && !sameLook(batches[j - 1].material, m)) --j;
        if (j == 0 || j == i) continue;
        MeshBatch b = batches[i];
        for (size_t k = i; k > j; --k) batches[k] = batches[k - 1];
        batches[j] = b;
    }
    remap.resize(batches.size());
    for (size_t i = 0; i < batches.size(); ++i) remap[batches[i].first] = static_cast<unsigned>(i);
    for (FrameScratch::Item& it : items) it.batch = remap[it.batch];
}

// Neighbouring batches of one look whose meshes are small become one merged batch, within the
// merged draw's vertex budget. Their instances are already one run in batch order, so the
// merged draw covers the same objects in the same order as the batches it replaces.
void mergeNeighbours(std::vector<MeshBatch>& batches) {
    size_t kept = 0, keptVertices = 0;
    bool keptSmall = false;
    for (size_t i = 0; i < batches.size(); ++i) {
        const MeshBatch b = batches[i];
        size_t meshVertices = b.mesh->vertices.size();
        bool small = meshVertices <= kMaxMergeMeshVertices;
        size_t vertices = meshVertices * b.count;
        if (kept > 0 && small && keptSmall && keptVertices + vertices <= kMaxMergedVertices &&
            sameLook(batches[kept - 1].material, b.material)) {
            MeshBatch& m = batches[kept - 1];
            m.count += b.count;
            m.merged = true;
            keptVertices += vertices;
            continue;
        }
        batches[kept++] = b;
        keptSmall = small;
        keptVertices = vertices;
    }
    batches.resize(kept);
}

const Color kDefaultTint(0.8f, 0.8f, 0.8f, 1);

// Far to near; objects at one depth in drawer order.
bool fartherFirst(const FrameScratch::Item& a, const FrameScratch::Item& b) {
    return a.viewDepth != b.viewDepth ? a.viewDepth > b.viewDepth : a.order < b.order;
}

// Every enabled drawer on an object in the frame into `s.drawers`, and those with a mesh to
// draw into the opaque or transparent items, in the drawers' order.
void gatherObjects(World& world, const Mat4& view, FrameScratch& s) {
    // Drawers a few places ahead are fetched into the cache while this one is read: their
    // component first, then (once it has arrived) what it points to.
    const std::vector<MeshDrawer*>& drawers = world.componentsOf<MeshDrawer>();
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < drawers.size(); ++i) {
#if defined(__GNUC__) || defined(__clang__)
        if (i + 2 * kAhead < drawers.size()) {
            __builtin_prefetch(drawers[i + 2 * kAhead]);
            __builtin_prefetch(reinterpret_cast<const char*>(drawers[i + 2 * kAhead]) + 64);
        }
#endif
        if (i + kAhead < drawers.size()) drawers[i + kAhead]->prefetchForDraw();
        MeshDrawer* mr = drawers[i];
        if (!World::inFrame(*mr) || !mr->enabled()) continue;
        FrameScratch::Drawer d;
        d.drawer = mr;
        d.slot = mr->meshSlot();
        d.transform = &mr->transform();
        const Mesh* mesh = d.slot ? d.slot->sharedMesh.get() : nullptr;
        if (!drawable(mesh)) {
            s.drawers.push_back(d);
            continue;
        }
        FrameScratch::Item it;
        it.mesh = mesh;
        it.material = mr->renderMaterial();
        it.entry = static_cast<unsigned>(s.drawers.size());
        d.transformVersion = d.transform->version();
        it.instance.model = d.transform->localToWorld();
        if (it.material) {
            it.look = it.material->look();
            it.instance.tint = it.material->tint();
            d.materialVersion = it.material->version;
        } else {
            it.instance.tint = kDefaultTint;
        }
        d.mesh = mesh;
        d.meshVertices = mesh->vertices.size();
        d.material = it.material;
        d.look = it.look;
        d.ownMaterialChanges = mr->ownMaterialChanges();
        d.transparent = isTransparent(it.material);
        if (d.transparent) {
            it.viewDepth = (view * it.instance.model[3]).z;
            it.order = static_cast<unsigned>(s.transparent.size());
            d.at = static_cast<unsigned>(s.transparent.size());
            s.transparent.push_back(it);
        } else {
            s.opaque.push_back(it);
        }
        s.drawers.push_back(d);
    }
}

// Brings the objects of the last collection up to date: new matrices for the ones that moved,
// new tints for the ones whose material changed colour. False when the last collection's
// batches no longer hold (an object shows another mesh, material or look, or a mesh became
// drawable or not): then everything is gathered again.
bool refreshKept(FrameScratch& s, FrameDescription& out) {
    const size_t n = s.drawers.size();
    constexpr size_t kAhead = 8;
    // Neighbouring drawers often show one mesh (a hundred foam drops) or one material: each is
    // read once for all of them.
    const Mesh* lastMesh = nullptr;
    size_t lastVertices = 0;
    bool lastDrawable = false;
    const Material* lastMaterial = nullptr;
    bool lastTransparent = false;
    for (size_t i = 0; i < n; ++i) {
#if defined(__GNUC__) || defined(__clang__)
        if (i + kAhead < n) {
            // What it was drawn with last frame is what it most likely still shows.
            const FrameScratch::Drawer& ahead = s.drawers[i + kAhead];
            __builtin_prefetch(ahead.drawer);
            __builtin_prefetch(ahead.slot);
            __builtin_prefetch(ahead.transform);
            __builtin_prefetch(ahead.mesh);
            __builtin_prefetch(ahead.material);
        }
#endif
        FrameScratch::Drawer& d = s.drawers[i];
        const Mesh* mesh = d.slot ? d.slot->sharedMesh.get() : nullptr;
        if (mesh != lastMesh) {
            lastMesh = mesh;
            lastDrawable = drawable(mesh);
            lastVertices = lastDrawable ? mesh->vertices.size() : 0;
        }
        if (d.at == ~0u) {
            if (lastDrawable) return false;
            continue;
        }
        // Merging depends on the vertex count.
        if (mesh != d.mesh || !lastDrawable || lastVertices != d.meshVertices) return false;
        const Material* m = d.drawer->renderMaterial();
        if (m != d.material || d.drawer->ownMaterialChanges() != d.ownMaterialChanges) return false;
        if (m != lastMaterial) {
            lastMaterial = m;
            lastTransparent = isTransparent(m);
        }
        if (lastTransparent != d.transparent) return false;
        MeshInstance& inst = d.transparent ? s.transparent[d.at].instance : out.instances[d.at];
        const unsigned v = d.transform->version();
        if (v != d.transformVersion) {
            inst.model = d.transform->localToWorld();
            d.transformVersion = v;
        }
        // Look and tint change only with the version (Material::look()).
        if (m && m->version != d.materialVersion) {
            if (m->look() != d.look) return false;
            inst.tint = m->tint();
            d.materialVersion = m->version;
        }
    }
    return true;
}

// Transparent objects far to near from their items, then batched after the opaque instances.
// `kept`: the items are last frame's, in last frame's order, with this frame's values.
void batchTransparent(FrameScratch& s, const Mat4& view, bool kept, bool mergeMeshes, FrameDescription& out) {
    std::vector<FrameScratch::Item>& items = s.transparent;
    if (kept) {
        // Usually still far to near, or nearly: objects that moved swapped places with a few
        // neighbours. Far to near with ties in drawer order is one strict order, so settling
        // last frame's order by insertion gives what a full sort gives, touching each item
        // about once. A depth that is not a number orders nothing for sure: then they go back
        // to drawer order and are sorted like a fresh gather's.
        bool numbers = true;
        for (FrameScratch::Item& it : items) {
            it.viewDepth = (view * it.instance.model[3]).z;
            numbers = numbers && it.viewDepth == it.viewDepth;
        }
        if (numbers) {
            for (size_t i = 1; i < items.size(); ++i) {
                if (!fartherFirst(items[i], items[i - 1])) continue;
                FrameScratch::Item it = items[i];
                size_t j = i;
                for (; j > 0 && fartherFirst(it, items[j - 1]); --j) items[j] = items[j - 1];
                items[j] = it;
            }
        } else {
            std::sort(items.begin(), items.end(),
                      [](const FrameScratch::Item& a, const FrameScratch::Item& b) { return a.order < b.order; });
            std::sort(items.begin(), items.end(), fartherFirst);
        }
    } else {
        std::sort(items.begin(), items.end(), fartherFirst);
    }
    for (size_t i = 0; i < items.size(); ++i) s.drawers[items[i].entry].at = static_cast<unsigned>(i);
    assignBatches(items, true, s.slots, out.transparent);
    placeInstances(items, out.transparent, s.opaqueInstances, out, nullptr);
    if (mergeMeshes) mergeNeighbours(out.transparent);
}
} // namespace

void collectFrame(World& world, const InstanceQueue& instances, const DrawList2D* ui, const VisualPulse* pulse,
                  Vec2 screenSize, FrameDescription& out, FrameScratch& scratch, bool mergeMeshes) {
    out.camera = nullptr;
    out.sky = nullptr;
    out.light = nullptr;
    out.instanced.clear();
    out.particles.clear();
    out.quads.clear();
    out.uiBatches.clear();

    const RenderGlobals& g = RenderGlobals::instance();
    const Camera* cam = mainCamera(world);
    out.camera = cam;
    float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
    if (cam) {
        out.view = cam->viewMatrix();
        out.projection = cam->projectionMatrix(aspect);
        out.cameraPosition = cam->transform().position();
        out.clearColor = cam->backgroundColor;
        if (cam->clearMode == CameraClear::Sky && g.skyMaterial) out.sky = g.skyMaterial;
    } else {
        out.clearColor = Color::black();
    }

    bool drawObjects = cam && cam->drawMask != 0;
    // The world's per-type lists, in the same order as a scan of every component would give.
    for (DirectionalLight* light : world.componentsOf<DirectionalLight>())
        if (World::inFrame(*light) && light->enabled()) {
            out.light = light;
            break;
        }

    // The last frame's objects hold while the world's drawers are the same ones, in the same
    // state, and the description is the one they were put in.
    const bool kept = drawObjects && scratch.world == world.serial() && scratch.activity == world.activityVersion() &&
                      scratch.filled == &out && scratch.merged == mergeMeshes && refreshKept(scratch, out);
    scratch.reused = kept;
    if (!kept) {
        out.instances.clear();
        out.instanceMeshes.clear();
        out.opaque.clear();
        out.transparent.clear();
        scratch.opaque.clear();
        scratch.transparent.clear();
        scratch.drawers.clear();
        scratch.world = 0;
        if (drawObjects) {
            scratch.world = world.serial();
            scratch.activity = world.activityVersion();
            scratch.filled = &out;
            scratch.merged = mergeMeshes;
            gatherObjects(world, out.view, scratch);
        }
        // Opaque instances first, then the transparent ones, in one array.
        assignBatches(scratch.opaque, false, scratch.slots, out.opaque);
        orderOpaque(scratch.opaque, out.opaque, scratch.remap);
        placeInstances(scratch.opaque, out.opaque, 0, out, &scratch.drawers);
        scratch.opaqueInstances = out.instances.size();
        if (mergeMeshes) mergeNeighbours(out.opaque);
    }
    batchTransparent(scratch, out.view, kept, mergeMeshes, out);
    if (drawObjects) {
        for (ParticleSource* ps : world.componentsOf<ParticleSource>()) {
            const Component& c = ps->sourceComponent();
            if (World::inFrame(c) && c.enabled() && ps->count() > 0) out.particles.push_back(ps);
        }
        for (const InstancedDraw& d : instances.all()) {
            if (!drawable(d.mesh)) continue;
            const auto* material = static_cast<const Material*>(d.material);
            const std::vector<Mat4>& matrices = d.list();
            for (size_t at = 0; at < matrices.size(); at += kMaxInstancesPerDraw) {
                size_t n = std::min<size_t>(kMaxInstancesPerDraw, matrices.size() - at);
                bool continues = !out.instanced.empty() && out.instanced.back().mesh == d.mesh &&
                                 out.instanced.back().material == material;
                out.instanced.push_back(InstancedChunk{d.mesh, material, matrices.data() + at, n, continues});
            }
        }
    }

    if (ui) out.quads = ui->quads;
    if (pulse) pulse->appendQuads(screenSize, out.quads);
    batchQuads(out.quads, out.uiBatches, out.quadSlots);
}

void Renderer::render(World& world) {
    pulse_.advance(world.time().realFrameTime);
    {
        ProfileScope profile(FrameProfile::RenderCollection);
        collectFrame(world, instances_, ui_, &pulse_, Vec2(static_cast<float>(width()), static_cast<float>(height())),
                     frame_, scratch_, merge_);
    }
    DrawStats stats;
    stats.cubeBakes = pendingCubeBakes_;
    pendingCubeBakes_ = 0;
    drawFrame(world, frame_, stats);
    last_ = stats;
    ++frames_;
    instances_.clear();
}

} // namespace engine
