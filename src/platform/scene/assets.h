#pragma once
// The asset database: data assets and pictures loaded by path (relative to the data folder),
// once, and shared for the whole run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/result.h"
#include "platform/scene/data_reader.h"

namespace engine {

class Assets {
public:
    // Loads (or returns the already loaded) asset at `path`; the problem names the path.
    // Problems in parts of a data asset that still loads are logged.
    static Result<Asset*> load(const std::string& path);
    // As load, returning those problems instead (validation): the problems of every file
    // this load read, in the order found. An asset already loaded returns none: its problems
    // were handed out by the load that read it.
    static Checked<Result<Asset*>> loadChecked(const std::string& path);
    // As load, for an asset that must be a T.
    template <typename T>
    static Result<T*> get(const std::string& path) {
        Result<Asset*> a = load(path);
        if (!a) return a.problem();
        if (T* t = dynamic_cast<T*>(*a)) return t;
        return fail(path, "", "not the expected kind of asset");
    }
    static bool exists(const std::string& path);
    static std::string fullPath(const std::string& path);
    // Loaders by file ending (".png"); ".json" files are reflected data assets.
    // `anyThread`: the loader touches no engine state, so loadAhead may run it on a
    // background thread.
    using Loader = std::function<Result<std::unique_ptr<Asset>>(const std::string& fullPath)>;
    static void registerLoader(const std::string& ending, Loader loader, bool anyThread = false);
    // Starts reading and decoding these files on background threads (native builds; the web
    // build has no threads and reads them when first asked for), so that a later load finds
    // them done or waits only for what is left. Pictures and loaders registered with
    // `anyThread` are read ahead; other kinds, files already loaded or asked for ahead, and
    // missing files are left to load(). Nothing changes for the caller of load(): the same
    // asset, the same problems, reported by that load.
    static void loadAhead(const std::vector<std::string>& paths);
    // Forgets every loaded asset (tests; a new run of the same process).
    static void clear();
    // How many times clear() has run: what keeps asset pointers over several frames (objects
    // built ahead) checks that it is the same before it trusts them.
    static unsigned long long clears();
    static std::vector<Asset*> loaded();
};

} // namespace engine
