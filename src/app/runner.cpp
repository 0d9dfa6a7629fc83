#include "app/runner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "app/game_hooks.h"
#include "platform/adnet/ad_network.h"
#include "platform/analytics_service/analytics_service.h"
#include "platform/core/coro.h"
#include "platform/core/log.h"
#include "platform/core/number_text.h"
#include "platform/core/random.h"
#include "platform/core/trace.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/null_renderer.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiSystem.h"
#include "platform/reflect/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"


namespace app {

// A scenario is read by a coroutine that stops whenever it needs a frame, so that the same
// reader serves a loop that runs frames back to back (headless, window tests) and a browser that
// runs one frame per display refresh.
struct ScenarioTask {
    struct promise_type {
        int code = 0;
        std::exception_ptr error;
        ScenarioTask get_return_object() { return ScenarioTask{Handle::from_promise(*this)}; }
        engine::coro::suspend_always initial_suspend() noexcept { return {}; }
        engine::coro::suspend_always final_suspend() noexcept { return {}; }
        void return_value(int c) { code = c; }
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = engine::coro::coroutine_handle<promise_type>;
    explicit ScenarioTask(Handle h) : handle(h) {}
    ScenarioTask(ScenarioTask&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    ScenarioTask(const ScenarioTask&) = delete;
    ~ScenarioTask() {
        if (handle) handle.destroy();
    }
    bool done() const { return !handle || handle.done(); }
    void resume() {
        handle.resume();
        if (handle.done() && handle.promise().error) std::rethrow_exception(handle.promise().error);
    }
    int exitCode() const { return handle ? handle.promise().code : 2; }
    Handle handle;
};

namespace {
// Awaited where the scenario needs one frame to run before it goes on.
struct FrameRequest {
    bool await_ready() const noexcept { return false; }
    void await_suspend(engine::coro::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};
} // namespace

namespace {

bool parseLong(const std::string& s, long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
} // namespace

bool parseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&](std::string& dst) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            dst = args[++i];
            return true;
        };
        // An empty path would quietly mean "the default": for --storage the player's own folder.
        auto nextPath = [&](std::string& dst) {
            if (!next(dst)) return false;
            if (dst.empty()) {
                error = a + " needs a path, not an empty text";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--storage") { if (!nextPath(o.storage)) return false; }
        else if (a == "--data") { if (!nextPath(o.data)) return false; }
        else if (a == "--scenario") { if (!nextPath(o.scenario)) return false; }
        else if (a == "--trace") { if (!nextPath(o.trace)) return false; }
        else if (a == "--scene") { if (!next(o.scene)) return false; }
        else if (a == "--consent") {
            if (!next(o.consent)) return false;
            if (o.consent != "ask" && o.consent != "granted" && o.consent != "denied") {
                error = "--consent needs ask, granted or denied";
                return false;
            }
        }
        else if (a == "--seed") {
            long s;
            if (!next(v) || !parseLong(v, s) || s < 0 || s > 0xffffffffL) {
                if (error.empty()) error = "--seed needs a number from 0 to 4294967295";
                return false;
            }
            o.seed = static_cast<uint32_t>(s);
        } else if (a == "--frames") {
            if (!next(v) || !parseLong(v, o.frames) || o.frames < 0) {
                if (error.empty()) error = "--frames needs a number of frames (0 or more)";
                return false;
            }
        } else if (a == "--levels") {
            if (!next(v) || !parseLong(v, o.levels) || o.levels < 1) {
                if (error.empty()) error = "--levels needs a number of levels (1 or more)";
                return false;
            }
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--frame-times") {
            o.frameTimes = true;
        } else if (a == "--console") {
            if (!next(v) || (v != "on" && v != "off")) {
                if (error.empty()) error = "--console needs on or off";
                return false;
            }
            o.console = v == "on";
        } else if (a == "--window") {
            long w = 0, h = 0;
            size_t x = std::string::npos;
            bool ok = next(v) && (x = v.find('x')) != std::string::npos && parseLong(v.substr(0, x), w) &&
                      parseLong(v.substr(x + 1), h) && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
            if (!ok) {
                if (error.empty()) error = "--window needs WIDTHxHEIGHT in pixels (64 to 8192), e.g. 390x844";
                return false;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else if (a == "--safe-area") {
            long p[4] = {0, 0, 0, 0};
            bool ok = next(v);
            size_t start = 0;
            for (int k = 0; ok && k < 4; ++k) {
                size_t end = k < 3 ? v.find(',', start) : v.size();
                ok = end != std::string::npos && parseLong(v.substr(start, end - start), p[k]) && p[k] >= 0 && p[k] <= 4096;
                start = end + 1;
            }
            if (!ok) {
                if (error.empty()) error = "--safe-area needs LEFT,RIGHT,TOP,BOTTOM insets in pixels, e.g. 0,0,47,34";
                return false;
            }
            o.safeArea = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3])};
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    return true;
}

void askConsentOfPlayer(RunOptions& o) {
    if (o.consent.empty() && o.scenario.empty() && o.frames < 0 && !o.autoplay) o.consent = "ask";
}

Runner::Runner(RunOptions options) : options_(std::move(options)) {}

#ifndef __EMSCRIPTEN__
namespace {
// The first level's first frame starts its components, which allocate more than any frame
// before (grass matrices, deformed meshes' copies and scratch): fresh heap, each new page of it
// a fault into the kernel on first touch, a few hundred of them. Touched here instead, before
// the first frame, in blocks small enough to come from the heap itself (not a mapping of their
// own), and handed back to the allocator, all but the last: kept in use for the run, it stays
// above the others, so the allocator cannot give the touched pages back to the system (it only
// shrinks the heap from the top). Three times what that frame takes (about 1 MB), since the
// first blocks go into the heap's holes; more only made the load frame before it slower.
std::unique_ptr<char[]> touchHeapAhead() {
    constexpr size_t kBytes = 3 << 20, kBlock = (64 << 10) - 64, kPage = 4096;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t done = 0; done < kBytes; done += kBlock) {
        auto& b = blocks.emplace_back(new char[kBlock]);
        for (size_t i = 0; i < kBlock; i += kPage) static_cast<volatile char*>(b.get())[i] = 0;
    }
    std::unique_ptr<char[]> last = std::move(blocks.back());
    blocks.pop_back();
    return last;
}
} // namespace
#endif

Runner::~Runner() { shutdown(); }

bool Runner::boot() {
    using namespace engine;
    if (!options_.trace.empty() && !Trace::open(options_.trace)) return false;
    // Information goes to the trace only; warnings and errors also to the terminal.
    Log::setConsoleLevel(LogLevel::Warning);
    Log::setSink([](LogLevel level, const std::string& msg) {
        Trace::record("log").add("level", logLevelName(level)).add("msg", msg);
    });
    if (!options_.data.empty()) Storage::setDataFolder(options_.data);
    if (!options_.storage.empty()) {
        if (!Storage::setStorageFolder(options_.storage)) return false;
    }
    Storage::removeStrayTemporaries(Storage::storageFolder());
    // Saves made during play go to the writer thread; see platform/storage/storage.h.
    Storage::setBackgroundWrites(true);
    Random::seed(options_.seed);
    // The local clock follows simulated time from a fixed date, so intervals are testable.
    clock_ = std::make_unique<SimulatedClock>(Clock::ticksFromDate(2026, 1, 1, 12, 0, 0));
    Clock::setSource([c = clock_.get()] { return c->ticks(); });

    registerGameTypes();
    // The fonts take a while to bake: on other threads while the first scene is built.
    Assets::loadAhead({Font::kRegularPath, Font::kBoldPath});
    for (auto& f : hooks().onApplicationStart) f();
    if (hooks().setConsentMode) hooks().setConsentMode(options_.consent.empty() ? "granted" : options_.consent);
    world_ = std::make_unique<World>();
    world_->makeCurrent();
    world_->input().screenSize = {1080, 1920};
    // Engine modules, in the order their slots run within each frame stage.
    // The UI goes before the renderer: it fills the draw list that the renderer then draws.
    systems_.push_back(std::make_unique<PhysicsSystem>());
    systems_.push_back(std::make_unique<Tweens>());
    auto ui = std::make_unique<UiSystem>();
    UiSystem* uiRaw = ui.get();
    systems_.push_back(std::move(ui));
    for (auto& s : systems_) world_->addSystem(s.get());
    if (!renderer_) renderer_ = std::make_unique<NullRenderer>(1080, 1920);
    renderer_->setDrawList2D(&uiRaw->drawList());
    world_->input().screenSize = {static_cast<float>(renderer_->width()), static_cast<float>(renderer_->height())};
    world_->addSystem(renderer_.get());
    // The simulated ad network delivers its outcomes in the tween slot and the analytics
    // service delivers its queue at the end of each frame, both inside the frame loop.
    world_->addSystem(&AdNetwork::shared());
    world_->addSystem(&AnalyticsService::shared());
    world_->focusChanged.add(this, &Runner::onFocusChanged);
    world_->quitting.add(this, &Runner::onQuitting);
    if (!installSceneData(*world_)) return false;
    world_->input().safeArea = options_.safeArea.value_or(engine::SafeArea{});
    int first = 0;
    if (!options_.scene.empty()) {
        first = world_->buildIndexOf(options_.scene);
        if (first < 0) {
            std::string names;
            for (const std::string& n : world_->buildSceneNames()) names += (names.empty() ? "" : ", ") + n;
            std::fprintf(stderr, "zoraz: --scene %s: no such scene in the build list (%s)\n", options_.scene.c_str(),
                         names.c_str());
            usageError_ = true;
            return false;
        }
    }
    if (!world_->loadScene(first)) return false;
    // Before the first frame, when the console reads its switch.
    if (options_.console && hooks().enableConsole) hooks().enableConsole();
    for (auto& f : hooks().onBooted) f();
    // The saved level's file, asked for while the first scene was built, is parsed and its
    // objects built by now, so the first level's load frame only hands them over.
    finishBuildsAhead(*world_);
#ifndef __EMSCRIPTEN__
    // Not in the browser build: its memory and allocator are other ones, untried here.
    heapKept_ = touchHeapAhead();
#endif
    // A phone app gains focus when it starts.
    world_->notifyFocus(true);
    // What the boot posted is delivered now, as a frame's end would, and with the boot's saves
    // it is on disk before the first frame: the first level loads in frame 2, which would
    // otherwise wait for those writes to finish.
    AnalyticsService::shared().deliver();
    engine::Storage::flushWrites();
    return true;
}

void Runner::onFocusChanged(bool focused) {
    if (!focused) engine::Storage::flushWrites();
}

void Runner::onQuitting() { engine::Storage::flushWrites(); }

void Runner::applyScriptedInput() {
    engine::InputState& in = world_->input();
    engine::Vec2 px = {pointer_.x * in.screenSize.x, pointer_.y * in.screenSize.y};
    if (pendingPress_) {
        in.pointerPressed = true;
        in.pointerHeld = true;
        in.buttonDown[0] = in.buttonHeld[0] = true;
        held_ = true;
        pendingPress_ = false;
    } else if (pendingRelease_) {
        in.pointerReleased = true;
        in.pointerHeld = false;
        in.buttonUp[0] = true;
        in.buttonHeld[0] = false;
        held_ = false;
        pendingRelease_ = false;
    }
    in.pointerPosition = px;
    for (auto& k : pendingKeys_) {
        in.keysDown.insert(k);
    }
    pendingKeys_.clear();
}

void Runner::clearFrameInput() {
    engine::InputState& in = world_->input();
    in.pointerPressed = false;
    in.pointerReleased = false;
    for (int i = 0; i < 3; ++i) in.buttonDown[i] = in.buttonUp[i] = false;
    in.keysDown.clear();
    if (releaseAfterTap_) {
        releaseAfterTap_ = false;
        pendingRelease_ = true;
    }
}

void Runner::frame(float dt) {
    applyScriptedInput();
    if (frameHook) frameHook(dt);
    else world_->step(dt);
    clock_->advanceSeconds(dt);
    clearFrameInput();
    // What the frame saved goes to the disk as one batch, each file once.
    engine::Storage::releaseWrites();
}

void Runner::scriptPress(float fx, float fy) {
    pointer_ = {fx, fy};
    pendingPress_ = true;
}
void Runner::scriptMove(float fx, float fy) { pointer_ = {fx, fy}; }
void Runner::scriptRelease() { pendingRelease_ = true; }
void Runner::scriptKey(const std::string& name) { pendingKeys_.push_back(name); }

void Runner::shutdown() {
    if (shutDown_ || !world_) return;
    shutDown_ = true;
    if (!world_->quitRequested()) world_->notifyQuit();
    // Events sent from the quit callbacks would otherwise wait in the queue for the next start.
    engine::AnalyticsService::shared().deliver();
    // Whatever the quit callbacks saved is on disk before the run ends.
    engine::Storage::flushWrites();
    engine::Trace::close();
    engine::Log::setSink({});
    // The world goes first: its objects may still tell their systems that they are gone.
    world_.reset();
    systems_.clear();
    renderer_.reset();
    engine::Clock::useSystemTime();
}

// ---- Scenario files ------------------------------------------------------------------------


namespace {

std::vector<std::string> splitArgs(const std::string& line) {
    // Words separated by spaces; "quoted text" stays one word (quotes kept for literals).
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false, any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuote) {
            cur += c;
            if (c == '\\' && i + 1 < line.size()) { cur += line[++i]; continue; }
            if (c == '"') inQuote = false;
        } else if (c == '"') {
            inQuote = true;
            cur += c;
            any = true;
        } else if (c == ' ' || c == '\t') {
            if (any) { out.push_back(cur); cur.clear(); any = false; }
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

bool parseFloat(const std::string& s, float& out) {
    double d;
    if (!engine::parseNumber(s, d)) return false;
    out = static_cast<float>(d);
    return true;
}

// Bounds of the numbers scenario lines take: a run is a test or a recording, and a number past
// these is a typo that would otherwise run for ever (or overflow the frame count).
constexpr double kMaxFrames = 1'000'000;   // about 4.6 hours of game time
constexpr double kMaxSeconds = 10'000;     // waits and `seconds`
constexpr double kMaxClockSeconds = 1e9;   // `clock +S` (about 31 years)

// Text from a scenario file in a message: long enough to recognise, never the whole of a
// runaway line.
std::string shown(const std::string& text) {
    constexpr size_t kMax = 60;
    return text.size() <= kMax ? text : text.substr(0, kMax) + "... (" + std::to_string(text.size()) + " characters)";
}

// The bounds are whole numbers: written as integers, the same text on every platform.
std::string rangeText(double lo, double hi) {
    return std::to_string(static_cast<long long>(lo)) + ".." + std::to_string(static_cast<long long>(hi));
}

// A number within lo..hi (whole when `whole`); otherwise `why` names the value and the range.
bool boundedNumber(const std::string& text, double lo, double hi, bool whole, double& out, std::string& why) {
    double d = 0;
    const bool number = engine::parseNumber(text, d) && std::isfinite(d);
    if (!number || (whole && std::floor(d) != d)) {
        why = "'" + shown(text) + "' is not " + (whole ? "a whole number" : "a number");
        return false;
    }
    if (d < lo || d > hi) {
        why = shown(text) + " is outside the allowed range " + rangeText(lo, hi);
        return false;
    }
    out = d;
    return true;
}

// The scenario's lines, without line ends (LF or CRLF). Only a regular file is read: a folder
// or a FIFO named as the scenario is an error, not an empty run or a hang.
bool readScenarioLines(const std::string& path, std::vector<std::string>& lines, std::string& why) {
    engine::Result<std::string> text = engine::Storage::readFile(path, engine::Storage::Links::Follow, 64u << 20);
    if (!text) {
        why = text.problem().text();
        return false;
    }
    size_t pos = 0;
    while (pos < text->size()) {
        size_t nl = text->find('\n', pos);
        if (nl == std::string::npos) nl = text->size();
        std::string line = text->substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = nl + 1;
    }
    return true;
}

} // namespace

ScenarioTask Runner::scenarioSteps(std::string path) {
    std::vector<std::string> lines;
    std::string readWhy;
    if (!readScenarioLines(path, lines, readWhy)) {
        engine::logf(engine::LogLevel::Error, "scenario: cannot read ", readWhy);
        std::fprintf(stderr, "cannot read the scenario file %s\n", readWhy.c_str());
        co_return 2;
    }
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNo, why.c_str());
        engine::logf(engine::LogLevel::Error, "scenario line ", lineNo, ": ", why);
        return 2;
    };
    // A wait limit: seconds within the bound (the default when the word is absent).
    auto waitLimit = [&](const std::vector<std::string>& w, size_t at, float& limit, std::string& why) {
        if (w.size() <= at) return true;
        double d = 0;
        if (!boundedNumber(w[at], 0, kMaxSeconds, false, d, why)) return false;
        limit = static_cast<float>(d);
        return true;
    };
    // Runs frames until `done` holds, for at most `seconds` of game time; `reached` tells.
    bool reached = false;
#define ZORAZ_RUN_UNTIL(done, seconds)                                                  \
    do {                                                                                \
        reached = false;                                                                \
        const long limit_ = static_cast<long>(std::ceil(static_cast<double>(seconds) * 60.0));\
        for (long i_ = 0; i_ <= limit_ && !reached; ++i_) {                             \
            if ((reached = (done)())) break;                                            \
            if (world_->quitRequested()) break;                                         \
            co_await FrameRequest{};                                                    \
        }                                                                               \
        if (!reached && !world_->quitRequested()) reached = (done)();                   \
    } while (0)
    for (std::string& line : lines) {
        ++lineNo;
        size_t hash = line.find('#');
        // A '#' inside quotes is text, not a comment.
        if (hash != std::string::npos) {
            bool q = false;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) q = !q;
                if (line[i] == '#' && !q) { line = line.substr(0, i); break; }
            }
        }
        std::vector<std::string> w = splitArgs(line);
        if (w.empty()) continue;
        const std::string& cmd = w[0];
        auto argc = w.size() - 1;
        std::string why;
        if (cmd == "frames") {
            double n = 0;
            if (argc != 1) co_return fail("usage: frames N");
            if (!boundedNumber(w[1], 0, kMaxFrames, true, n, why)) co_return fail("frames: " + why);
            for (long i = 0; i < static_cast<long>(n) && !world_->quitRequested(); ++i) co_await FrameRequest{};
        } else if (cmd == "seconds") {
            double s = 0;
            if (argc != 1) co_return fail("usage: seconds S");
            if (!boundedNumber(w[1], 0, kMaxSeconds, false, s, why)) co_return fail("seconds: " + why);
            double until = world_->time().time + s;
            while (world_->time().time + 1e-6 < until && !world_->quitRequested()) co_await FrameRequest{};
        } else if (cmd == "until-state" || cmd == "until-view") {
            float limit = 60;
            if (argc < 1 || argc > 2) co_return fail("usage: " + cmd + " NAME [SECONDS]");
            if (!waitLimit(w, 2, limit, why)) co_return fail(cmd + ": " + why);
            std::function<bool()> done;
            // A name that can never be reached is a typo: said at once, not after the wait.
            if (cmd == "until-state") {
                if (!hooks().currentState) co_return fail("until-state: the game model is not available in this build");
                const engine::EnumInfo* states = engine::Registry::instance().findEnum("GameState");
                int64_t unused = 0;
                if (states && !states->valueOf(w[1], unused)) co_return fail("until-state: unknown state '" + shown(w[1]) + "'");
                std::string want = w[1];
                done = [want] { return hooks().currentState() == want; };
            } else {
                if (!hooks().viewVisible) co_return fail("until-view: the screens are not available in this build");
                const engine::TypeInfo* view = engine::Registry::instance().find(w[1]);
                if (!view || view->category != engine::TypeCategory::Component)
                    co_return fail("until-view: unknown screen type '" + shown(w[1]) + "'");
                std::string want = w[1];
                done = [want] { return hooks().viewVisible(want); };
            }
            ZORAZ_RUN_UNTIL(done, limit);
            if (!reached) {
                std::string now = hooks().currentState ? hooks().currentState() : "?";
                std::ostringstream msg;
                msg << cmd << " " << w[1] << ": not reached within " << limit << " s (the state is " << now << ")";
                co_return fail(msg.str());
            }
        } else if (cmd == "until-field") {
            // until-field TYPE FIELD VALUE [S]: run until a reflected field or property of the
            // first live component of TYPE reads VALUE (e.g. the player's finish phase).
            float limit = 60;
            if (argc < 3 || argc > 4) co_return fail("usage: until-field TYPE FIELD VALUE [SECONDS]");
            if (!waitLimit(w, 4, limit, why)) co_return fail("until-field: " + why);
            const engine::TypeInfo* type = engine::Registry::instance().find(w[1]);
            if (!type) co_return fail("until-field: unknown type '" + shown(w[1]) + "'");
            if (!type->findField(w[2])) co_return fail("until-field: " + shown(w[1]) + " has no field or property '" + shown(w[2]) + "'");
            std::string want = engine::valueToText(engine::parseLiteral(w[3]));
            std::string last = "(no live component)";
            auto done = [&] {
                engine::Component* target = nullptr;
                world_->forEachComponent(false, [&](engine::Component* c) {
                    const engine::TypeInfo* t = engine::Registry::instance().typeOf(*c);
                    if (t && t->isA(type)) { target = c; return false; }
                    return true;
                });
                if (!target) return false;
                const engine::TypeInfo* actual = engine::Registry::instance().typeOf(*target);
                void* self = actual->adjustTo(type, engine::Registry::self(target));
                void* owner = self;
                const engine::FieldInfo* f = type->findField(w[2], &owner);
                last = engine::valueToText(f->getter(owner));
                return last == want;
            };
            ZORAZ_RUN_UNTIL(done, limit);
            if (!reached) {
                std::ostringstream msg;
                msg << "until-field " << w[1] << " " << w[2] << " " << shown(w[3]) << ": not reached within " << limit
                    << " s (it reads " << last << ")";
                co_return fail(msg.str());
            }
        } else if (cmd == "call") {
            if (argc < 2) co_return fail("usage: call TYPE METHOD [ARG...]");
            const engine::TypeInfo* type = engine::Registry::instance().find(w[1]);
            if (!type) co_return fail("call: unknown type '" + shown(w[1]) + "'");
            engine::Component* target = nullptr;
            world_->forEachComponent(false, [&](engine::Component* c) {
                const engine::TypeInfo* t = engine::Registry::instance().typeOf(*c);
                if (t && t->isA(type)) { target = c; return false; }
                return true;
            });
            if (!target) co_return fail("call: no live " + w[1] + " component");
            const engine::MethodInfo* m = type->findMethod(w[2], argc - 2);
            if (!m) {
                const engine::TypeInfo* actual = engine::Registry::instance().typeOf(*target);
                m = actual ? actual->findMethod(w[2], argc - 2) : nullptr;
            }
            if (!m) co_return fail("call: " + shown(w[1]) + " has no public method '" + shown(w[2]) + "' taking " + std::to_string(argc - 2) + " argument(s)");
            std::vector<engine::Value> args;
            for (size_t i = 3; i < w.size(); ++i) args.push_back(engine::parseLiteral(w[i]));
            try {
                if (engine::Result<engine::Value> r = m->invoke(target, args); !r)
                    co_return fail("call " + w[1] + "." + w[2] + ": " + r.problem().text());
            } catch (const std::exception& e) {
                co_return fail("call " + w[1] + "." + w[2] + ": " + e.what());
            }
        } else if (cmd == "screenshot") {
            if (argc != 1) co_return fail("usage: screenshot FILE");
            if (!screenshotHook) {
                engine::logf(engine::LogLevel::Warning, "screenshot ", w[1], ": this front-end has no renderer; skipped");
            } else if (!screenshotHook(w[1])) {
                co_return fail("screenshot: could not write '" + shown(w[1]) + "'");
            }
        } else if (cmd == "tap" || cmd == "press" || cmd == "move") {
            float x, y;
            if (argc != 2 || !parseFloat(w[1], x) || !parseFloat(w[2], y) || x < 0 || x > 1 || y < 0 || y > 1)
                co_return fail("usage: " + cmd + " X Y (fractions 0..1 of the screen)");
            if (cmd == "move") {
                scriptMove(x, y);
                co_await FrameRequest{};
            } else {
                scriptPress(x, y);
                if (cmd == "tap") releaseAfterTap_ = true;
                co_await FrameRequest{};
                if (cmd == "tap") co_await FrameRequest{};
            }
        } else if (cmd == "release") {
            if (argc != 0) co_return fail("usage: release");
            scriptRelease();
            co_await FrameRequest{};
        } else if (cmd == "key") {
            if (argc != 1) co_return fail("usage: key NAME");
            scriptKey(w[1]);
            co_await FrameRequest{};
        } else if (cmd == "ads") {
            if (argc != 2 || (w[1] != "rewarded" && w[1] != "interstitial"))
                co_return fail("usage: ads rewarded MODE | ads interstitial MODE");
            auto& h = w[1] == "rewarded" ? hooks().adsRewarded : hooks().adsInterstitial;
            if (!h) co_return fail("ads: the advertisement network is not available in this build");
            if (!h(w[2])) co_return fail("ads " + w[1] + ": unknown mode '" + shown(w[2]) + "'");
        } else if (cmd == "focus") {
            if (argc != 1 || (w[1] != "gain" && w[1] != "lose")) co_return fail("usage: focus gain | focus lose");
            world_->notifyFocus(w[1] == "gain");
        } else if (cmd == "quit") {
            world_->notifyQuit();
            co_return 0;
        } else if (cmd == "clock") {
            double s = 0;
            if (argc != 1 || w[1].empty() || w[1][0] != '+') co_return fail("usage: clock +SECONDS");
            if (!boundedNumber(w[1].substr(1), 0, kMaxClockSeconds, false, s, why)) co_return fail("clock: " + why);
            clock_->advanceSeconds(static_cast<float>(s));
        } else if (cmd == "autoplay") {
            if (argc != 1 || (w[1] != "on" && w[1] != "off")) co_return fail("usage: autoplay on | autoplay off");
            if (!hooks().setAutoplay) co_return fail("autoplay: the bot is not available in this build");
            hooks().setAutoplay(w[1] == "on");
        } else {
            co_return fail("unknown command '" + shown(cmd) + "'");
        }
    }
    co_return 0;
#undef ZORAZ_RUN_UNTIL
}


