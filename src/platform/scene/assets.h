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
    static Result<Asset*> load(const std::string& path);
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
    using Loader = std::function<Result<std::unique_ptr<Asset>>(const std::string& fullPath)>;
    static void registerLoader(const std::string& ending, Loader loader);
    // Problems found while reading data assets (for validation).
    static void setProblemSink(std::vector<DataProblem>* sink);
    // Forgets every loaded asset (tests; a new run of the same process).
    static void clear();
    static std::vector<Asset*> loaded();
};

} // namespace engine
