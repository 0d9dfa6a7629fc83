#pragma once
// The renderer interface and the frame description that every renderer draws.
//
// collectFrame() walks the world once per frame and lists, in drawing order: the sky, opaque
// meshes, instanced draws (split into chunks of at most kMaxInstancesPerDraw), transparent
// meshes (far to near), particle sources, and the 2D batches drawn on top (one batch per run
// of quads sharing a texture). The null renderer counts these; the GL renderer draws them, so
// both see exactly the same scene.
#include <cstddef>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/render/draw2d.h"
#include "platform/render/instancing.h"
#include "platform/render/visual_pulse.h"

namespace engine {

class Camera;
class CubeMap;
class DirectionalLight;
class Material;
class Mesh;
class ParticleSource;
class World;

struct MeshDraw {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;  // null: default lit look
    Mat4 model{1.0f};
    float viewDepth = 0;  // distance along the view axis, for sorting transparent draws
};

struct InstancedChunk {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    const Mat4* matrices = nullptr;  // points into the instance queue, valid during render()
    size_t count = 0;                // 1..kMaxInstancesPerDraw
};

struct UiBatch {
    const Texture* texture = nullptr;
    size_t first = 0;  // index into the quad list
    size_t count = 0;
};

struct FrameDescription {
    const Camera* camera = nullptr;        // null: nothing 3D is drawn, the screen is cleared
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Vec3 cameraPosition{0, 0, 0};
    Color clearColor{0, 0, 0, 1};
    const Material* sky = nullptr;         // drawn when the camera clears to the sky
    const DirectionalLight* light = nullptr;
    std::vector<MeshDraw> opaque;
    std::vector<MeshDraw> transparent;     // far to near
    std::vector<InstancedChunk> instanced;
    std::vector<const ParticleSource*> particles;  // sources with at least one particle
    std::vector<Quad2D> quads;             // UI list, then the visual pulse
    std::vector<UiBatch> uiBatches;
};

// Draw calls of one frame.
struct DrawStats {
    int sky = 0;
    int meshes = 0;      // opaque and transparent mesh draws
    int instanced = 0;   // one per chunk of at most kMaxInstancesPerDraw matrices
    int instances = 0;   // matrices drawn by those chunks
    int particles = 0;   // one per particle source
    int uiBatches = 0;
    int cubeBakes = 0;   // cube map renders (six faces each)
    int total() const { return sky + meshes + instanced + particles + uiBatches; }
};

class Renderer : public System {
public:
    // Game code queues instanced draws during the frame; the queue is cleared after rendering.
    InstanceQueue& instanceQueue() { return instances_; }
    // The 2D list the UI canvas fills; drawn on top of the scene. May be null.
    void setDrawList2D(const DrawList2D* list) { ui_ = list; }
    const DrawList2D* drawList2D() const { return ui_; }
    // The short flash at the screen edges that stands in for a vibration.
    VisualPulse& visualPulse() { return pulse_; }

    // The pixel size of the target being drawn (the window's drawable area).
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Renders the view from `camera`'s position into `target`. Only the sky when the camera's
    // culling mask is 0. Returns false when the renderer cannot.
    virtual bool renderCubeMap(World& world, const Camera& camera, CubeMap& target) = 0;

    // Draw calls of the last rendered frame.
    const DrawStats& lastFrame() const { return last_; }
    unsigned long long framesRendered() const { return frames_; }

    void render(World& world) final;

protected:
    virtual void drawFrame(World& world, const FrameDescription& frame, DrawStats& stats) = 0;
    // Cube bakes between two frames are added to the next frame's statistics.
    int pendingCubeBakes_ = 0;

private:
    InstanceQueue instances_;
    const DrawList2D* ui_ = nullptr;
    VisualPulse pulse_;
    FrameDescription frame_;  // kept to reuse its allocations
    DrawStats last_;
    unsigned long long frames_ = 0;
};

// Fills `out` from the world. `aspect` is width / height of the target.
void collectFrame(World& world, const InstanceQueue& instances, const DrawList2D* ui, const VisualPulse* pulse,
                  Vec2 screenSize, FrameDescription& out);
// The camera that draws the screen: enabled, active, highest depth, first created on ties.
const Camera* mainCamera(World& world);
// Splits `quads` into batches of consecutive quads that share a texture.
void batchQuads(const std::vector<Quad2D>& quads, std::vector<UiBatch>& out);

} // namespace engine
