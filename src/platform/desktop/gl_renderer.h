#pragma once
// The OpenGL ES 3.0-level renderer (desktop GL 3.3 core or GLES 3 through SDL; the same
// shaders serve WebGL2). Draws into an offscreen target of the window's drawable size, then
// copies it to the window, so screenshots read the frame even from a hidden window.
//
// Per frame: the shadow pass (opaque mesh batches and instanced chunks into the sun's depth
// map), then sky, opaque mesh batches, instanced chunks, transparent mesh batches (far to
// near), particles, then the 2D layer in one pass of batches. Each mesh batch is one instanced
// draw whose per-instance values come from one buffer uploaded once per frame; a merged batch
// is one draw of a buffer holding all its objects' vertices, which reads each object's matrix
// and tint from a float texture of the same values. The 2D batches bind up to eight textures
// each. Program, frame uniforms and material uniforms are set only when they change from the
// draw before. The frame is drawn multisampled when the context
// allows it and resolved into the offscreen target (the same path works on WebGL2, where
// multisampled renderbuffers are part of the core API, whatever the canvas's own
// `antialias` attribute says). Meshes, textures and cube maps are uploaded on
// first use and again when their `version` changes; GPU copies unused for a few seconds of
// frames are released.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/gl_api.h"
#include "platform/render/renderer.h"

namespace engine {

class Material;
class Texture;

class GlRenderer : public Renderer {
public:
    GlRenderer() = default;
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current context whose entry points gl::load() has loaded. `es` picks the
    // "#version 300 es" line, else "#version 330 core". False (logged) when a shader does
    // not compile or the offscreen target cannot be made.
    bool init(int width, int height, bool es);
    // Samples per pixel of the frame (1: no multisampling); set before init(). Clamped to what
    // the context offers.
    void setSamples(int samples) { wantedSamples_ = samples; }
    int samples() const { return samples_; }
    // Texels per side of the sun's shadow map (0: no shadows); set before init().
    void setShadowMapSize(int size) { shadowSize_ = size; }
    bool ready() const { return ready_; }
    // The size of the frames drawn from now on (the window's drawable size).
    void resize(int width, int height);
    // Copy each frame to the window's framebuffer (off for offscreen-only use).
    void setPresentToWindow(bool on) { present_ = on; }

    int width() const override { return width_; }
    int height() const override { return height_; }
    bool renderCubeMap(World& world, const Camera& camera, CubeMap& target) override;

    // The last drawn frame as RGBA8, rows top to bottom.
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h);

protected:
    void drawFrame(World& world, const FrameDescription& frame, DrawStats& stats) override;

private:
    struct Program {
        GLuint id = 0;
        std::unordered_map<std::string, GLint> uniforms;
        unsigned long long frameUniformsSet = 0;  // the frame whose camera and light it holds
        GLint loc(const char* name);
    };
    struct GpuMesh { GLuint vao = 0, vbo = 0, ibo = 0; unsigned version = 0; GLsizei indexCount = 0; unsigned long long lastUsed = 0; };
    struct GpuTexture { GLuint tex = 0; unsigned version = 0; int size = 0; unsigned long long lastUsed = 0; };
    // The vertices of a merged batch's objects in one buffer, each vertex with its object's
    // number in the batch. Kept between frames: members whose mesh changed are uploaded again
    // in place; another list of members rebuilds it.
    struct GpuMerged {
        struct Member {
            unsigned long long uid = 0;
            unsigned version = 0;
            size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        };
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<Member> members;
        GLsizei indexCount = 0;
        unsigned long long lastUsed = 0;
    };

    // The mesh shaders and the features compiled into a variant of one.
    enum class MeshShader { Lit, Unlit, Transparent };
    static constexpr int kVariantFog = 1, kVariantShadows = 2, kVariantPattern = 4, kVariantMottle = 8,
                         kVariantCameraFade = 16, kVariantMerged = 32;

