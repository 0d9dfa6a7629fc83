#pragma once
// The physics layers the game's scene data uses (Collider::layer, Collider::layerMask):
//
//   0  Default        track, ground, the player's body
//   8  Cuttable       props a blade may cut: they meet only the blade (mask 512)
//   9  Blade          blade volumes: they meet only cuttable props (mask 256)
//   10 Pieces         cut pieces: ground and each other (mask 1025), never a gate or the blade
//   11 TrackTriggers  gates, the finish and cut triggers where pieces fly: the body only (mask 1)
//
// Numbers, not names, are stored in scene data; these constants keep code and data in step.
namespace PhysicsLayers {
inline constexpr int Default = 0;
inline constexpr int Cuttable = 8;
inline constexpr int Blade = 9;
inline constexpr int Pieces = 10;
inline constexpr int TrackTriggers = 11;
constexpr int bit(int layer) { return 1 << layer; }
} // namespace PhysicsLayers
