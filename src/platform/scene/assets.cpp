#include "platform/scene/assets.h"

#include <map>

#include "platform/core/log.h"
#include "platform/json/json.h"
#include "platform/render/texture.h"
#include "platform/storage/storage.h"
#include "platform/core/services.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_FAILURE_STRINGS
#include <stb_image.h>

namespace engine {
namespace {

struct State {
    std::map<std::string, std::unique_ptr<Asset>> loaded;
    std::map<std::string, Assets::Loader> loaders;
    std::vector<std::string> loading;  // guards against assets that refer to themselves
};
State& state() { return Services::current().get<State>(); }

bool endsWith(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

Result<std::unique_ptr<Asset>> loadPng(const std::string& full) {
    auto bytes = Storage::readFile(full);
    if (!bytes) return bytes.problem();
    int w = 0, h = 0, n = 0;
    // Our textures store rows bottom to top. The flip switch is global to the decoder, so it is
    // put back at once for any other user.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                              static_cast<int>(bytes->size()), &w, &h, &n, 4);
    stbi_set_flip_vertically_on_load(0);
    if (!px) return fail("", "", "not a readable PNG picture");
    auto tex = std::make_unique<Texture>();
    tex->width = w;
    tex->height = h;
    tex->pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return std::unique_ptr<Asset>(std::move(tex));
}

// The problems of the parts that could not be read go to `found`; the asset still loads.
Result<std::unique_ptr<Asset>> loadDataAsset(const std::string& path, const std::string& full,
                                             std::vector<DataProblem>& found) {
    JsonParseResult parsed = parseJsonFile(full);
    if (!parsed.ok) return fail("", "", parsed.error);
    const auto& j = parsed.value;
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        return fail("", "", "a data asset needs a \"type\" member naming its type");
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* t = Registry::instance().find(typeName);
    if (!t || !t->createAsset) return fail("", "", "unknown data asset type '" + typeName + "'");
    std::unique_ptr<Asset> a = t->createAsset();
    std::string name = path;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    DataReader r;
    r.file = path;
    a->assetName = name;
    if (auto it = j.find("name"); it != j.end()) {
        if (it->is_string()) a->assetName = it->get<std::string>();
        else {
            r.push("name");
            r.problem(std::string("expected a string, found ") + it->type_name());
            r.pop();
        }
    }
    a->assetPath = path;
    if (j.contains("fields")) {
        r.push("fields");
        readFields(*t, Registry::self(a.get()), j["fields"], r);
        r.pop();
        for (auto& f : r.deferred) f();
    }
    found = std::move(r.problems);
    return a;
}

} // namespace

std::string Assets::fullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return Storage::join(Storage::dataFolder(), path);
}

bool Assets::exists(const std::string& path) { return Storage::exists(fullPath(path)); }

Result<Asset*> Assets::load(const std::string& path) {
    Checked<Result<Asset*>> checked = loadChecked(path);
    for (auto& p : checked.problems) Log::error(p.text());
    return std::move(checked.value);
}

Checked<Result<Asset*>> Assets::loadChecked(const std::string& path) {
    State& s = state();
    // Cached by full path: after the data folder changes, the new folder's file is read.
    const std::string full = fullPath(path);
    auto it = s.loaded.find(full);
    if (it != s.loaded.end()) return {it->second.get(), {}};
    for (auto& l : s.loading)
        if (l == path) return {fail(path, "", "the asset refers to itself"), {}};
    if (!Storage::exists(full)) return {fail(path, "", "file not found (" + full + ")"), {}};
    std::vector<DataProblem> found;
    s.loading.push_back(path);
    Result<std::unique_ptr<Asset>> loaded = fail("", "", "no loader for this kind of file");
    if (endsWith(path, ".json")) {
        loaded = loadDataAsset(path, full, found);
    } else if (endsWith(path, ".png")) {
        loaded = loadPng(full);
    } else {
        for (auto& [ending, loader] : s.loaders)
            if (endsWith(path, ending)) {
                loaded = loader(full);
                break;
            }
    }
    s.loading.pop_back();
    // The loader's problem (a file it could not read names that file) is the reason here.
    if (!loaded) return {fail(path, "", loaded.problem().text()), std::move(found)};
    std::unique_ptr<Asset> a = std::move(loaded).value();
    if (a->assetPath.empty()) a->assetPath = path;
    if (a->assetName.empty()) {
        std::string n = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        a->assetName = n.substr(0, n.find('.'));
    }
    Asset* raw = a.get();
    s.loaded[full] = std::move(a);
    return {raw, std::move(found)};
}

void Assets::registerLoader(const std::string& ending, Loader loader) { state().loaders[ending] = std::move(loader); }
void Assets::clear() { state().loaded.clear(); }

std::vector<Asset*> Assets::loaded() {
    std::vector<Asset*> out;
    for (auto& [p, a] : state().loaded) out.push_back(a.get());
    return out;
}

} // namespace engine
