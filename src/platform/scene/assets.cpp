#include "platform/scene/assets.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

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

using Loaded = Result<std::unique_ptr<Asset>>;

// Files read ahead (Assets::loadAhead): a few worker threads take jobs in the order asked. A job
// touches only its own file and this queue, never an engine service.
struct AheadQueue {
    struct Job {
        std::string full;
        Assets::Loader loader;
        std::promise<Loaded> done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stop = false;
    std::vector<std::thread> workers;

    static Loaded run(Job& job) {
        try {
            return job.loader(job.full);
        } catch (const std::exception& e) {
            return fail("", "", e.what());
        }
    }
    void work() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return stop || !jobs.empty(); });
            if (stop) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job.done.set_value(run(job));
        }
    }
    ~AheadQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            jobs.clear();
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
    }
};

struct State {
    std::map<std::string, std::unique_ptr<Asset>> loaded;
    std::map<std::string, Assets::Loader> loaders;
    std::map<std::string, bool> anyThread;  // by ending, as loaders
    std::vector<std::string> loading;  // guards against assets that refer to themselves
    std::map<std::string, std::future<Loaded>> ahead;  // by full path
    unsigned long long clears = 0;
    // Last, so the workers stop before the rest goes.
    std::unique_ptr<AheadQueue> aheadQueue;
};
State& state() { return Services::current().get<State>(); }

bool endsWith(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The result of a file asked for ahead: done, being loaded (then waited for), or not yet
// taken by a worker (then loaded here at once instead of waiting for one).
Loaded takeAhead(State& s, std::map<std::string, std::future<Loaded>>::iterator it) {
    std::future<Loaded> result = std::move(it->second);
    const std::string full = it->first;
    s.ahead.erase(it);
    AheadQueue& q = *s.aheadQueue;
    std::unique_lock<std::mutex> lock(q.mutex);
    for (auto j = q.jobs.begin(); j != q.jobs.end(); ++j)
        if (j->full == full) {
            AheadQueue::Job job = std::move(*j);
            q.jobs.erase(j);
            lock.unlock();
            return AheadQueue::run(job);
        }
    lock.unlock();
    return result.get();
}

Result<std::unique_ptr<Asset>> loadPng(const std::string& full) {
    // Game data is never saved, so no queued save is waited for (loadAhead runs this on a
    // worker thread).
    auto bytes = Storage::readUnsavedFile(full);
    if (!bytes) return bytes.problem();
    int w = 0, h = 0, n = 0;
    // Our textures store rows bottom to top; the switch is the calling thread's own.
    stbi_set_flip_vertically_on_load_thread(1);
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                              static_cast<int>(bytes->size()), &w, &h, &n, 4);
    stbi_set_flip_vertically_on_load_thread(0);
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
    if (auto ahead = s.ahead.find(full); ahead != s.ahead.end()) {
        loaded = takeAhead(s, ahead);
    } else if (endsWith(path, ".json")) {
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

void Assets::registerLoader(const std::string& ending, Loader loader, bool anyThread) {
    state().loaders[ending] = std::move(loader);
    state().anyThread[ending] = anyThread;
}

void Assets::loadAhead(const std::vector<std::string>& paths) {
#ifdef __EMSCRIPTEN__
    (void)paths;
#else
    State& s = state();
    std::vector<AheadQueue::Job> jobs;
    for (const std::string& path : paths) {
        const std::string full = fullPath(path);
        if (s.loaded.count(full) || s.ahead.count(full)) continue;
        Loader loader;
        if (endsWith(path, ".png")) loader = &loadPng;
        else
            for (auto& [ending, l] : s.loaders)
                if (endsWith(path, ending)) {
                    if (s.anyThread[ending]) loader = l;
                    break;
                }
        // A missing file is load()'s to report, as it always was.
        if (!loader || !Storage::exists(full)) continue;
        AheadQueue::Job job{full, std::move(loader), {}};
        s.ahead.emplace(full, job.done.get_future());
        jobs.push_back(std::move(job));
    }
    if (jobs.empty()) return;
    if (!s.aheadQueue) s.aheadQueue = std::make_unique<AheadQueue>();
    AheadQueue& q = *s.aheadQueue;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        for (AheadQueue::Job& j : jobs) q.jobs.push_back(std::move(j));
    }
    // A few workers: decoding is the work, and the main thread goes on building meanwhile.
    constexpr size_t kWorkers = 3;
    while (q.workers.size() < kWorkers) q.workers.emplace_back([&q] { q.work(); });
    q.wake.notify_all();
#endif
}
unsigned long long Assets::clears() { return state().clears; }

void Assets::clear() {
    State& s = state();
    ++s.clears;
    s.loaded.clear();
    // Files read ahead may have changed since (tests write new ones under the same name).
    s.ahead.clear();
    if (s.aheadQueue) {
        std::lock_guard<std::mutex> lock(s.aheadQueue->mutex);
        s.aheadQueue->jobs.clear();
    }
}

std::vector<Asset*> Assets::loaded() {
    std::vector<Asset*> out;
    for (auto& [p, a] : state().loaded) out.push_back(a.get());
    return out;
}

} // namespace engine
