#include "platform/render/renderer.h"

#include <algorithm>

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
bool isTransparent(const Material* m) { return m && m->shader == "Transparent"; }
bool drawable(const Mesh* m) { return m && !m->vertices.empty() && m->indices.size() >= 3; }
} // namespace

const Camera* mainCamera(World& world) {
    const Camera* best = nullptr;
    for (Camera* cam : world.componentsOf<Camera>())
        if (World::inFrame(*cam) && cam->enabled() && (!best || cam->depth > best->depth)) best = cam;
    return best;
}

void batchQuads(const std::vector<Quad2D>& quads, std::vector<UiBatch>& out) {
    out.clear();
    for (size_t i = 0; i < quads.size(); ++i) {
        if (out.empty() || out.back().texture != quads[i].texture) out.push_back(UiBatch{quads[i].texture, i, 0});
        ++out.back().count;
    }
}

void collectFrame(World& world, const InstanceQueue& instances, const DrawList2D* ui, const VisualPulse* pulse,
                  Vec2 screenSize, FrameDescription& out) {
    out.camera = nullptr;
    out.sky = nullptr;
    out.light = nullptr;
    out.opaque.clear();
    out.transparent.clear();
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
    if (drawObjects) {
        for (MeshDrawer* mr : world.componentsOf<MeshDrawer>()) {
            if (!World::inFrame(*mr) || !mr->enabled()) continue;
            const Mesh* mesh = mr->mesh();
            if (!drawable(mesh)) continue;
            const Mat4& model = mr->transform().localToWorld();
            float depth = (out.view * model[3]).z;
            const Material* m = mr->renderMaterial();
            MeshDraw d{mesh, m, model, depth};
            (isTransparent(m) ? out.transparent : out.opaque).push_back(d);
        }
        for (ParticleSource* ps : world.componentsOf<ParticleSource>()) {
            const Component& c = ps->sourceComponent();
            if (World::inFrame(c) && c.enabled() && ps->count() > 0) out.particles.push_back(ps);
        }
    }
    std::stable_sort(out.transparent.begin(), out.transparent.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.viewDepth > b.viewDepth; });

    if (drawObjects) {
        for (const InstancedDraw& d : instances.all()) {
            if (!drawable(d.mesh)) continue;
            for (size_t at = 0; at < d.matrices.size(); at += kMaxInstancesPerDraw) {
                size_t n = std::min<size_t>(kMaxInstancesPerDraw, d.matrices.size() - at);
                out.instanced.push_back(
                    InstancedChunk{d.mesh, static_cast<const Material*>(d.material), d.matrices.data() + at, n});
            }
        }
    }

    if (ui) out.quads = ui->quads;
    if (pulse) pulse->appendQuads(screenSize, out.quads);
    batchQuads(out.quads, out.uiBatches);
}

void Renderer::render(World& world) {
    pulse_.advance(world.time().realFrameTime);
    {
        ProfileScope profile(FrameProfile::RenderCollection);
        collectFrame(world, instances_, ui_, &pulse_, Vec2(static_cast<float>(width()), static_cast<float>(height())),
                     frame_);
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
