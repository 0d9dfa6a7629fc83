#pragma once
// Scene files and templates: JSON under the data folder, read through the type registry.
//
// Scene file:    {"objects": [OBJECT, ...]}
// Template file: {"root": OBJECT}
// OBJECT:        {"name": "Panel", "tag": "Player", "active": true,
//                 "position": [x,y,z], "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//                 "components": [{"type": "StartView", "enabled": true, "fields": {...}}],
//                 "children": [OBJECT, ...]}
//                or a template instance: {"template": "templates/X.template.json", "name": ...,
//                 "position": ..., "rotation": ..., "scale": ..., "active": ...}, which builds
//                 the template's root there and gives it the instance's name and placement;
//                 its "components" ([{"type": T, "fields": {...}}]) overwrite fields of the
//                 root's components (references in them are paths of the scene).
// References inside fields: objects and components by path from the scene's roots
// ("Canvas/StartView", or {"object": "Canvas/StartView", "component": "StartView"}; inside a
// template, paths start below the template's root and "." is the root itself), data assets and
// pictures by file path ("models/GameModel.asset.json"), templates by file path.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/world.h"
#include "platform/scene/data_reader.h"

namespace engine {

// Reads the build list ({"scenes": ["scenes/Boot.scene.json", ...]}) and installs the scene
// builder on the world. Returns false (and logs) when the list cannot be read.
bool installSceneData(World& world, const std::string& buildListPath = "build.json");

// Builds a scene's objects from its file; problems are logged. True when there were none.
bool buildSceneFromFile(World& world, Scene& scene);
// As buildSceneFromFile, returning the problems instead (those of the data assets first loaded
// on the way among them, where they were met); empty when the scene built clean.
std::vector<DataProblem> buildSceneChecked(World& world, Scene& scene);

// Starts reading and parsing a scene file (relative to the data folder) on a background thread,
// so that building it later does not wait for the file (native builds; the web build has no
// threads and reads the file when the scene is built). The next build of that file takes the
// result, a bad file included: its problem is reported by that build, as without reading
// ahead. A file that changed since is read again. At most two files wait this way.
void readSceneAhead(const std::string& path);
// Waits until the reads ahead asked for so far are done (nothing in the web build). The boot
// calls it before the first frame: on a single core the reading thread only runs while the
// main thread waits, so without it the first level's load frame would wait for the parse.
void finishReadsAhead();

// The newest scene file read ahead is also built ahead, in the worlds installSceneData set up:
// its objects are made a slice at the end of each frame (a tenth of a millisecond), outside
// the world, and the frame that loads the file hands them over as they are (building what is
// left first). Nothing sees them before: the world is then exactly as if they had been built
// in that frame. A file that changed since, or a template forgotten, has them thrown away; a
// component whose fields name a property (code that runs when set) has the build given up for
// an ordinary one at load.
// One such slice now, of at most `budgetUs` (and at least one of the file's top objects): what
// the end of each frame does.
void buildAhead(World& world, double budgetUs);
// Waits for the reads ahead and builds what they read all at once (the boot, before the first
// frame).
void finishBuildsAhead(World& world);

// Work done for the components of one type while a scene file is read ahead, so that the
// frame that builds the scene finds it done (made meshes, say). What the build does with the
// components stays the same: the work only fills caches the components look into.
class ComponentsAhead {
public:
    virtual ~ComponentsAhead() = default;
    // On the reading thread, for each component of the type in the scene and in the templates
    // read with it, in file order: its "fields" member (null when it has none). Reaches no
    // engine service, and shared state only under a lock.
    virtual void read(const nlohmann::json* fields) = 0;
    // On the main thread, when the build takes the read (the file unchanged since), before any
    // of its objects is built. A read that is not taken is dropped with its work.
    virtual void adopt() = 0;
};
// Has every later read ahead do `start()`'s work for the components of `type` (one per type:
// a second call replaces the first). `start` runs on the main thread when the read is asked for.
void readComponentsAhead(const std::string& type, std::function<std::unique_ptr<ComponentsAhead>()> start);

// Spawns a template under `parent` (null: at the root of the active scene); its components are
// woken before this returns. Null (logged) when the template cannot be read; other problems
// are logged too.
SceneObject* spawnTemplate(World& world, const TemplateRef& tpl, Transform* parent = nullptr);
// As spawnTemplate, returning the problems with the spawned root instead of logging them.
Checked<SceneObject*> spawnTemplateChecked(World& world, const TemplateRef& tpl, Transform* parent = nullptr);

// Forgets the parsed template kept for `path` (a file that changed on disk: tests, fuzzing).
void forgetTemplate(const std::string& path);

// Checks every scene, template and data asset under the data folder; returns the problems.
std::vector<DataProblem> validateData();

} // namespace engine
