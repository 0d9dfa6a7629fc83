/*
 * Draws a prepared frame with OpenGL: a depth pass from the light, then sky, opaque batches,
 * instanced chunks, transparent batches, particles and 2D quads, into an offscreen target that can
 * be copied to the window. init() has to succeed first; until then drawing, baking and reading
 * back return at once. GPU copies of meshes, textures and cube maps are cached by uid, rebuilt
 * when a version or size changes, and stamped with the frame number so that idle meshes and
 * textures can be swept. Vertex data is staged in one shared pair of scratch vectors, so one
 * upload has to finish before the next begins.
 */
#include "platform/desktop/gl_renderer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/desktop/gl_shaders.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/cube_map.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_source.h"
#include "platform/render/render_globals.h"
#include "platform/render/shadow_view.h"
#include "platform/render/texture.h"

namespace engine {

namespace {
// A reference and not a copy: gl::load() assigns into gl::api later, and the loaded pointers must
// show through here.
const gl::Api& G = gl::api;
// packMesh, uploadPacked, uploadScratch, the particles and the 2D quads all build on this layout,
// so a change here has to be made in their offsets too.
constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, uv 2, colour 4
// Counted in drawn frames, not seconds; sweepUnused compares it with each entry's lastUsed.
constexpr unsigned long long kKeepUnusedFrames = 300;

// Returns the shader's name, or 0 after logging the driver's message. The failed shader is deleted
// here, so the caller has nothing to release for a 0.
GLuint compile(GLenum type, const std::string& src, const char* what) {
    GLuint s = G.CreateShader(type);
    const char* p = src.c_str();
    G.ShaderSource(s, 1, &p, nullptr);
    G.CompileShader(s);
    GLint ok = 0;
    G.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        G.GetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        logf(LogLevel::Error, "GL renderer: the ", what, (type == GL_VERTEX_SHADER ? " vertex" : " fragment"),
             " shader does not compile: ", log);
        G.DeleteShader(s);
        return 0;
    }
    return s;
}

// Without pixels the call still allocates the face's storage, but its content is undefined until
// something is rendered into it.
void uploadCubeFace(GLenum face, int size, const std::vector<uint8_t>* pixels) {
    G.TexImage2D(face, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels ? pixels->data() : nullptr);
}

// A 1x1 cube of one grey level, bound in place of a cube map that a material or the globals do not
// supply. All six faces are needed, because a cube map with a missing face is incomplete and
// cannot be sampled properly.
GLuint makeSolidCube(uint8_t v) {
    GLuint t = 0;
    G.GenTextures(1, &t);
    G.BindTexture(GL_TEXTURE_CUBE_MAP, t);
    std::vector<uint8_t> px{v, v, v, 255};
    for (int f = 0; f < 6; ++f)
        G.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would
    // count as incomplete.
    G.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    G.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

// The set helpers write to the program currently in use, so UseProgram has to come first. A
// negative location means the linked program has no such uniform, and the value is dropped.
void setColor(GLint loc, Color c) {
    if (loc < 0) return;
    float v[4] = {c.r, c.g, c.b, c.a};
    G.Uniform4fv(loc, 1, v);
}
void setVec3(GLint loc, Vec3 v) {
    if (loc >= 0) G.Uniform3fv(loc, 1, &v.x);
}
// Mat4 stores its columns one after another, which is the order GL reads, hence no transpose.
void setMat(GLint loc, const Mat4& m) {
    if (loc >= 0) G.UniformMatrix4fv(loc, 1, GL_FALSE, &m[0][0]);
}
void setFloat(GLint loc, float f) {
    if (loc >= 0) G.Uniform1f(loc, f);
}

// The six cube faces as seen from the centre, in GL's face order and orientation: the
// forward, right and up axes that map a face's viewport onto its texels.
struct FaceBasis { Vec3 forward, right, up; };
// The order must match GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, since renderCubeMap uses the same f for
// the attachment and for this table.
constexpr FaceBasis kFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};
// Builds a view matrix whose rows are right, up and forward, so that depth grows along +z as the
// left-handed projection expects. For the first face and an eye at the origin, the point (5, 0, 2)
// becomes x = -2, y = 0, z = 5: in front of the face and left of its centre.
Mat4 faceView(const FaceBasis& f, const Vec3& eye) {
    Mat4 m(1.0f);
    for (int c = 0; c < 3; ++c) {
        m[c][0] = f.right[c];
        m[c][1] = f.up[c];
        m[c][2] = f.forward[c];
    }
    // The translation is the eye measured along each axis and negated, so the eye itself lands on
    // the origin.
    m[3][0] = -glm::dot(f.right, eye);
    m[3][1] = -glm::dot(f.up, eye);
    m[3][2] = -glm::dot(f.forward, eye);
    return m;
}
// Drops the camera's position, so the sky depends on the viewing direction alone and does not
// shift as the camera moves.
Mat4 rotationOnly(Mat4 view) {
    view[3] = Vec4(0, 0, 0, 1);
    return view;
}
} // namespace

// Looks a uniform up once per program and remembers the answer. A result of -1 is remembered as
// well, so a name that a shader variant lacks does not cost a driver query at each draw.
GLint GlRenderer::Program::loc(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint l = G.GetUniformLocation(id, name);
    uniforms.emplace(name, l);
    return l;
}

// Deletes through the loaded entry points, so the GL context the objects were made in must still
// be current. Nothing is deleted unless init() got to its end.
GlRenderer::~GlRenderer() {
    if (!ready_ || !G.DeleteProgram) return;
    for (Program* p : {&sky_, &particle_, &ui_, &shadow_, &shadowMerged_})
        if (p->id) G.DeleteProgram(p->id);
    for (auto& [_, p] : meshPrograms_)
        if (p.id) G.DeleteProgram(p.id);
    // Takes both mesh maps: plain and merged entries name their vertex array and two buffers
    // alike.
    auto release = [](auto& map) {
        for (auto& [_, m] : map) {
            G.DeleteVertexArrays(1, &m.vao);
            G.DeleteBuffers(1, &m.vbo);
            G.DeleteBuffers(1, &m.ibo);
        }
    };
    release(meshes_);
    release(merged_);
    for (auto& [_, t] : textures_) G.DeleteTextures(1, &t.tex);
    for (auto& [_, t] : cubes_) G.DeleteTextures(1, &t.tex);
    GLuint tex[4] = {whiteTex_, whiteCube_, greyCube_, objectTex_};
    // GL skips zero names in these delete calls, so the arrays need no check of their own.
    G.DeleteTextures(4, tex);
    GLuint bufs[4] = {instanceVbo_, batchVbo_, dynVbo_, dynIbo_};
    G.DeleteBuffers(4, bufs);
    GLuint vaos[2] = {emptyVao_, dynVao_};
    G.DeleteVertexArrays(2, vaos);
    if (cubeFbo_) G.DeleteFramebuffers(1, &cubeFbo_);
    if (shadowFbo_) G.DeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) G.DeleteTextures(1, &shadowTex_);
    if (cubeDepthRb_) G.DeleteRenderbuffers(1, &cubeDepthRb_);
    releaseTarget(target_);
    releaseTarget(msaa_);
}

// Puts both shaders together from text blocks, compiles and links them, and stores the program in
// `p`. The fragment blocks are picked by comparing the `fs` pointer with the gl:: constants, so a
// caller must pass the constant itself; a copy of the same text would get no helpers.
bool GlRenderer::makeProgram(Program& p, const char* vs, const char* fs, bool fog, const char* what,
                             const std::string& defines) {
    // GLSL wants the #version line ahead of everything else, so the defines can only follow it.
    // They also have to precede the shared blocks and the shader body, which test them.
    std::string head = std::string(es_ ? gl::kVersionES : gl::kVersionCore) + gl::kPrecision + defines;
    if (fog) head += "#define FOG_ON 1\n";
    // Mesh shaders get the fog, the tone curve and the surface helpers; the sky and the
    // particles only the tone curve; the 2D layer and the shadow pass nothing.
    bool meshFs = fs == gl::kLitFS || fs == gl::kUnlitFS || fs == gl::kTransparentFS;
    bool toned = meshFs || fs == gl::kSkyFS || fs == gl::kParticleFS;
    std::string shared;
    if (meshFs) shared += gl::kFogFS;
    if (toned) shared += gl::kToneFS;
    if (meshFs) shared += gl::kSurfaceFS;
    // The mesh and shadow vertex shaders share the block that fetches an object's data, so a
    // merged batch is placed alike in the depth pass and in the picture.
    const bool objectVs = vs == gl::kMeshVS || vs == gl::kShadowVS;
    GLuint v = compile(GL_VERTEX_SHADER, head + (objectVs ? gl::kObjectFetchVS : "") + vs, what);
    GLuint f = compile(GL_FRAGMENT_SHADER, head + shared + fs, what);
    // One of the two may have compiled, so each is released by its own check.
    if (!v || !f) {
        if (v) G.DeleteShader(v);
        if (f) G.DeleteShader(f);
        return false;
    }
    p.id = G.CreateProgram();
    G.AttachShader(p.id, v);
    G.AttachShader(p.id, f);
    G.LinkProgram(p.id);
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program.
    G.DeleteShader(v);
    G.DeleteShader(f);
    GLint ok = 0;
    G.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        G.GetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
        logf(LogLevel::Error, "GL renderer: the ", what, " shader does not link: ", log);
        return false;
    }
    return true;
}

