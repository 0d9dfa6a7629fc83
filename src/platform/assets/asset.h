#pragma once
// Data assets: objects whose start values come from a JSON file under the data folder, created
// once, shared by reference for the whole run and never destroyed while it lasts.
#include <string>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    // The asset's name (from its file, or the file name without extension) and its path
    // relative to the data folder.
    std::string assetName;
    std::string assetPath;
};

// A reference to a data asset, filled from scene data by path.
template <typename T>
struct AssetRef {
    T* ptr = nullptr;
    std::string path;
    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    bool operator==(const AssetRef& o) const { return ptr == o.ptr; }
};

// A reference to a template file (a piece of scene data that can be spawned many times).
struct TemplateRef {
    std::string path;
    bool valid() const { return !path.empty(); }
    bool operator==(const TemplateRef& o) const { return path == o.path; }
};

} // namespace engine
