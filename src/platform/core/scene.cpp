/*
 * Derives a scene's short name from its path and collects its parentless objects as non-owning
 * pointers.
 */
#include "platform/core/scene.h"

namespace engine {

std::string Scene::name() const {
    std::string n = path_;
    size_t slash = n.find_last_of('/');
    if (slash != std::string::npos) n = n.substr(slash + 1);
    // The first dot cuts, once folders are gone: "a.b/Main.x.y" gives "Main".
    size_t dot = n.find('.');
    if (dot != std::string::npos) n = n.substr(0, dot);
    return n;
}

std::vector<SceneObject*> Scene::roots() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

} // namespace engine