// Builds the programs and shared GL objects, then the shadow map and the frame's target. Returns
// false at the first stage that fails and leaves ready_ unset, which keeps the drawing methods
// inactive.
bool GlRenderer::init(int width, int height, bool es) {
    if (!G.CreateShader) {
        Log::error("GL renderer: the GL entry points are not loaded");
        return false;
    }
    // Has to be set before the first makeProgram call, which picks the #version line by it.
    es_ = es;
    bool ok = true;
    // The plain variants up front, so a broken shader shows at start-up; the others when first used.
    for (int fog = 0; fog < 2; ++fog)
        for (MeshShader kind : {MeshShader::Lit, MeshShader::Unlit, MeshShader::Transparent})
            ok &= meshVariant(kind, fog ? kVariantFog : 0).id != 0;
    // `&=` rather than an early return: the remaining shaders are still compiled after a failure,
    // so one start-up logs the errors of them all.
    ok &= makeProgram(sky_, gl::kSkyVS, gl::kSkyFS, false, "sky");
    ok &= makeProgram(particle_, gl::kParticleVS, gl::kParticleFS, false, "particle");
    ok &= makeProgram(ui_, gl::kUiVS, gl::kUiFS, false, "2D");
    ok &= makeProgram(shadow_, gl::kShadowVS, gl::kShadowFS, false, "shadow");
    ok &= makeProgram(shadowMerged_, gl::kShadowVS, gl::kShadowFS, false, "merged shadow", "#define MERGED 1\n");
    if (!ok) return false;

    // Has no attributes enabled. drawSky binds it because a core profile context refuses to draw
    // without a vertex array.
    G.GenVertexArrays(1, &emptyVao_);
    G.GenBuffers(1, &instanceVbo_);
    G.GenBuffers(1, &batchVbo_);
    G.GenVertexArrays(1, &dynVao_);
    G.GenBuffers(1, &dynVbo_);
    G.GenBuffers(1, &dynIbo_);
    G.GenTextures(1, &objectTex_);
    G.BindTexture(GL_TEXTURE_2D, objectTex_);
    // The object texture holds matrices and tints as 32-bit floats. Blending neighbouring texels
    // would mix unrelated values, and ES 3.0 does not promise filtering for this format anyway.
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    G.GenTextures(1, &whiteTex_);
    G.BindTexture(GL_TEXTURE_2D, whiteTex_);
    uint8_t white[4] = {255, 255, 255, 255};
    G.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    whiteCube_ = makeSolidCube(255);
    greyCube_ = makeSolidCube(128);
    G.GenFramebuffers(1, &cubeFbo_);
    G.GenRenderbuffers(1, &cubeDepthRb_);

    // The starting value of 1 stands if the query writes nothing. With 4 samples wanted and a
    // limit of 8 the result is 4; with 16 wanted it is 8; 0 wanted gives 1, which means no
    // multisampled target.
    GLint maxSamples = 1;
    G.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::clamp(wantedSamples_, 1, std::max(1, static_cast<int>(maxSamples)));
    if (!makeShadowMap()) return false;
    // buildTarget reads the size from these members, so they are set before makeTarget. A zero or
    // negative size becomes 1, because a framebuffer attachment without area is incomplete.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    if (!makeTarget()) return false;
    // Set last: resize() rebuilds the target only when this is set, so an earlier resize merely
    // records a size.
    ready_ = true;
    return true;
}

// A framebuffer with a colour and a depth renderbuffer of the frame's size; `samples` > 1
// makes it multisampled. False (logged) and released when the driver cannot complete it.
bool GlRenderer::buildTarget(Target& t, int samples) {
    G.GenFramebuffers(1, &t.fbo);
    G.GenRenderbuffers(1, &t.color);
    G.GenRenderbuffers(1, &t.depth);
    // Both attachments get the same size and sample count, which a complete framebuffer requires.
    // The colour format is the same for the single-sampled and the multisampled target, as the
    // resolve in drawFrame needs.
    const GLenum formats[2] = {GL_RGBA8, GL_DEPTH_COMPONENT24};
    const GLuint buffers[2] = {t.color, t.depth};
    for (int i = 0; i < 2; ++i) {
        G.BindRenderbuffer(GL_RENDERBUFFER, buffers[i]);
        if (samples > 1) G.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, formats[i], width_, height_);
        else G.RenderbufferStorage(GL_RENDERBUFFER, formats[i], width_, height_);
    }
    G.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    G.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    G.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    GLenum status = G.CheckFramebufferStatus(GL_FRAMEBUFFER);
    G.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    // An incomplete multisampled target is only a warning, because makeTarget carries on without
    // it. An incomplete plain one makes makeTarget fail.
    logf(samples > 1 ? LogLevel::Warning : LogLevel::Error, "GL renderer: the ", width_, "x", height_,
         samples > 1 ? " multisampled" : "", " offscreen target is incomplete (status 0x", std::hex, status, ")");
    releaseTarget(t);
    return false;
}

// Works on a half-built or empty target too, and clears the names afterwards, so releasing twice
// is harmless.
void GlRenderer::releaseTarget(Target& t) {
    if (t.fbo) G.DeleteFramebuffers(1, &t.fbo);
    if (t.color) G.DeleteRenderbuffers(1, &t.color);
    if (t.depth) G.DeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

// Rebuilds both targets at the current width_ and height_, for init() and for each change of size.
// If the multisampled one fails, samples_ stays at 1, so later resizes do not try it again.
bool GlRenderer::makeTarget() {
    releaseTarget(target_);
    releaseTarget(msaa_);
    if (!buildTarget(target_, 1)) return false;
    // The frame is drawn into the multisampled one and resolved into the one above; without
    // it the frame is drawn single-sampled.
    if (samples_ > 1 && !buildTarget(msaa_, samples_)) samples_ = 1;
    return true;
}

// Creates the depth texture the light's view is drawn into and the framebuffer around it. An
// incomplete framebuffer is not a failure of init(): shadowFbo_ and shadowSize_ go to 0, which
// makes drawShadowMap return early, while the texture stays for the sampler.
bool GlRenderer::makeShadowMap() {
    // A 1x1 map stands in when shadows are off, so the shadow sampler always has a depth
    // texture bound (a colour texture there is an error on WebGL2).
    int size = std::max(1, shadowSize_);
    G.GenTextures(1, &shadowTex_);
    G.BindTexture(GL_TEXTURE_2D, shadowTex_);
    G.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes the sampler return the outcome of comparing a reference depth with the stored one, 1
    // where the reference is not farther. With linear filtering the outcomes may be blended
    // between texels, which softens the shadow's edge.
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    G.BindTexture(GL_TEXTURE_2D, 0);
    if (shadowSize_ <= 0) return true;
    G.GenFramebuffers(1, &shadowFbo_);
    G.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has depth only. Without turning the colour outputs off, desktop GL can
    // report it as incomplete for want of a colour attachment.
    const GLenum none = GL_NONE;
    G.DrawBuffers(1, &none);
    G.ReadBuffer(GL_NONE);
    GLenum status = G.CheckFramebufferStatus(GL_FRAMEBUFFER);
    G.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logf(LogLevel::Warning, "GL renderer: the ", size, "px shadow map is incomplete (status 0x", std::hex, status,
             "); drawing without shadows");
        G.DeleteFramebuffers(1, &shadowFbo_);
        shadowFbo_ = 0;
        shadowSize_ = 0;
    }
    return true;
}


