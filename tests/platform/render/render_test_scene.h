/*
 * Fills a caller's world with ready-made objects and hands back the component a test is likely to
 * adjust next. The mesh is built separately from the objects that show it, so one cubeMesh result
 * can be passed to several addCube calls and shared between them.
 */
#pragma once
// A small scene for the renderer tests: a camera looking at the origin, a sun, and cubes.
#include <memory>

#include "platform/core/world.h"
#include "platform/render/MeshSlot.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/mesh.h"

namespace rendertest {

// A unit cube with flat normals (24 vertices).
inline std::shared_ptr<engine::Mesh> cubeMesh(float half = 0.5f) {
    auto m = std::make_shared<engine::Mesh>();
    const engine::Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const engine::Vec3& f : n) {
        // The helper axis must not be parallel to the normal or the cross product is zero, so the
        // two Y faces take X and the others take Y.
        engine::Vec3 u = std::abs(f.y) > 0.5f ? engine::Vec3(1, 0, 0) : engine::Vec3(0, 1, 0);
        engine::Vec3 v = glm::cross(f, u);
        uint32_t b = static_cast<uint32_t>(m->vertices.size());
        for (int k = 0; k < 4; ++k) {
            float su = (k == 1 || k == 2) ? 1.0f : -1.0f;
            float sv = (k >= 2) ? 1.0f : -1.0f;
            m->vertices.push_back((f + u * su + v * sv) * half);
            m->editNormals().push_back(f);
            m->uvs.push_back({su * 0.5f + 0.5f, sv * 0.5f + 0.5f});
        }
        // Both triangles share the diagonal from b to b + 2, and u cross v equals f, so every face
        // winds the same way about its normal. The second face has b = 4 and adds 4, 5, 6, 4, 6,
        // 7.
        m->indices.insert(m->indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    return m;
}

inline engine::Camera& addCamera(engine::World& w, engine::Vec3 pos = {0, 1.5f, -4}) {
    auto& o = w.createObject("Main Camera");
    o.transform().setPosition(pos);
    // Look at the origin.
    engine::Vec3 f = glm::normalize(-pos);
    // Needs pos off the vertical axis through the origin: at the origin there is no direction to
    // normalize, and straight above or below it the view is parallel to the up vector.
    o.transform().setRotation(glm::quatLookAtLH(f, engine::Vec3(0, 1, 0)));
    return o.addComponent<engine::Camera>();
}

inline engine::DirectionalLight& addSun(engine::World& w, engine::Vec3 euler = {50, -30, 0}) {
    auto& o = w.createObject("Sun");
    o.transform().setEulerAngles(euler);
    return o.addComponent<engine::DirectionalLight>();
}

inline engine::MeshDrawer& addCube(engine::World& w, const std::shared_ptr<engine::Mesh>& mesh, engine::Vec3 pos,
                                     engine::Material* mat = nullptr, const char* name = "Cube") {
    auto& o = w.createObject(name);
    o.transform().setPosition(pos);
    o.addComponent<engine::MeshSlot>().sharedMesh = mesh;
    auto& r = o.addComponent<engine::MeshDrawer>();
    if (mat) r.setSharedMaterial(mat);
    return r;
}

} // namespace rendertest