bool Runner::startScenario(const std::string& path) {
    scripted_ = true;
    scenario_ = std::make_unique<ScenarioTask>(scenarioSteps(path));
    return true;
}

bool Runner::stepScenario() {
    if (!scenario_ || scenario_->done()) return false;
    scenario_->resume();  // the commands up to the next frame they need
    if (scenario_->done()) return false;
    frame();
    return true;
}

int Runner::scenarioExitCode() const { return scenario_ && scenario_->done() ? scenario_->exitCode() : -1; }

int Runner::runScenario(const std::string& path) {
    startScenario(path);
    while (stepScenario()) {
    }
    return scenarioExitCode();
}

namespace {
// Wall-clock time of each frame of a run, summarised on stderr at the end (stdout and the trace
// stay as they are, so a timed run is still comparable byte for byte).
// The main thread's own CPU time in µs, or a negative number where the platform has no such
// clock. Next to a frame's wall time it tells a frame that worked long from one whose thread
// was kept off the core (by another process, or waiting for a worker).
double threadCpuUs() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct FrameTimes {
    bool on = false;
    std::vector<double> us;
    std::vector<double> cpuUs;  // the main thread's CPU time in each frame; empty without the clock
    // With ZORAZ_SLOW_FRAMES=US set, every frame over US µs (2000 when no number is given) is
    // listed at the end with the time it began (steady clock, µs), so a profile of the run can
    // be cut down to those frames.
    double listAll = 0;
    std::vector<double> startUs;
    ~FrameTimes() {
        if (!on || us.empty()) return;
        auto slowest = std::max_element(us.begin(), us.end());
        long slowestFrame = static_cast<long>(slowest - us.begin()) + 1;
        double max = *slowest;
        // The frames of `times` over the 2 ms budget: how many, and the slowest eight
        // (frame numbers from 1).
        auto overBudget = [](const std::vector<double>& times, size_t& count) {
            std::vector<long> over;
            for (size_t i = 0; i < times.size(); ++i)
                if (times[i] > 2000) over.push_back(static_cast<long>(i) + 1);
            std::sort(over.begin(), over.end(), [&times](long a, long b) { return times[a - 1] > times[b - 1]; });
            std::string text;
            for (size_t i = 0; i < over.size() && i < 8; ++i)
                text += " " + std::to_string(over[i]) + ":" + std::to_string(static_cast<long>(times[over[i] - 1])) + "us";
            count = over.size();
            return text;
        };
        size_t overCount = 0;
        const std::string overText = overBudget(us, overCount);
        const bool cpu = cpuUs.size() == us.size();
        std::string cpuText;
        if (cpu) {
            size_t busy = 0;
            const std::string busyText = overBudget(cpuUs, busy);
            cpuText = "zoraz: " + std::to_string(busy) + " frames over 2 ms of main thread CPU time:" + busyText + "\n";
        }
        std::string listText;
        for (size_t i = 0; listAll > 0 && i < us.size(); ++i)
            if (us[i] > listAll)
                listText += "zoraz: slow frame " + std::to_string(i + 1) + ": " + std::to_string(us[i]) + " us, began at " +
                            std::to_string(startUs[i]) + " us" +
                            (cpu ? ", main thread CPU " + std::to_string(cpuUs[i]) + " us" : std::string()) + "\n";
        // The percentiles reorder the times: everything read by frame number comes before.
        auto at = [this](double q) {
            size_t k = static_cast<size_t>(q * static_cast<double>(us.size() - 1));
            std::nth_element(us.begin(), us.begin() + static_cast<long>(k), us.end());
            return us[k];
        };
        double p50 = at(0.50), p99 = at(0.99);
        std::fprintf(stderr, "zoraz: %zu frames: p50 %.1f us, p99 %.1f us, max %.1f us (frame %ld)\n", us.size(), p50,
                     p99, max, slowestFrame);
        std::fprintf(stderr, "zoraz: %zu frames over 2 ms:%s\n", overCount, overText.c_str());
        std::fputs(cpuText.c_str(), stderr);
        std::fputs(listText.c_str(), stderr);
    }
};
} // namespace