namespace {
// Appends `m`'s vertices to `vertices`, `stride` floats each: position, normal, uv, colour, then
// (when `object` >= 0) the object number; and its triangles to `indices`, numbered from
// `firstVertex`. Indices pointing past the vertices would read outside the buffer: such
// triangles are dropped.
void packMesh(const Mesh& m, int stride, int object, size_t firstVertex, std::vector<float>& vertices,
              std::vector<uint32_t>& indices) {
    // Normals, uvs and colours may be shorter than the vertex list; each missing entry gets a
    // default below: normal up, uv zero, colour white.
    size_t n = m.vertices.size();
    size_t at = vertices.size();
    const std::vector<Vec3>& normals = m.normals();  // a deformed mesh's are worked out here
    vertices.resize(at + n * static_cast<size_t>(stride));
    for (size_t i = 0; i < n; ++i) {
        // Taken after the resize above, which may move the storage. With a stride of 13 and
        // nothing in the vector yet, vertex 2 starts at float 26.
        float* v = &vertices[at + i * static_cast<size_t>(stride)];
        Vec3 p = m.vertices[i];
        Vec3 nr = i < normals.size() ? normals[i] : Vec3(0, 1, 0);
        Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0, 0);
        Color c = i < m.colors.size() ? m.colors[i] : Color::white();
        float vals[kFloatsPerVertex] = {p.x, p.y, p.z, nr.x, nr.y, nr.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::memcpy(v, vals, sizeof vals);
        // The object number goes right behind the twelve common floats, so the stride must be at
        // least 13 whenever `object` is not negative.
        if (object >= 0) v[kFloatsPerVertex] = static_cast<float>(object);
    }
    // The bounds test below uses the mesh's own numbering, and the base is added only afterwards.
    // For a mesh starting at vertex 100, the triangle 0, 1, 2 is stored as 100, 101, 102. One or
    // two indices left over at the end are ignored.
    const uint32_t base = static_cast<uint32_t>(firstVertex);
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        if (m.indices[i] < n && m.indices[i + 1] < n && m.indices[i + 2] < n)
            indices.insert(indices.end(), {m.indices[i] + base, m.indices[i + 1] + base, m.indices[i + 2] + base});
}

// Fills a vertex array's buffers with what packMesh wrote and describes its layout: position,
// normal, uv, colour, and the object number (attribute 9) when `stride` has room for it.
void uploadPacked(GLuint vao, GLuint vbo, GLuint ibo, int stride, const std::vector<float>& vertices,
                  const std::vector<uint32_t>& indices, GLenum usage) {
    // The vertex array has to be bound before the index buffer, because GL stores the index buffer
    // binding inside the vertex array.
    G.BindVertexArray(vao);
    G.BindBuffer(GL_ARRAY_BUFFER, vbo);
    G.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), usage);
    G.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    G.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 usage);
    const GLsizei bytes = stride * static_cast<GLsizei>(sizeof(float));
    const int sizes[4] = {3, 3, 2, 4};
    // Grows by each attribute's size: 0, 12, 24 and 32 bytes, then 48 for the object number in the
    // 52-byte merged layout.
    size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        G.EnableVertexAttribArray(a);
        G.VertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, bytes, reinterpret_cast<const void*>(offset));
        offset += static_cast<size_t>(sizes[a]) * sizeof(float);
    }
    if (stride > kFloatsPerVertex) {
        G.EnableVertexAttribArray(9);
        G.VertexAttribPointer(9, 1, GL_FLOAT, GL_FALSE, bytes, reinterpret_cast<const void*>(offset));
    }
    // Unbinding keeps a later index buffer binding from being recorded in this vertex array. It
    // also means that callers bind their vertex array after the upload, not before.
    G.BindVertexArray(0);
}
} // namespace

// Sizes below 1 are raised to 1 before the comparison, so a window reported as 0x0 repeatedly does
// not rebuild the targets each time.
void GlRenderer::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (ready_) makeTarget();
}

// Returns the GPU copy of a mesh, uploading it on first use or when its version differs. An upload
// overwrites the scratch vectors and leaves no vertex array bound, so callers fetch the mesh first
// and bind afterwards. The copy can hold zero indices, which callers have to skip.
GlRenderer::GpuMesh* GlRenderer::meshFor(const Mesh& m) {
    GpuMesh& g = meshes_[m.uid];
    g.lastUsed = frame_;
    if (g.vao && g.version == m.version) return &g;
    if (!g.vao) {
        G.GenVertexArrays(1, &g.vao);
        G.GenBuffers(1, &g.vbo);
        G.GenBuffers(1, &g.ibo);
    }
    scratch_.clear();
    scratchIdx_.clear();
    // No object number here: instances get their matrix and tint from attributes 4 to 8 instead.
    packMesh(m, kFloatsPerVertex, -1, 0, scratch_, scratchIdx_);
    uploadPacked(g.vao, g.vbo, g.ibo, kFloatsPerVertex, scratch_, scratchIdx_, GL_STATIC_DRAW);
    g.version = m.version;
    g.indexCount = static_cast<GLsizei>(scratchIdx_.size());
    return &g;
}

// Returns one buffer holding all meshes of a batch, each vertex tagged with its mesh's place in
// the batch. There are three outcomes: the same meshes at the same versions are reused as they
// stand, changed meshes of unchanged size are rewritten in place, and anything else repacks the
// whole buffer.
GlRenderer::GpuMerged* GlRenderer::mergedFor(const MeshBatch& b, const FrameDescription& frame,
                                             unsigned long long key) {
    constexpr int kStride = kFloatsPerVertex + 1;  // and the object number
    GpuMerged& g = merged_[key];
    g.lastUsed = frame_;
    const Mesh* const* meshes = &frame.instanceMeshes[b.first];
    // Order counts too: the same meshes in another order do not match, because the object number
    // stored in the vertices is the position in the batch.
    bool sameMembers = g.vao && g.members.size() == b.count;
    for (size_t i = 0; sameMembers && i < b.count; ++i) sameMembers = g.members[i].uid == meshes[i]->uid;
    if (sameMembers) {
        // Meshes changed since (a deformed piece): their vertices again, in place, as long as
        // they keep their sizes.
        for (size_t i = 0; i < b.count; ++i) {
            GpuMerged::Member& mb = g.members[i];
            if (mb.version == meshes[i]->version) continue;
            scratch_.clear();
            scratchIdx_.clear();
            // Packed with the member's old first vertex, so its indices come out numbered for the
            // place they already have in the big buffer.
            packMesh(*meshes[i], kStride, static_cast<int>(i), mb.firstVertex, scratch_, scratchIdx_);
            // The index count can change while the vertex count stays, since packMesh drops
            // triangles that point outside the mesh. A different size would overwrite the next
            // member or leave old triangles behind, so the whole buffer is packed again.
            if (scratch_.size() != mb.vertexCount * kStride || scratchIdx_.size() != mb.indexCount) {
                sameMembers = false;
                break;
            }
            G.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
            G.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(mb.firstVertex * kStride * sizeof(float)),
                            static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data());
            G.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            G.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(mb.firstIndex * sizeof(uint32_t)),
                            static_cast<GLsizeiptr>(scratchIdx_.size() * sizeof(uint32_t)), scratchIdx_.data());
            mb.version = meshes[i]->version;
        }
        if (sameMembers) return &g;
    }
    if (!g.vao) {
        G.GenVertexArrays(1, &g.vao);
        G.GenBuffers(1, &g.vbo);
        G.GenBuffers(1, &g.ibo);
    }
    scratch_.clear();
    scratchIdx_.clear();
    g.members.resize(b.count);
    for (size_t i = 0; i < b.count; ++i) {
        GpuMerged::Member& mb = g.members[i];
        mb.uid = meshes[i]->uid;
        mb.version = meshes[i]->version;
        // Recorded before packing, so these are the member's start. The counts below are the
        // growth that packing caused: from 300 to 420 vertices gives firstVertex 300 and
        // vertexCount 120.
        mb.firstVertex = scratch_.size() / kStride;
        mb.firstIndex = scratchIdx_.size();
        packMesh(*meshes[i], kStride, static_cast<int>(i), mb.firstVertex, scratch_, scratchIdx_);
        mb.vertexCount = scratch_.size() / kStride - mb.firstVertex;
        mb.indexCount = scratchIdx_.size() - mb.firstIndex;
    }
    // Marked dynamic, unlike the plain meshes, because members may be rewritten in place on later
    // frames.
    uploadPacked(g.vao, g.vbo, g.ibo, kStride, scratch_, scratchIdx_, GL_DYNAMIC_DRAW);
    g.indexCount = static_cast<GLsizei>(scratchIdx_.size());
    return &g;
}

