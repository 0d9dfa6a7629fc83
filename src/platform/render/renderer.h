#pragma once
// The renderer interface and the frame description that every renderer draws.
//
// collectFrame() walks the world once per frame and lists, in drawing order: the sky, opaque
// mesh batches, instanced draws (split into chunks of at most kMaxInstancesPerDraw),
// transparent mesh batches (far to near), particle sources, and the 2D batches drawn on top
// (one batch per run of quads that read at most kUiTexturesPerBatch textures). The null renderer counts these; the GL
// renderer draws them, so both see exactly the same scene.
//
// Mesh drawers are batched: every object that shows the same mesh with the same look (its
// material with everything but the main colour alike, see Material::look()) goes into one
// instanced draw, its model matrix and main colour as per-instance values. Opaque batches are
// ordered by shader, then look, then mesh, so consecutive draws share their state; the depth
// test makes their order invisible. Transparent objects stay strictly far to near: only runs of
// neighbours in that order that share mesh and look are merged, and an instanced draw blends its
// instances in order, so the blending is the same as one draw per object.
//
// Then neighbouring batches of one look whose meshes are small (dirt pieces each with its own
// shape, foam, props) become one merged batch: the renderer keeps their vertices in one buffer
// and draws them in one call, in the order the separate batches had, so the picture is the
// same pixel for pixel.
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

// The per-instance values of a mesh batch, laid out as the GL renderer's instance buffer.
struct MeshInstance {
    Mat4 model{1.0f};
    Color tint{1, 1, 1, 1};  // the material's main colour
};

struct MeshBatch {
    const Mesh* mesh = nullptr;          // every object's mesh (the first object's when `merged`)
    const Material* material = nullptr;  // the first object's (null: default lit look); the look of all
    size_t first = 0;                    // index into FrameDescription::instances
    size_t count = 0;                    // objects drawn, 1 or more
    // The objects show different meshes of one look (FrameDescription::instanceMeshes names each
    // one's): the renderer keeps all their vertices in one buffer, each vertex with its object's
    // number, and draws them at once with each object's matrix and tint looked up by number.
    bool merged = false;
};

// Meshes of up to this many vertices are drawn together with the other small meshes of their
// look (dirt pieces, foam, props); a merged draw holds at most kMaxMergedVertices vertices.
inline constexpr size_t kMaxMergeMeshVertices = 4096;
inline constexpr size_t kMaxMergedVertices = 65536;

struct InstancedChunk {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    const Mat4* matrices = nullptr;  // points into the instance queue, valid during render()
    size_t count = 0;                // 1..kMaxInstancesPerDraw
    // Drawn in one call with the chunk before: same mesh and material, queued one after the
    // other (the renderer's instance buffer has no limit of its own).
    bool continues = false;
};

// The textures one 2D draw can read: each quad picks one of its batch's by a slot number.
// Eight stays well inside the sixteen texture units every OpenGL ES 3 / WebGL2 device has.
inline constexpr int kUiTexturesPerBatch = 8;

struct UiBatch {
    const Texture* textures[kUiTexturesPerBatch] = {};  // null: plain colour
    int textureCount = 0;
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
    std::vector<MeshInstance> instances;   // of the mesh batches, each batch's in one run
    std::vector<const Mesh*> instanceMeshes;  // the mesh of each of `instances`
    std::vector<MeshBatch> opaque;
    std::vector<MeshBatch> transparent;    // far to near
    std::vector<InstancedChunk> instanced;
    std::vector<const ParticleSource*> particles;  // sources with at least one particle
    std::vector<Quad2D> quads;             // UI list, then the visual pulse
    std::vector<unsigned char> quadSlots;  // per quad: which of its batch's textures it reads
    std::vector<UiBatch> uiBatches;
};

// Draw calls of one frame.
struct DrawStats {
    int sky = 0;
    int meshes = 0;      // opaque and transparent mesh batches (one draw call each)
    int meshObjects = 0; // objects those batches drew
    int instanced = 0;   // one per run of chunks of one mesh and material
    int instances = 0;   // matrices drawn by those chunks
    int particles = 0;   // one per particle source
    int uiBatches = 0;
    int cubeBakes = 0;   // cube map renders (six faces each)
    int total() const { return sky + meshes + instanced + particles + uiBatches; }
};

