#pragma once
// A loaded scene: the objects built from one scene file (or the special scene of objects kept
// across unloads). A scene owns its objects; unloading it destroys them.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/scene_object.h"

namespace engine {

class Scene {
public:
    Scene(int handle, int buildIndex, std::string path) : handle_(handle), buildIndex_(buildIndex), path_(std::move(path)) {}

    int handle() const { return handle_; }
    int buildIndex() const { return buildIndex_; }
    const std::string& path() const { return path_; }
    // The file name without folders and extension.
    std::string name() const;
    bool isLoaded() const { return loaded_; }
    bool isPersistent() const { return buildIndex_ < 0; }
    // A paused scene's components get no first-frame, per-frame, fixed or late calls (see
    // World::setScenePaused); everything else of the scene stays as it is.
    bool isPaused() const { return paused_; }

    // Top-level objects in creation order.
    std::vector<SceneObject*> roots() const;
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }

private:
    friend class World;
    int handle_;
    int buildIndex_;
    std::string path_;
    bool loaded_ = false;
    bool unloadRequested_ = false;
    bool paused_ = false;
    std::vector<std::unique_ptr<SceneObject>> objects_;
};

} // namespace engine