int Runner::runFrames() {
    FrameTimes times;
    times.on = options_.frameTimes;
    if (const char* v = std::getenv("ZORAZ_SLOW_FRAMES"); v && times.on) {
        times.listAll = std::atof(v);
        if (!(times.listAll > 0)) times.listAll = 2000;
    }
    const bool cpuClock = times.on && threadCpuUs() >= 0;
    if (times.on) times.us.reserve(1 << 16);
    if (cpuClock) times.cpuUs.reserve(1 << 16);
    if (times.listAll > 0) times.startUs.reserve(1 << 16);
    auto timedFrame = [&] {
        if (!times.on) return frame();
        // The CPU clock is read outside the wall-clock window, so reading it is not timed.
        const double c0 = cpuClock ? threadCpuUs() : 0;
        auto t0 = std::chrono::steady_clock::now();
        frame();
        times.us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        if (cpuClock) times.cpuUs.push_back(threadCpuUs() - c0);
        if (times.listAll > 0)
            times.startUs.push_back(std::chrono::duration<double, std::micro>(t0.time_since_epoch()).count());
    };
    if (options_.autoplay) {
        if (!hooks().setAutoplay) {
            std::fprintf(stderr, "zoraz: --autoplay: the bot is not available in this build\n");
            return 2;
        }
        hooks().setAutoplay(true);
    }
    long n = options_.frames;
    if (n < 0 && options_.autoplay && hooks().levelsCompleted) {
        // Without a frame count the bot plays until every shipped level (or --levels of them)
        // has been won once.
        const long cap = 60L * 60 * 30;
        long count = options_.levels > 0 ? options_.levels : (hooks().shippedLevelCount ? hooks().shippedLevelCount() : 5);
        long target = hooks().levelsCompleted() + count;
        for (long i = 0; i < cap && !world_->quitRequested(); ++i) {
            if (hooks().levelsCompleted() >= target) return 0;
            timedFrame();
        }
        std::fprintf(stderr, "zoraz: the bot did not finish the levels within %ld frames\n", cap);
        return 2;
    }
    if (n < 0) n = 600;
    for (long i = 0; i < n && !world_->quitRequested(); ++i) timedFrame();
    return 0;
}

} // namespace app