// The object texture's layout, as the MERGED shaders read it.
constexpr size_t kObjectsPerRow = 128, kTexelsPerObject = 5;
// prepareMerged copies the instances as raw bytes, so the struct has to be exactly 80 bytes:
// sixteen floats of matrix and four of tint.
static_assert(sizeof(MeshInstance) == kTexelsPerObject * 4 * sizeof(float), "an object is five RGBA texels");

// Finds or builds the buffer of each merged batch and uploads the matrices and tints they look up.
// The results lie in opaqueMerged_ and transparentMerged_, parallel to the batch lists, with null
// for a batch drawn by instancing. They point into merged_, so they hold only until entries are
// swept at the end of the frame. Both the shadow pass and the colour pass read them, so this runs
// before either.
void GlRenderer::prepareMerged(const FrameDescription& frame) {
    // Each pass's merged batches of one look reuse the buffers they had last frame: the n-th
    // merged batch of a look in a pass takes the n-th buffer kept for it.
    bool any = false;
    auto lookOf = [](const Material* m) { return m ? m->look() : 0ull; };
    auto resolve = [&](const std::vector<MeshBatch>& batches, unsigned long long pass, std::vector<GpuMerged*>& out) {
        out.assign(batches.size(), nullptr);
        for (size_t i = 0; i < batches.size(); ++i) {
            if (!batches[i].merged) continue;
            unsigned long long look = lookOf(batches[i].material);
            unsigned long long key = (look * 0x9E3779B97F4A7C15ull ^ pass) & ~0xFFull;
            // Earlier merged batches of the same look are counted, so the third one takes the base
            // key plus 2. Entries not merged are still null in `out` and do not count.
            for (size_t j = 0; j < i; ++j)
                if (out[j] && lookOf(batches[j].material) == look) ++key;
            out[i] = mergedFor(batches[i], frame, key);
            any = true;
        }
    };
    resolve(frame.opaque, 1, opaqueMerged_);
    resolve(frame.transparent, 2, transparentMerged_);
    // With nothing merged, nobody reads the object texture, and its upload is skipped.
    if (!any) return;
    // Every batch's matrices and tints, 128 objects a row (the last row padded).
    size_t n = frame.instances.size();
    // Rounded up: 130 objects need 2 rows. Each row is 640 texels or 2560 floats, so the objects
    // fill 2600 of 5120 floats and the rest is zeroed below.
    size_t rows = (n + kObjectsPerRow - 1) / kObjectsPerRow;
    constexpr size_t kRowFloats = kObjectsPerRow * kTexelsPerObject * 4;
    objectTexels_.resize(rows * kRowFloats);
    std::memcpy(objectTexels_.data(), frame.instances.data(), n * sizeof(MeshInstance));
    std::fill(objectTexels_.begin() + static_cast<std::ptrdiff_t>(n * kTexelsPerObject * 4), objectTexels_.end(), 0.0f);
    G.ActiveTexture(GL_TEXTURE4);
    G.BindTexture(GL_TEXTURE_2D, objectTex_);
    G.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    G.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(kObjectsPerRow * kTexelsPerObject),
                 static_cast<GLsizei>(rows), 0, GL_RGBA, GL_FLOAT, objectTexels_.data());
    G.ActiveTexture(GL_TEXTURE0);
}

// Lets a merged draw find its objects. The number in the vertices counts from 0 within the batch,
// so the base moves it to the frame's list: object 3 of a batch starting at 40 is instance 43. The
// uniforms go to the program in use, which must be `p`.
void GlRenderer::bindObjects(Program& p, const MeshBatch& b) {
    G.ActiveTexture(GL_TEXTURE4);
    G.BindTexture(GL_TEXTURE_2D, objectTex_);
    G.ActiveTexture(GL_TEXTURE0);
    G.Uniform1i(p.loc("uObjects"), 4);
    G.Uniform1i(p.loc("uObjectBase"), static_cast<GLint>(b.first));
}

// Returns the GPU texture, uploading it when new or changed. A null texture, or one whose pixel
// array is not exactly width * height * 4 bytes, gives the white texture; a 4x2 texture needs 32
// bytes. An upload binds to whichever unit is active, so callers select their unit first and bind
// the result themselves.
GLuint GlRenderer::textureFor(const Texture* t) {
    if (!t || t->width <= 0 || t->height <= 0 ||
        t->pixels.size() != static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
        return whiteTex_;
    GpuTexture& g = textures_[t->uid];
    g.lastUsed = frame_;
    if (g.tex && g.version == t->version) return g.tex;
    if (!g.tex) G.GenTextures(1, &g.tex);
    G.BindTexture(GL_TEXTURE_2D, g.tex);
    G.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    G.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
    // Filter and wrap are applied only along with an upload, so changing them on a texture shows
    // only once its version changes as well.
    GLint filter = t->filterLinear ? GL_LINEAR : GL_NEAREST;
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    G.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t->version;
    return g.tex;
}

// Cube maps with pixels are uploaded from them; others are GPU-only render targets whose
// content comes from bakes (an unbaked one reads as mid grey).
GLuint GlRenderer::cubeFor(const CubeMap* c, bool renderTarget) {
    if (!c || c->size <= 0) return 0;
    GpuTexture& g = cubes_[c->uid];
    g.lastUsed = frame_;
    bool fromPixels = c->hasPixels();
    // For a render target the version is ignored, so a baked result is not overwritten by the CPU
    // pixels. A changed size still reallocates the faces, and whatever was baked is lost.
    bool stale = !g.tex || g.size != c->size || (fromPixels && !renderTarget && g.version != c->version);
    if (!stale) return g.tex;
    if (!g.tex) G.GenTextures(1, &g.tex);
    G.BindTexture(GL_TEXTURE_CUBE_MAP, g.tex);
    G.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int f = 0; f < 6; ++f)
        uploadCubeFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, c->size, fromPixels ? &c->faces[f] : nullptr);
    G.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    G.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    G.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    G.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    G.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    g.version = c->version;
    g.size = c->size;
    return g.tex;
}

// Every 60th frame, frees meshes and textures not used for more than 300 frames. An entry last
// used in frame 10 survives the sweep at 300, being 290 old, and goes at 360. lastUsed is copied
// from frame_, so the unsigned subtraction cannot wrap.
void GlRenderer::sweepUnused() {
    if (frame_ % 60 != 0) return;
    auto old = [&](unsigned long long used) { return frame_ - used > kKeepUnusedFrames; };
    // Plain and merged meshes alike: a vertex array with its two buffers.
    auto sweepMeshes = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            if (old(it->second.lastUsed)) {
                G.DeleteVertexArrays(1, &it->second.vao);
                G.DeleteBuffers(1, &it->second.vbo);
                G.DeleteBuffers(1, &it->second.ibo);
                it = map.erase(it);
            } else ++it;
        }
    };
    sweepMeshes(meshes_);
    sweepMeshes(merged_);
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (old(it->second.lastUsed)) {
            G.DeleteTextures(1, &it->second.tex);
            it = textures_.erase(it);
        } else ++it;
    }
    // Cube maps are kept: a baked one has no CPU copy to rebuild it from.
}

// Returns the mesh program for a kind and a set of features, compiling it on first request. A
// failed variant is kept with id 0, so it is not compiled again at each draw. useMeshState
// remembers a program by address, so entries must stay where they are as the map grows.
GlRenderer::Program& GlRenderer::meshVariant(MeshShader kind, int features) {
    // The kind takes the low two bits and the features lie above: kind 2 with features 1 gives 2 |
    // 4 = 6.
    int key = static_cast<int>(kind) | features << 2;
    auto it = meshPrograms_.find(key);
    if (it != meshPrograms_.end()) return it->second;
    Program& p = meshPrograms_[key];
    // Indexed by the kind's numeric value, so both arrays must keep the order of the MeshShader
    // values.
    static const char* const kFs[] = {gl::kLitFS, gl::kUnlitFS, gl::kTransparentFS};
    static const char* const kNames[] = {"lit", "unlit", "transparent"};
    std::string defines;
    if (features & kVariantShadows) defines += "#define SHADOWS 1\n";
    if (features & kVariantPattern) defines += "#define PATTERN 1\n";
    if (features & kVariantMottle) defines += "#define MOTTLE 1\n";
    if (features & kVariantCameraFade) defines += "#define CAMERA_FADE 1\n";
    if (features & kVariantMerged) defines += "#define MERGED 1\n";
    int k = static_cast<int>(kind);
    // Linking can fail after makeProgram has stored an id. Zero is what callers test for, so it is
    // set here for any failure.
    if (!makeProgram(p, gl::kMeshVS, kFs[k], (features & kVariantFog) != 0, kNames[k], defines)) p.id = 0;
    return p;
}

