#pragma once
namespace engine {
// Registers the render components and assets (MeshSlot, MeshDrawer, Camera,
// DirectionalLight, Material, CubeMap) with the type registry.
void registerRenderTypes();
} // namespace engine