    bool makeProgram(Program& p, const char* vs, const char* fs, bool fog, const char* what,
                     const std::string& defines = {});
    Program& meshVariant(MeshShader kind, int features);
    struct Target { GLuint fbo = 0, color = 0, depth = 0; };
    bool makeTarget();
    bool buildTarget(Target& t, int samples);
    void releaseTarget(Target& t);
    bool makeShadowMap();
    // The shadow pass: depth of every opaque caster seen from the sun, before the frame.
    void drawShadowMap(const FrameDescription& frame);
    void setShadowUniforms(Program& p);
    GpuMesh* meshFor(const Mesh& m);
    // The buffer of merged batch `b`, up to date; `key` picks the kept buffer to reuse.
    GpuMerged* mergedFor(const MeshBatch& b, const FrameDescription& frame, unsigned long long key);
    // The buffers of this frame's merged batches (by batch, null for the others) and the
    // texture of every batch's matrices and tints that merged draws read.
    void prepareMerged(const FrameDescription& frame);
    void bindObjects(Program& p, const MeshBatch& b);
    GLuint textureFor(const Texture* t);
    GLuint cubeFor(const CubeMap* c, bool renderTarget);
    void sweepUnused();
    // The variant that draws `m`: its shader with the features its properties switch on.
    Program& meshProgram(const Material* m, bool fog, bool merged, MeshShader& kind);
    void setFrameUniforms(Program& p, const Mat4& viewProj, const Vec3& camPos, const DirectionalLight* light);
    void setMaterialUniforms(Program& p, const Material* m, bool lit);
    void drawSky(const Material& sky, const Mat4& projection, const Mat4& view, bool toneMapped);
    // The program and material uniforms for drawing with `m`, set only when they differ from
    // the last draw's (resetMeshState() forgets what was set).
    Program& useMeshState(const Material* m, const FrameDescription& frame, const Mat4& viewProj, bool fog, bool merged);
    void resetMeshState() { usedProgram_ = nullptr; usedMaterial_ = nullptr; }
    void drawBatches(const std::vector<MeshBatch>& batches, const std::vector<GpuMerged*>& merged,
                     const FrameDescription& frame, const Mat4& viewProj, bool fog, DrawStats& stats);
    // Points the model matrix and tint attributes of the bound mesh at a batch's instances.
    void bindBatch(const MeshBatch& b);
    void drawParticles(const std::vector<const ParticleSource*>& sources, const Mat4& view, const Mat4& viewProj);
    void drawUi(const FrameDescription& frame);
    void uploadScratch(int positionComponents);
    size_t bindChunkRun(const std::vector<InstancedChunk>& chunks, size_t first, size_t end);
    void unbindInstances();

    bool ready_ = false, es_ = false, present_ = true;
    int width_ = 0, height_ = 0;
    Target target_;  // the resolved frame that screenshots and the window read
    Target msaa_;    // the multisampled frame (empty when drawing single-sampled)
    int wantedSamples_ = 4, samples_ = 1;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 1024;
    bool shadowOn_ = false;     // the map holds this frame's casters
    Mat4 shadowLookup_{1.0f};
    float shadowTexel_ = 0;
    GLuint cubeFbo_ = 0, cubeDepthRb_ = 0;
    int cubeDepthSize_ = 0;
    GLuint emptyVao_ = 0, instanceVbo_ = 0, batchVbo_ = 0, dynVao_ = 0, dynVbo_ = 0, dynIbo_ = 0;
    Program* usedProgram_ = nullptr;
    const Material* usedMaterial_ = nullptr;
    GLuint whiteTex_ = 0, whiteCube_ = 0, greyCube_ = 0;
    Program sky_, particle_, ui_, shadow_, shadowMerged_;
    std::unordered_map<unsigned long long, GpuMerged> merged_;  // by look and pass (see prepareMerged)
    std::vector<GpuMerged*> opaqueMerged_, transparentMerged_;  // this frame's, by batch
    GLuint objectTex_ = 0;
    std::vector<float> objectTexels_;
    std::unordered_map<int, Program> meshPrograms_;  // by shader and feature bits
    std::unordered_map<unsigned long long, GpuMesh> meshes_;
    std::unordered_map<unsigned long long, GpuTexture> textures_;
    std::unordered_map<unsigned long long, GpuTexture> cubes_;
    std::vector<float> scratch_;
    std::vector<uint32_t> scratchIdx_;
    unsigned long long frame_ = 0;
    bool warnedShader_ = false;
};

} // namespace engine