// Chooses the shader kind and the smallest set of features the material needs, and hands the kind
// back through the last parameter. A null material is drawn as Lit. Features are part of the
// program, so a material that turns one on moves to another program rather than branching in the
// shader.
GlRenderer::Program& GlRenderer::meshProgram(const Material* m, bool fog, bool merged, MeshShader& kind) {
    kind = MeshShader::Lit;
    if (m && m->shader == "Unlit") kind = MeshShader::Unlit;
    else if (m && m->shader == "Transparent") kind = MeshShader::Transparent;
    else if (m && m->shader != "Lit" && !warnedShader_) {
        warnedShader_ = true;
        logf(LogLevel::Warning, "GL renderer: material '", m->assetName, "' asks for shader '", m->shader,
             "', which cannot draw meshes; drawing it as Lit");
    }
    int features = (fog ? kVariantFog : 0) | (merged ? kVariantMerged : 0);
    if (kind == MeshShader::Lit) {
        // Reads what drawShadowMap left behind in this frame, so the shadow pass has to run before
        // mesh programs are chosen.
        if (shadowOn_) features |= kVariantShadows;
        if (m && (m->GetColor("_PatternColor", Color::clear()).a > 0 || m->GetColor("_FaceColor", Color::clear()).a > 0))
            features |= kVariantPattern;
        if (m && m->GetColor("_MottleColor", Color::clear()).a > 0) features |= kVariantMottle;
        // The fade needs a range to work over: with both values left at 0 the far one is not
        // larger, and the feature stays off.
        if (m && m->GetFloat("_CameraFadeFar", 0.0f) > m->GetFloat("_CameraFadeNear", 0.0f)) features |= kVariantCameraFade;
    }
    Program& p = meshVariant(kind, features);
    // A variant that does not compile falls back to the plain one (already logged).
    return p.id ? p : meshVariant(kind, features & (kVariantFog | kVariantMerged));
}

// Sends what is the same for a whole frame: camera, light, ambient, fog and shadow values.
// useMeshState calls it once per program and frame, with the program already in use. Without a
// light, the colour and intensity are zero, so only the light's contribution is gone.
void GlRenderer::setFrameUniforms(Program& p, const Mat4& viewProj, const Vec3& camPos, const DirectionalLight* light) {
    const RenderGlobals& g = RenderGlobals::instance();
    setMat(p.loc("uViewProj"), viewProj);
    setVec3(p.loc("uCameraPos"), camPos);
    Vec3 dir = light ? light->direction() : Vec3(0, -1, 0);
    Color lc = light ? light->color : Color::black();
    float li = light ? light->intensity : 0.0f;
    setVec3(p.loc("uLightDir"), dir);
    setVec3(p.loc("uLightColor"), Vec3(lc.r, lc.g, lc.b) * li);
    setVec3(p.loc("uAmbient"), Vec3(g.ambientLight.r, g.ambientLight.g, g.ambientLight.b));
    setColor(p.loc("_ShadowColor"), g.getColor("_ShadowColor", Color::clear()));
    Vec4 rim = g.getVector("_RimDir");
    G.Uniform4fv(p.loc("_RimDir"), 1, &rim.x);
    setColor(p.loc("uFogColor"), g.fogColor);
    // The fog mode travels as a number in the fourth component: 0 for linear, 1 for exponential, 2
    // for the remaining mode.
    float mode = g.fogMode == FogMode::Linear ? 0.0f : g.fogMode == FogMode::Exponential ? 1.0f : 2.0f;
    Vec4 fogParams(g.fogStart, g.fogEnd, g.fogDensity, mode);
    G.Uniform4fv(p.loc("uFogParams"), 1, &fogParams.x);
    setFloat(p.loc("uToneMap"), 1.0f);
    setShadowUniforms(p);
}

// Binds the shadow texture even when shadows are off, and tells the shader so through the second
// parameter. The first is the size of a texel in texture coordinates, 1/2048 for a 2048 map, or 0
// without a map.
void GlRenderer::setShadowUniforms(Program& p) {
    G.ActiveTexture(GL_TEXTURE3);
    G.BindTexture(GL_TEXTURE_2D, shadowTex_);
    G.Uniform1i(p.loc("uShadowMap"), 3);
    G.ActiveTexture(GL_TEXTURE0);
    setMat(p.loc("uShadowMatrix"), shadowLookup_);
    // Receivers are pushed out along their normal by a texel and a half and compared with a
    // small depth bias, which keeps curved bodies free of self-shadow stripes.
    Vec4 params(shadowSize_ > 0 ? 1.0f / static_cast<float>(shadowSize_) : 0.0f, shadowOn_ ? 1.0f : 0.0f,
                shadowTexel_ * 1.5f, 0.0015f);
    G.Uniform4fv(p.loc("uShadowParams"), 1, &params.x);
}

// Sends a material's values and binds its textures; a null material gets the defaults. Values a
// material does not set are sent too, because uniforms stay in the program and would otherwise
// carry over from the material drawn before.
void GlRenderer::setMaterialUniforms(Program& p, const Material* m, bool lit) {
    auto color = [m](const char* name, Color fallback) { return m ? m->GetColor(name, fallback) : fallback; };
    auto number = [m](const char* name, float fallback) { return m ? m->GetFloat(name, fallback) : fallback; };
    // The main colour is the tint attribute (per instance, or set with a chunk).
    G.ActiveTexture(GL_TEXTURE0);
    G.BindTexture(GL_TEXTURE_2D, textureFor(m ? m->GetTexture("_MainTex") : nullptr));
    G.Uniform1i(p.loc("_MainTex"), 0);
    setFloat(p.loc("_Gloss"), number("_Gloss", 0.0f));
    float fade[2] = {number("_CameraFadeNear", 0.0f), number("_CameraFadeFar", 0.0f)};
    G.Uniform2fv(p.loc("_CameraFade"), 1, fade);
    if (!lit) {
        // See-through surfaces: a rim only where the material asks for one.
        setColor(p.loc("_RimColor"), color("_RimColor", Color(1, 1, 1, 0)));
        // The rim's default differs between the two paths: invisible and broad for see-through
        // surfaces, half strength and tighter for lit ones.
        setFloat(p.loc("_RimPower"), number("_RimPower", 2.0f));
        return;
    }
    const RenderGlobals& g = RenderGlobals::instance();
    // Asked for as a render target, so a bake in it is not replaced by an upload of CPU pixels.
    GLuint refl = cubeFor(g.reflection, true);
    G.ActiveTexture(GL_TEXTURE1);
    G.BindTexture(GL_TEXTURE_CUBE_MAP, refl ? refl : greyCube_);
    G.Uniform1i(p.loc("uReflection"), 1);
    setFloat(p.loc("_Reflectivity"), refl ? number("_Reflectivity", 0.1f) : 0.0f);
    setColor(p.loc("_RimColor"), color("_RimColor", Color(1, 1, 1, 0.5f)));
    setFloat(p.loc("_RimPower"), number("_RimPower", 3.0f));
    setFloat(p.loc("_Wrap"), number("_Wrap", 0.0f));
    setColor(p.loc("_PatternColor"), color("_PatternColor", Color::clear()));
    setFloat(p.loc("_PatternScale"), number("_PatternScale", 8.0f));
    setFloat(p.loc("_PatternSize"), number("_PatternSize", 0.2f));
    setColor(p.loc("_FaceColor"), color("_FaceColor", Color::clear()));
    Vec4 face(number("_FaceU", 0.25f), number("_FaceV", 0.6f), number("_FaceScaleU", 3.14f), number("_FaceScaleV", 2.0f));
    G.Uniform4fv(p.loc("_FacePlace"), 1, &face.x);
    setColor(p.loc("_MottleColor"), color("_MottleColor", Color::clear()));
    setFloat(p.loc("_MottleScale"), number("_MottleScale", 6.0f));
    // Unit 0 is left active for the code that follows, since texture uploads bind to the active
    // unit.
    G.ActiveTexture(GL_TEXTURE0);
}

