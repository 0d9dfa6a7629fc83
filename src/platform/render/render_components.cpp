// Render components, materials and their registration.
#include "platform/core/scene_object.h"
#include "platform/core/services.h"
#include "platform/core/world.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/MeshSlot.h"
#include "platform/render/cube_map.h"
#include "platform/render/material.h"
#include "platform/render/register_render_types.h"
#include "platform/render/render_globals.h"
#include "platform/render/renderer.h"
#include "platform/core/portable_math.h"
#include "platform/render/texture.h"

namespace engine {

// ---- Material --------------------------------------------------------------------------------

void Material::SetTexture(const std::string& name, const Texture* tex) {
    if (tex) textures[name] = tex;
    else textures.erase(name);
    // Bumped even when nothing changed. refreshKept asks for look() and tint() again only when
    // this number differs from the one it stored.
    ++version;
}

void Material::SetTexture(const std::string& name, const CubeMap* cube) {
    if (cube) cubeMaps[name] = cube;
    else cubeMaps.erase(name);
    ++version;
}

namespace {
// FNV-1a over the bytes of each value, with the length before each string so that names run
// together cannot collide.
struct LookHash {
    unsigned long long h = 14695981039346656037ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void text(const std::string& s) {
        size_t n = s.size();
        bytes(&n, sizeof n);
        bytes(s.data(), n);
    }
    // Hashes the raw bytes, so T must have no padding. Pointers count by address, and 0.0f and
    // -0.0f give different looks.
    template <typename T>
    void value(const T& v) { bytes(&v, sizeof v); }
};
} // namespace

// Recomputes the cached look and tint for the current version. Materials of equal look share a
// batch, which keeps only the first one's pointer, so whatever affects drawing, apart from the
// main colour's value, has to be hashed here.
void Material::refreshLook() const {
    LookHash h;
    h.text(shader);
    h.text(mainColor);
    for (const auto& [name, c] : colors) {
        // The main colour travels with each instance as its tint. Two materials that differ only
        // in its value, say red and blue, therefore get one look and can share a batch.
        if (name == mainColor) continue;
        h.text(name);
        h.value(c);
    }
    h.value('|');  // end of a section
    for (const auto& [name, f] : floats) {
        h.text(name);
        h.value(f);
    }
    h.value('|');  // end of a section
    for (const auto& [name, t] : textures) {
        h.text(name);
        h.value(t);
    }
    h.value('|');  // end of a section
    for (const auto& [name, t] : pictures) {
        h.text(name);
        h.value(t.ptr);
    }
    h.value('|');  // end of a section
    for (const auto& [name, c] : cubeMaps) {
        h.text(name);
        h.value(c);
    }
    // A hash of 0 is stored as 1, so a refreshed material never has look 0.
    look_ = h.h ? h.h : 1;
    tint_ = GetColor(mainColor, Color::white());
    lookVersion_ = version;
}

void Material::reflect(TypeBuilder<Material>& t) {
    t.field("shader", &Material::shader);
    t.field("colors", &Material::colors);
    t.field("mainColor", &Material::mainColor);
    t.field("floats", &Material::floats);
    t.field("pictures", &Material::pictures);
    t.method("SetFloat", &Material::SetFloat);
    t.method("GetFloat", &Material::GetFloat);
}

void CubeMap::reflect(TypeBuilder<CubeMap>& t) { t.field("size", &CubeMap::size); }

RenderGlobals& RenderGlobals::instance() { return Services::current().get<RenderGlobals>(); }

// ---- MeshDrawer ----------------------------------------------------------------------------

void MeshDrawer::setSharedMaterial(Material* m) {
    sharedMaterial.ptr = m;
    sharedMaterial.path = m ? m->assetPath : std::string();
    // Counts the loss of an own copy too. A later copy could be allocated at the same address, and
    // refreshKept would then miss the change if it compared pointers alone.
    if (own_) ++ownChanges_;
    own_.reset();
}

// The first call copies the shared material, or makes a "Lit" one if there is none; later calls
// return that same copy. Changes to the shared material no longer reach this drawer after that,
// and setSharedMaterial destroys the copy, so the pointer must not be kept across it.
Material* MeshDrawer::material() {
    if (!own_) {
        Material* shared = sharedMaterial.get();
        own_ = shared ? std::make_unique<Material>(*shared) : std::make_unique<Material>("Lit");
        if (shared) own_->assetName = shared->assetName + " (own copy)";
        ++ownChanges_;
    }
    return own_.get();
}

const MeshSlot* MeshDrawer::meshSlot() const {
    // The slot is looked up again only when the world's set of components changed (or the one
    // found is being destroyed), so drawing a frame needs no search through the components.
    unsigned long long v = world().structureVersion();
    if (slotVersion_ != v || (slot_ && slot_->isDestroyed())) {
        // A null result is cached as well: a drawer without a slot is not searched again until the
        // structure version changes.
        slot_ = getComponent<MeshSlot>();
        slotVersion_ = v;
    }
    return slot_;
}

// Null both for a drawer without a slot and for a slot without a mesh.
const Mesh* MeshDrawer::mesh() const {
    const MeshSlot* slot = meshSlot();
    return slot ? slot->sharedMesh.get() : nullptr;
}

void MeshDrawer::prefetchForDraw() const {
#if defined(__GNUC__) || defined(__clang__)
    const SceneObject& o = object();
    __builtin_prefetch(&o);
    __builtin_prefetch(&o.transform());
    __builtin_prefetch(reinterpret_cast<const char*>(&o.transform()) + 64);
    // Uses the cached slot as it stands, since meshSlot() might start a search. An outdated
    // address only wastes the hint: a prefetch does not fault.
    if (slot_) __builtin_prefetch(slot_);
    if (const Material* m = renderMaterial()) __builtin_prefetch(m);
#endif
}

void MeshDrawer::reflect(TypeBuilder<MeshDrawer>& t) { t.field("sharedMaterial", &MeshDrawer::sharedMaterial); }

void MeshSlot::reflect(TypeBuilder<MeshSlot>& t) { t.property("vertexCount", &MeshSlot::vertexCount); }

// ---- Camera ----------------------------------------------------------------------------------

Mat4 viewFromPose(const Vec3& eye, const Quat& rotation) {
    // Camera space: +X right, +Y up, +Z forward (the projection below is left-handed to match).
    Mat4 rot = glm::mat4_cast(glm::conjugate(glm::normalize(rotation)));
    // The inverse of the pose: move the eye to the origin, then undo the rotation. The conjugate
    // is the inverse only for a unit quaternion, hence the normalize. With eye (0,0,5) and no
    // rotation, a point at z = 8 lands at z = 3, in front of the camera.
    return rot * glm::translate(Mat4(1.0f), -eye);
}

Mat4 Camera::viewMatrix() const { return viewFromPose(transform().position(), transform().rotation()); }

// Keeps the matrix finite for odd settings: near is at least 0.0001 and far stays beyond near, so
// near 10 with far 5 gives far 10.01.
Mat4 Camera::projectionMatrix(float aspect) const {
    float n = nearClip > 1e-4f ? nearClip : 1e-4f;
    float f = farClip > n * 1.001f ? farClip : n * 1.001f;
    // Out of range falls back to 60 rather than to the nearest limit; 1 and 179 themselves count
    // as out of range.
    float fov = fieldOfView > 1 && fieldOfView < 179 ? fieldOfView : 60;
    return pm::perspectiveLH(fov * kDeg2Rad, aspect > 0 ? aspect : 1.0f, n, f);
}

// Without a Renderer system in the world this returns false and leaves the target untouched.
bool Camera::RenderToCubemap(CubeMap& target) {
    Renderer* r = world().system<Renderer>();
    if (!r) return false;
    return r->renderCubeMap(world(), *this, target);
}

void Camera::reflect(TypeBuilder<Camera>& t) {
    // These numbers have to agree with the values of CameraClear itself.
    Registry::instance().addEnum<CameraClear>("CameraClear", {{"Sky", 0}, {"SolidColor", 1}});
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
    t.field("clearMode", &Camera::clearMode);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("drawMask", &Camera::drawMask);
    t.field("depth", &Camera::depth);
}

// ---- DirectionalLight ------------------------------------------------------------------------

Vec3 DirectionalLight::direction() const { return glm::normalize(transform().forward()); }

void DirectionalLight::reflect(TypeBuilder<DirectionalLight>& t) {
    t.field("color", &DirectionalLight::color);
    t.field("intensity", &DirectionalLight::intensity);
}

// Each type with a reflect() above has its line here; a new one needs the same.
void registerRenderTypes() {
    Registry& r = Registry::instance();
    r.add<Material>();
    r.add<CubeMap>();
    r.add<MeshSlot>();
    r.add<MeshDrawer>();
    r.add<Camera>();
    r.add<DirectionalLight>();
}

} // namespace engine
