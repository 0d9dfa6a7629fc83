#pragma once
// One entry of the level list.
#include <cstdint>
#include <string>

#include "platform/reflect/registry.h"

class SceneWrapper {
    ENGINE_REFLECT(SceneWrapper)
public:
    std::string scene;   // name or path, for people; the loader uses ix
    int32_t world = 0;   // zero-based world number
    bool cycle = false;  // part of the loop replayed once level numbers pass the loop's size
    bool bonus = false;  // the bonus level of its world
    bool boss = false;
    bool tutorial = false;
    int32_t ix = 0;      // build index of the scene
    int32_t order = 0;   // position used for ordering

    bool operator==(const SceneWrapper&) const = default;
};