// Fills the viewport with the sky, using the inverse of projection and view rotation to turn
// screen positions into directions. It switches programs directly, past what useMeshState
// remembers, so the mesh state has to be reset afterwards. renderCubeMap passes false for
// `toneMapped`: the mesh shaders apply the tone curve to what they draw, and a toned bake would go
// through it twice.
void GlRenderer::drawSky(const Material& sky, const Mat4& projection, const Mat4& view, bool toneMapped) {
    G.UseProgram(sky_.id);
    setFloat(sky_.loc("uToneMap"), toneMapped ? 1.0f : 0.0f);
    setMat(sky_.loc("uInvViewProj"), glm::inverse(projection * rotationOnly(view)));
    setColor(sky_.loc("_Color1"), sky.GetColor("_Color1", Color::grey()));
    setColor(sky_.loc("_Color2"), sky.GetColor("_Color2", Color::grey()));
    setFloat(sky_.loc("_Intensity"), sky.GetFloat("_Intensity", 1.0f));
    setFloat(sky_.loc("_Exponent"), sky.GetFloat("_Exponent", 1.0f));
    GLuint tex = cubeFor(sky.GetCubeMap("_Tex"), false);
    G.ActiveTexture(GL_TEXTURE2);
    G.BindTexture(GL_TEXTURE_CUBE_MAP, tex ? tex : whiteCube_);
    G.Uniform1i(sky_.loc("_Tex"), 2);
    G.ActiveTexture(GL_TEXTURE0);
    // The sky writes no depth and tests none, so it has to be drawn first and everything after it
    // covers it. Both settings are restored below, as the meshes depend on them.
    G.DepthMask(GL_FALSE);
    G.Disable(GL_DEPTH_TEST);
    G.BindVertexArray(emptyVao_);
    // Three vertices without any buffer: the vertex shader has to work out their positions itself.
    G.DrawArrays(GL_TRIANGLES, 0, 3);
    G.Enable(GL_DEPTH_TEST);
    G.DepthMask(GL_TRUE);
}

// Brings the right program, frame values and material into effect while skipping work already
// done. Frame values are sent once per program and frame, so all mesh draws of a frame have to
// share one view; a second view with another matrix would get the first one's values.
GlRenderer::Program& GlRenderer::useMeshState(const Material* m, const FrameDescription& frame, const Mat4& viewProj,
                                              bool fog, bool merged) {
    MeshShader kind;
    Program& p = meshProgram(m, fog, merged, kind);
    if (&p != usedProgram_) {
        G.UseProgram(p.id);
        usedProgram_ = &p;
        // After a change of program the material is sent again even if it is the same one: its
        // uniforms belong to a program, and another material may have taken the texture units
        // meanwhile.
        usedMaterial_ = nullptr;
        if (p.frameUniformsSet != frame_) {
            setFrameUniforms(p, viewProj, frame.cameraPosition, frame.light);
            p.frameUniformsSet = frame_;
        }
    } else if (m == usedMaterial_ && m) {
        // A null material is not skipped, because a null usedMaterial_ also stands for nothing
        // having been sent yet.
        return p;
    }
    setMaterialUniforms(p, m, kind == MeshShader::Lit);
    usedMaterial_ = m;
    return p;
}

// The instance buffer's layout: the model matrix's four columns, then the tint.
static_assert(sizeof(MeshInstance) == sizeof(Mat4) + 4 * sizeof(float), "MeshInstance is packed as the shader reads it");

// Points attributes 4 to 8 of the bound vertex array at the batch's part of the shared instance
// buffer. The start goes into the offsets because ES 3.0 has no draw call with a base instance.
// For a batch starting at 10 the base is 800 bytes: the columns lie at 800, 816, 832 and 848, the
// tint at 864.
void GlRenderer::bindBatch(const MeshBatch& b) {
    G.BindBuffer(GL_ARRAY_BUFFER, batchVbo_);
    const size_t base = b.first * sizeof(MeshInstance);
    for (GLuint k = 0; k < 4; ++k) {
        G.EnableVertexAttribArray(4 + k);
        G.VertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              reinterpret_cast<const void*>(base + k * sizeof(Vec4)));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        G.VertexAttribDivisor(4 + k, 1);
    }
    G.EnableVertexAttribArray(8);
    G.VertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<const void*>(base + sizeof(Mat4)));
    G.VertexAttribDivisor(8, 1);
}

// Draws the batches in the order given, which matters for the transparent list as it is blended.
// `merged` must run parallel to `batches`: an entry there means one plain draw with objects looked
// up in a texture, and null means an instanced draw. In the statistics a batch counts as one mesh
// draw, and its size is added to the objects.
void GlRenderer::drawBatches(const std::vector<MeshBatch>& batches, const std::vector<GpuMerged*>& merged,
                             const FrameDescription& frame, const Mat4& viewProj, bool fog, DrawStats& stats) {
    for (size_t i = 0; i < batches.size(); ++i) {
        const MeshBatch& b = batches[i];
        if (GpuMerged* gm = merged[i]) {
            if (gm->indexCount == 0) continue;
            bindObjects(useMeshState(b.material, frame, viewProj, fog, true), b);
            G.BindVertexArray(gm->vao);
            G.DrawElements(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.meshes;
            stats.meshObjects += static_cast<int>(b.count);
            continue;
        }
        // Has to come before the vertex array is bound, since an upload inside it unbinds the
        // current one.
        GpuMesh* gm = meshFor(*b.mesh);
        if (!gm || gm->indexCount == 0) continue;
        useMeshState(b.material, frame, viewProj, fog, false);
        G.BindVertexArray(gm->vao);
        bindBatch(b);
        G.DrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        unbindInstances();
        ++stats.meshes;
        stats.meshObjects += static_cast<int>(b.count);
    }
}

// Uploads the scratch vertices and indices to the dynamic buffers and describes the layout:
// position (2 or 3 floats), uv at float 6, colour at float 8.
void GlRenderer::uploadScratch(int positionComponents) {
    // Records the layout in the bound vertex array, so dynVao_ must be bound first. The buffers
    // are replaced completely at each call, so the previous content has to be drawn before the
    // next upload.
    G.BindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    G.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
    G.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo_);
    G.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchIdx_.size() * sizeof(uint32_t)),
                 scratchIdx_.data(), GL_STREAM_DRAW);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    G.EnableVertexAttribArray(0);
    G.VertexAttribPointer(0, positionComponents, GL_FLOAT, GL_FALSE, stride, nullptr);
    G.EnableVertexAttribArray(2);
    G.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    G.EnableVertexAttribArray(3);
    G.VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8 * sizeof(float)));
}