class MeshDrawer;
class MeshSlot;
class Transform;

// Working storage of collectFrame kept between frames so that a steady frame allocates
// nothing: the frame's objects before they are batched, the batch lookup table, and what each
// object was drawn with, so that the next frame can tell whether the batches still hold.
struct FrameScratch {
    struct Item {
        const Mesh* mesh = nullptr;
        const Material* material = nullptr;
        unsigned long long look = 0;  // Material::look(), 0 for the default look
        MeshInstance instance;
        float viewDepth = 0;
        unsigned batch = 0;
        unsigned order = 0;  // transparent: place among the frame's transparent objects in drawer order
        unsigned entry = 0;  // index into `drawers`
    };
    // An enabled drawer on an object in the frame, in the world's order of drawers, with what
    // it was collected with. `at`: for an opaque object the index of its instance in
    // FrameDescription::instances, for a transparent one the index of its item in
    // `transparent`; ~0u when its mesh cannot be drawn.
    struct Drawer {
        const MeshDrawer* drawer = nullptr;
        const MeshSlot* slot = nullptr;  // null: the object has none
        const Transform* transform = nullptr;
        const Mesh* mesh = nullptr;
        size_t meshVertices = 0;
        const Material* material = nullptr;
        unsigned long long look = 0;
        unsigned ownMaterialChanges = 0;
        unsigned materialVersion = 0;
        unsigned transformVersion = 0;
        unsigned at = ~0u;
        bool transparent = false;
    };
    std::vector<Item> opaque, transparent;
    std::vector<Drawer> drawers;
    std::vector<unsigned> slots;  // batch index by hash slot (open addressing), ~0u empty
    std::vector<unsigned> remap;  // batch index before ordering to index after
    // The world (World::serial(), 0: none) and its World::activityVersion() that `drawers`
    // was collected from, and how.
    unsigned long long world = 0, activity = 0;
    const FrameDescription* filled = nullptr;  // the description the kept batches are in
    bool merged = false;
    size_t opaqueInstances = 0;  // FrameDescription::instances before the transparent ones
    bool reused = false;         // the last collection kept the opaque batches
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

    // Whether small meshes of one look are drawn together (MeshBatch::merged); on by default.
    void setMergeMeshes(bool on) { merge_ = on; }

    // Draw calls of the last rendered frame.
    const DrawStats& lastFrame() const { return last_; }
    // What the last frame drew (its instanced chunks point into a queue cleared since).
    const FrameDescription& lastDescription() const { return frame_; }
    unsigned long long framesRendered() const { return frames_; }
    // Whether the last frame kept the frame before's batches (see collectFrame).
    bool keptLastBatches() const { return scratch_.reused; }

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
    FrameScratch scratch_;
    DrawStats last_;
    unsigned long long frames_ = 0;
    bool merge_ = true;
};

// Fills `out` from the world. `screenSize` gives the aspect of the target.
// `mergeMeshes`: small meshes of one look form merged batches (see MeshBatch::merged).
// `out` and `scratch` go together from frame to frame (the renderer keeps both): while no
// drawer was added, removed, enabled or disabled, turned active or inactive, and none shows
// another mesh or look than last frame, the opaque batches in `out` are kept as they are and
// only the matrices and tints of the objects that moved or changed colour are written again;
// the transparent objects are ordered and batched again from their kept items. Otherwise
// everything is gathered anew. Either way `out` ends as a collection from nothing would fill it.
void collectFrame(World& world, const InstanceQueue& instances, const DrawList2D* ui, const VisualPulse* pulse,
                  Vec2 screenSize, FrameDescription& out, FrameScratch& scratch, bool mergeMeshes = true);
// The camera that draws the screen: enabled, active, highest depth, first created on ties.
const Camera* mainCamera(World& world);
// Splits `quads` into batches of consecutive quads that read at most kUiTexturesPerBatch
// textures between them, and gives each quad its texture's slot in its batch. Quads keep their
// order, so one draw per batch blends exactly as one draw per quad would.
void batchQuads(const std::vector<Quad2D>& quads, std::vector<UiBatch>& out, std::vector<unsigned char>& slots);

} // namespace engine