// Draws each source as camera-facing squares, four vertices and two triangles per particle, with
// one upload and one draw per source. Depth is tested but not written: particles hide behind solid
// things without cutting holes into one another.
void GlRenderer::drawParticles(const std::vector<const ParticleSource*>& sources, const Mat4& view, const Mat4& viewProj) {
    // Camera right and up in world space: the first two rows of the view rotation.
    Vec3 right(view[0][0], view[1][0], view[2][0]);
    Vec3 up(view[0][1], view[1][1], view[2][1]);
    G.UseProgram(particle_.id);
    setMat(particle_.loc("uViewProj"), viewProj);
    setFloat(particle_.loc("uToneMap"), 1.0f);
    G.Uniform1i(particle_.loc("_MainTex"), 0);
    G.Enable(GL_BLEND);
    G.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    G.DepthMask(GL_FALSE);
    G.BindVertexArray(dynVao_);
    for (const ParticleSource* s : sources) {
        size_t n = s->count();
        scratch_.clear();
        scratchIdx_.clear();
        for (size_t i = 0; i < n; ++i) {
            Vec3 c = s->position(i);
            // Corners lie at -1 and 1, so half the size gives a square of the full size: a
            // particle of size 2 reaches 1 to each side. The corner (-1, -1) gets uv (0, 0), and
            // (1, 1) gets (1, 1).
            float h = s->size(i) * 0.5f;
            Color col = s->color(i);
            const Vec2 corner[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            uint32_t base = static_cast<uint32_t>(i * 4);
            for (const Vec2& k : corner) {
                Vec3 p = c + (right * k.x + up * k.y) * h;
                float vals[kFloatsPerVertex] = {p.x, p.y, p.z, 0, 0, 0, k.x * 0.5f + 0.5f, k.y * 0.5f + 0.5f,
                                                col.r, col.g, col.b, col.a};
                scratch_.insert(scratch_.end(), vals, vals + kFloatsPerVertex);
            }
            scratchIdx_.insert(scratchIdx_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        const Texture* tex = s->particleTexture();
        // Without a texture the white one is bound, and this switch tells the shader that there is
        // no picture to use.
        setFloat(particle_.loc("uSoftSpot"), tex ? 0.0f : 1.0f);
        G.ActiveTexture(GL_TEXTURE0);
        G.BindTexture(GL_TEXTURE_2D, textureFor(tex));
        uploadScratch(3);
        G.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(scratchIdx_.size()), GL_UNSIGNED_INT, nullptr);
    }
    G.DepthMask(GL_TRUE);
    G.Disable(GL_BLEND);
}

// Puts all quads into one upload and then draws each batch as a range of the indices. quadSlots
// must have an entry for each quad, as it says which of the batch's textures the quad samples.
// Depth testing is off, so later quads cover earlier ones.
void GlRenderer::drawUi(const FrameDescription& frame) {
    const std::vector<Quad2D>& quads = frame.quads;
    if (quads.empty()) return;
    scratch_.clear();
    scratchIdx_.clear();
    for (size_t i = 0; i < quads.size(); ++i) {
        const Quad2D& q = quads[i];
        // The texture slot rides in the vertex's (for 2D unused) normal.
        const float slot = static_cast<float>(frame.quadSlots[i]);
        for (int k = 0; k < 4; ++k) {
            float vals[kFloatsPerVertex] = {q.pos[k].x, q.pos[k].y, 0, slot, 0, 0, q.uv[k].x, q.uv[k].y,
                                            q.color.r, q.color.g, q.color.b, q.color.a};
            scratch_.insert(scratch_.end(), vals, vals + kFloatsPerVertex);
        }
        uint32_t b = static_cast<uint32_t>(i * 4);
        scratchIdx_.insert(scratchIdx_.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    G.UseProgram(ui_.id);
    float screen[2] = {static_cast<float>(width_), static_cast<float>(height_)};
    G.Uniform2fv(ui_.loc("uScreen"), 1, screen);
    // The list has to match kUiTexturesPerBatch: a larger constant would leave null names at the
    // end.
    static const char* const kSamplers[kUiTexturesPerBatch] = {"uTex0", "uTex1", "uTex2", "uTex3",
                                                               "uTex4", "uTex5", "uTex6", "uTex7"};
    for (int k = 0; k < kUiTexturesPerBatch; ++k) G.Uniform1i(ui_.loc(kSamplers[k]), k);
    G.Disable(GL_DEPTH_TEST);
    G.Enable(GL_BLEND);
    G.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    G.BindVertexArray(dynVao_);
    uploadScratch(2);
    // The slot sits at float 3, where meshes have their normal, and is read as a single number.
    // uploadScratch does not describe this attribute, so it is added here.
    G.EnableVertexAttribArray(1);
    G.VertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, kFloatsPerVertex * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    for (const UiBatch& b : frame.uiBatches) {
        // Slots the batch leaves unused keep a valid texture: the white one.
        for (int k = 0; k < kUiTexturesPerBatch; ++k) {
            G.ActiveTexture(GL_TEXTURE0 + k);
            G.BindTexture(GL_TEXTURE_2D, textureFor(k < b.textureCount ? b.textures[k] : nullptr));
        }
        // Batches count in quads, and a quad has 6 indices of 4 bytes. A batch of 2 quads starting
        // at quad 3 draws 12 indices from byte 72.
        G.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(b.first * 6 * sizeof(uint32_t)));
    }
    // The particles use the same vertex array and have no slot to read, so the attribute is turned
    // off again.
    G.DisableVertexAttribArray(1);
    G.ActiveTexture(GL_TEXTURE0);
    G.Disable(GL_BLEND);
    G.Enable(GL_DEPTH_TEST);
}

// The end of the run of chunks drawn in one call that starts at `first`.
static size_t chunkRunEnd(const std::vector<InstancedChunk>& chunks, size_t first) {
    // The first chunk belongs to the run whatever its own flag says, so the result is larger than
    // `first` and the callers' loops move on.
    size_t end = first + 1;
    while (end < chunks.size() && chunks[end].continues) ++end;
    return end;
}

// The matrices of the chunks [first, end) into the instance buffer, as the model matrix
// attribute. Returns how many there are.
size_t GlRenderer::bindChunkRun(const std::vector<InstancedChunk>& chunks, size_t first, size_t end) {
    // Chunks of one run are drawn with the first chunk's mesh and material, so all that differs is
    // the matrices gathered here. Runs of 100, 50 and 20 give 170 matrices, written from positions
    // 0, 100 and 150.
    size_t count = 0;
    for (size_t i = first; i < end; ++i) count += chunks[i].count;
    G.BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Passing null gives the buffer new storage, so the driver need not wait for a draw that still
    // reads the old content.
    G.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Mat4)), nullptr, GL_STREAM_DRAW);
    size_t at = 0;
    for (size_t i = first; i < end; ++i) {
        G.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(Mat4)),
                        static_cast<GLsizeiptr>(chunks[i].count * sizeof(Mat4)), chunks[i].matrices);
        at += chunks[i].count;
    }
    for (GLuint k = 0; k < 4; ++k) {
        G.EnableVertexAttribArray(4 + k);
        G.VertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<const void*>(k * sizeof(Vec4)));
        G.VertexAttribDivisor(4 + k, 1);
    }
    return count;
}

// Instance attributes are stored in the mesh's vertex array, so this must run while that one is
// still bound. Attribute 8 matters most: chunks send their tint as a constant, which GL ignores
// while an array is enabled for it.
void GlRenderer::unbindInstances() {
    for (GLuint k = 4; k <= 8; ++k) {
        G.VertexAttribDivisor(k, 0);
        G.DisableVertexAttribArray(k);
    }
}

// Draws the opaque batches and chunks into the depth map as the light sees them. It needs the
// instance upload and prepareMerged done beforehand. Without a map, camera or light it returns
// with shadowOn_ false, and meshProgram then picks variants without shadows.
void GlRenderer::drawShadowMap(const FrameDescription& frame) {
    shadowOn_ = false;
    if (!shadowFbo_ || !frame.camera || !frame.light) return;
    const float radius = 14.0f;
    Vec3 forward(frame.view[0][2], frame.view[1][2], frame.view[2][2]);  // third row of the view rotation
    ShadowView sv = fitShadowView(frame.light->direction(), frame.cameraPosition, forward, radius, shadowSize_);
    // Kept for setShadowUniforms, which sends them to the mesh programs later in the same frame.
    shadowLookup_ = sv.lookup;
    shadowTexel_ = sv.texelWorld;

    G.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    G.Viewport(0, 0, shadowSize_, shadowSize_);
    // Clearing depth obeys the depth mask, so writing has to be on first.
    G.DepthMask(GL_TRUE);
    G.Clear(GL_DEPTH_BUFFER_BIT);
    G.Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, more on slopes, so a surface does not
    // shade itself through rounding.
    G.PolygonOffset(1.5f, 3.0f);
    G.UseProgram(shadow_.id);
    setMat(shadow_.loc("uLightViewProj"), sv.viewProj);
    // Materials of surfaces that nothing lies below (ground, track) or that are too fine to
    // give a readable shadow (grass) opt out with "_CastShadows" 0.
    auto casts = [](const Material* m) { return !m || m->GetFloat("_CastShadows", 1.0f) > 0; };
    for (size_t i = 0; i < frame.opaque.size(); ++i) {
        const MeshBatch& b = frame.opaque[i];
        if (!casts(b.material)) continue;
        if (GpuMerged* merged = opaqueMerged_[i]) {
            if (merged->indexCount == 0) continue;
            // Merged batches need their own program, and each program has its own copy of the
            // light matrix. The plain one is put back after the draw for the batches and chunks
            // that follow.
            G.UseProgram(shadowMerged_.id);
            setMat(shadowMerged_.loc("uLightViewProj"), sv.viewProj);
            bindObjects(shadowMerged_, b);
            G.BindVertexArray(merged->vao);
            G.DrawElements(GL_TRIANGLES, merged->indexCount, GL_UNSIGNED_INT, nullptr);
            G.UseProgram(shadow_.id);
            continue;
        }
        GpuMesh* gm = meshFor(*b.mesh);
        if (!gm || gm->indexCount == 0) continue;
        G.BindVertexArray(gm->vao);
        bindBatch(b);
        G.DrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        unbindInstances();
    }
    for (size_t i = 0, next = 0; i < frame.instanced.size(); i = next) {
        const InstancedChunk& c = frame.instanced[i];
        GpuMesh* gm = meshFor(*c.mesh);
        // Worked out before the skip below; otherwise `next` would still equal `i` and the loop
        // would stand still.
        next = chunkRunEnd(frame.instanced, i);
        if (!casts(c.material) || !gm || gm->indexCount == 0) continue;
        G.BindVertexArray(gm->vao);
        size_t count = bindChunkRun(frame.instanced, i, next);
        G.DrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
        unbindInstances();
    }
    G.Disable(GL_POLYGON_OFFSET_FILL);
    G.BindVertexArray(0);
    // Set only once the map is filled, so the colour pass does not sample an unfinished one.
    shadowOn_ = true;
}

// Runs a whole frame in a fixed order: uploads, shadow map, sky, solid things, blended things, 2D,
// then the copies between framebuffers. Without a camera only the clear colour and the 2D layer
// appear. The frame number goes up first, because cache stamps and the once-per-frame uniforms
// compare against it.
void GlRenderer::drawFrame(World&, const FrameDescription& frame, DrawStats& stats) {
    if (!ready_) return;
    ++frame_;
    const RenderGlobals& g = RenderGlobals::instance();
    bool fog = g.isKeywordEnabled("FOG_ON") && !g.isKeywordEnabled("FOG_OFF");

    // Both sides of a triangle are drawn, so the pass does not depend on the winding of a mesh.
    G.Disable(GL_CULL_FACE);
    G.Enable(GL_DEPTH_TEST);
    G.DepthFunc(GL_LEQUAL);
    // Every mesh batch's instances in one upload.
    G.BindBuffer(GL_ARRAY_BUFFER, batchVbo_);
    G.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.instances.size() * sizeof(MeshInstance)),
                 frame.instances.empty() ? nullptr : frame.instances.data(), GL_STREAM_DRAW);
    prepareMerged(frame);
    resetMeshState();
    drawShadowMap(frame);

    G.BindFramebuffer(GL_FRAMEBUFFER, msaa_.fbo ? msaa_.fbo : target_.fbo);
    G.Viewport(0, 0, width_, height_);
    // Needed before the clear, which leaves depth untouched while the mask is off.
    G.DepthMask(GL_TRUE);
    G.ClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1);
    G.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (frame.camera) {
        Mat4 viewProj = frame.projection * frame.view;
        if (frame.sky) {
            drawSky(*frame.sky, frame.projection, frame.view, true);
            ++stats.sky;
        }
        // The shadow pass and the sky switch programs on their own, so what useMeshState remembers
        // may no longer match GL.
        resetMeshState();
        drawBatches(frame.opaque, opaqueMerged_, frame, viewProj, fog, stats);
        for (size_t i = 0, next = 0; i < frame.instanced.size(); i = next) {
            const InstancedChunk& c = frame.instanced[i];
            GpuMesh* gm = meshFor(*c.mesh);
            // Set ahead of the `continue` below, which would otherwise repeat the same chunk for
            // ever.
            next = chunkRunEnd(frame.instanced, i);
            if (!gm || gm->indexCount == 0) continue;
            useMeshState(c.material, frame, viewProj, fog, false);
            G.BindVertexArray(gm->vao);
            size_t count = bindChunkRun(frame.instanced, i, next);
            // One tint for the whole chunk: the material's main colour.
            Color tint = c.material ? c.material->tint() : Color(0.8f, 0.8f, 0.8f, 1);
            // With no array enabled for attribute 8, each vertex of the draw reads this one value.
            G.VertexAttrib4fv(8, &tint.r);
            G.DrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
            unbindInstances();
            ++stats.instanced;
            stats.instances += static_cast<int>(count);
        }
        if (!frame.transparent.empty()) {
            G.Enable(GL_BLEND);
            G.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces are tested against solid ones but write no depth, so one does not
            // erase another drawn after it behind it.
            G.DepthMask(GL_FALSE);
            drawBatches(frame.transparent, transparentMerged_, frame, viewProj, fog, stats);
            G.DepthMask(GL_TRUE);
            G.Disable(GL_BLEND);
        }
        if (!frame.particles.empty()) {
            drawParticles(frame.particles, frame.view, viewProj);
            stats.particles += static_cast<int>(frame.particles.size());
        }
    }
    drawUi(frame);
    stats.uiBatches = static_cast<int>(frame.uiBatches.size());
    G.BindVertexArray(0);

    if (msaa_.fbo) {
        // Resolve the samples into the target that screenshots and the window read.
        G.BindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo);
        G.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.fbo);
        // Resolving samples needs equal rectangles and, on ES 3.0, equal formats; buildTarget
        // gives both targets the same size and colour format. Depth is not copied, as nothing
        // reads it after this point.
        G.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (present_) {
        // Copied from the resolved target one pixel to one, so width_ and height_ should match the
        // window's drawable size.
        G.BindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
        G.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        G.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    G.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Comes last, when the pointers that prepareMerged stored are no longer used in this frame.
    sweepUnused();
}

// Bakes the background into the six faces of a cube map: the camera's colour and, if it clears to
// the sky, the sky material. No meshes are drawn. Returns false when not ready, for an empty size,
// or when a face cannot be rendered to; bakeCount rises only after all six succeed.
bool GlRenderer::renderCubeMap(World&, const Camera& camera, CubeMap& target) {
    if (!ready_ || target.size <= 0) return false;
    GLuint tex = cubeFor(&target, true);
    if (!tex) return false;
    // One depth buffer serves all cube maps and is reallocated only when the size differs from the
    // last bake's.
    if (cubeDepthSize_ != target.size) {
        G.BindRenderbuffer(GL_RENDERBUFFER, cubeDepthRb_);
        G.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target.size, target.size);
        cubeDepthSize_ = target.size;
    }
    const RenderGlobals& g = RenderGlobals::instance();
    const Material* sky = camera.clearMode == CameraClear::Sky ? g.skyMaterial : nullptr;
    Vec3 eye = camera.transform().position();
    // 90 degrees on a square viewport covers exactly one face, so the six meet without gaps. The
    // limits keep far beyond near: near 0.3 with far 0.1 gives far 0.601.
    Mat4 proj = glm::perspectiveLH_NO(90.0f * kDeg2Rad, 1.0f, std::max(camera.nearClip, 1e-3f),
                                      std::max(camera.farClip, camera.nearClip * 2 + 1e-3f));
    G.BindFramebuffer(GL_FRAMEBUFFER, cubeFbo_);
    G.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cubeDepthRb_);
    G.Viewport(0, 0, target.size, target.size);
    bool ok = true;
    for (int f = 0; f < 6; ++f) {
        G.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, tex, 0);
        if (G.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            ok = false;
            break;
        }
        Color bg = camera.backgroundColor;
        G.ClearColor(bg.r, bg.g, bg.b, 1);
        G.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (sky) drawSky(*sky, proj, faceView(kFaces[f], eye), false);
    }
    G.BindFramebuffer(GL_FRAMEBUFFER, 0);
    G.BindVertexArray(0);
    if (!ok) {
        logf(LogLevel::Error, "GL renderer: cannot render into cube map '", target.assetName, "' (", target.size, "px)");
        return false;
    }
    ++target.bakeCount;
    ++pendingCubeBakes_;
    return true;
}

// Copies the last finished frame to `rgba`, top row first. Returns false before the first frame or
// on a GL error; `rgba` is then untouched, though `w` and `h` may already be set.
bool GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!ready_ || frame_ == 0) return false;
    w = width_;
    h = height_;
    size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(h));
    // Errors stay queued until fetched, so old ones are emptied first. The limit of 32 ends the
    // loop even if GetError keeps reporting one.
    for (int i = 0; i < 32 && G.GetError() != GL_NO_ERROR; ++i) {}  // older errors are not this read's
    // Reads the single-sampled target, because GL refuses ReadPixels on a multisampled
    // framebuffer.
    G.BindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
    G.PixelStorei(GL_PACK_ALIGNMENT, 1);
    G.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    G.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (G.GetError() != GL_NO_ERROR) return false;
    rgba.resize(raw.size());
    // GL returns the bottom row first, so the rows are turned over: with a height of 3, output row
    // 0 comes from raw row 2.
    for (int y = 0; y < h; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
    return true;
}

} // namespace engine
