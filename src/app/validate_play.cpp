/*
 * Plays levels from start to finish without a window and reports which of them break the play
 * rules. The same entry point serves two roles: a parent that reads the level list, starts
 * processes and prints a table, and a child that plays a single level. The child steps the game
 * frame by frame and prints tab-separated records on stdout; the parent reads them through a pipe,
 * turns them into figures and judges them. Every level gets two runs, one with the bot and one
 * without input, because the dirt check compares the two. The worker threads share only a job
 * counter and the level list, which is complete before they start.
 */
#include "app/validate_play.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app/game_hooks.h"
#include "app/runner.h"
#include "flow/GameController.h"
#include "gameplay/Dirt_Part.h"
#include "gameplay/Finish.h"
#include "gameplay/Gate.h"
#include "gameplay/Player.h"
#include "levels/ZorazLoader.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/render/MeshSlot.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshDrawer.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

// Handed to posix_spawn so that a child run gets the environment of this process.
extern char** environ;

namespace app {
namespace {

using engine::Vec3;
using Models::GameState;

// What a level must give. Play time runs from the press on the start menu to the finish line.
constexpr double kMinPlaySeconds = 15;  // the default of --min-play
// This also bounds how long the child simulates, so raising it makes a level that never ends cost
// more time.
constexpr double kMaxPlaySeconds = 90;  // the default of --max-play
// Bounds of one run: the start menu must be reached and left, the finish crossed within the play
// bound plus a margin, and the win reported a few seconds after the crossing (5 s by the rules).
constexpr double kMenuBoundSeconds = 15;
// With the default maximum a run is given up after 90 + 10 = 100 s of play. The margin lets a
// level that is slightly too long still finish, so it is reported as too long with its real time
// and not as unfinished.
constexpr double kPlayMarginSeconds = 10;
constexpr double kWinBoundSeconds = 8;
// Playing well must pay: the bot cleans this many times the dirt of a run without input, and at
// least this share of the level's dirt.
constexpr double kSkillRatio = 1.5;
// For a level with 40 dirt pieces the bot has to clean at least 0.6 x 40 = 24.
constexpr double kSkillShare = 0.6;
// How often rotating and moving props are checked against the kerbs, in frames.
constexpr int kKerbCheckEvery = 10;

// An axis-aligned box in world space. A rotated object is represented by the box around it, which
// can be larger than the object itself.
struct Box {
    Vec3 min{0}, max{0};
    bool overlaps(const Box& o) const {
        // Touching faces are fine: only a real overlap counts.
        const float e = 1e-3f;
        // Boxes overlap only if they do so on all three axes by more than the tolerance. On x,
        // 0..1 against 0.9995..2 is no overlap, since 0.9995 is not below 1 - 0.001.
        return min.x < o.max.x - e && o.min.x < max.x - e && min.y < o.max.y - e && o.min.y < max.y - e &&
               min.z < o.max.z - e && o.min.z < max.z - e;
    }
};

// Gives the world box of the object's mesh, or nothing when there is no slot, no mesh or no
// vertices, so callers never get a box made from an empty mesh.
std::optional<Box> meshBounds(const engine::SceneObject& obj) {
    auto* slot = obj.getComponent<engine::MeshSlot>();
    if (!slot || !slot->sharedMesh || slot->sharedMesh->vertices.empty()) return std::nullopt;
    engine::Bounds b = slot->sharedMesh->bounds();
    const engine::Mat4& m = obj.transform().localToWorld();
    // Starts inside out, so the first corner replaces both limits.
    Box out{Vec3(INFINITY), Vec3(-INFINITY)};
    // The three low bits of i choose the max or min side per axis, which visits all eight corners:
    // i = 5 takes max x, min y, max z. All of them are needed because after a rotation any corner
    // can be the outermost one.
    for (int i = 0; i < 8; ++i) {
        Vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
        Vec3 w = Vec3(m * engine::Vec4(c, 1));
        out.min = glm::min(out.min, w);
        out.max = glm::max(out.max, w);
    }
    return out;
}

// The world boxes of what an object shows and what it collides with. Triggers are left out: they
// are unseen and stop nothing (a blade's cut trigger spans the whole track on purpose).
std::vector<Box> solidBoxes(const engine::SceneObject& obj) {
    std::vector<Box> out;
    // A mesh counts only when the object also has a drawer; a slot alone shows nothing.
    if (obj.getComponent<engine::MeshDrawer>())
        if (auto b = meshBounds(obj)) out.push_back(*b);
    // An object can carry several colliders, and each one adds its own box. Disabled colliders and
    // empty shapes add none.
    for (auto& c : obj.components()) {
        auto* col = dynamic_cast<engine::Collider*>(c.get());
        if (!col || !col->enabled() || col->isTrigger) continue;
        engine::WorldShape s;
        col->buildShape(s);
        if (!s.empty) out.push_back({s.aabbMin, s.aabbMax});
    }
    return out;
}

// Collects the object and its descendants, parents first. An inactive object ends the descent, so
// its whole subtree is left out.
void collectObjects(engine::SceneObject& o, std::vector<engine::SceneObject*>& out) {
    if (!o.activeInTree()) return;
    out.push_back(&o);
    for (engine::Transform* t : o.transform().children()) collectObjects(t->object(), out);
}

// ---- One run (child process) -----------------------------------------------------------------

struct ChildArgs {
    // The level number written into the game model before the first frame.
    int level = 0;
    bool idle = false;          // no input at all: the run is started and left alone
    std::string data;           // data folder, empty: the shipped one
    std::string scene;          // scene file played in the place of the level's own, or empty
    std::string trace;          // trace file of the run, or empty
    double minPlay = kMinPlaySeconds;
    double maxPlay = kMaxPlaySeconds;
};

// Looks for placed objects that reach into a kerb. The kerb boxes and the names of the placed
// roots are taken once, at construction, so it has to be made after the level scene has loaded and
// before the run adds objects of its own. Later calls to check() measure the other objects afresh
// each time.
class KerbCheck {
public:
    // A null level is accepted: nothing is recorded, and check() then returns at once.
    explicit KerbCheck(engine::Scene* level) : level_(level) {
        if (!level_) return;
        for (engine::SceneObject* r : level_->roots()) {
            placed_.insert(r->name());
            if (r->hasTag("Kerb"))
                if (auto b = meshBounds(*r)) kerbs_.push_back({r->name(), *b});
        }
    }
    // Every visible or colliding object the level scene placed, against the kerbs, as it moves;
    // each offending top-level object is reported once. What the run makes (the pieces a blade
    // cuts off, foam drops) goes where the physics throws it and is no placement to check.
    void check() {
        if (!level_ || kerbs_.empty()) return;
        for (engine::SceneObject* root : level_->roots()) {
            // Membership goes by name, so a root that appears later under a new name is skipped.
            if (!placed_.count(root->name())) continue;
            // The kerbs themselves, the track and the player are expected to meet kerbs and are
            // exempt with everything below them.
            if (root->hasTag("Kerb") || root->hasTag("Track") || root->getComponent<Player>()) continue;
            // Skips the measuring work for a root that already has its finding.
            if (reported_.count(root->name())) continue;
            std::vector<engine::SceneObject*> objs;
            collectObjects(*root, objs);
            for (engine::SceneObject* o : objs) {
                // The loops go on after a hit, so the insert decides: its second value is true
                // just the first time a root name goes in, which keeps one finding per root even
                // if several parts touch several kerbs.
                for (const Box& b : solidBoxes(*o))
                    for (auto& [kerbName, kb] : kerbs_)
                        if (b.overlaps(kb) && reported_.insert(root->name()).second)
                            found_.push_back(root->name() + "\t" + kerbName);
            }
        }
    }
    // Each entry is the object's name, a tab and the kerb's name. Printed behind "kerb" and a tab
    // it becomes the three-field record that judge() reads.
    const std::vector<std::string>& found() const { return found_; }

private:
    // Not owned; the scene has to stay alive for as long as check() is called.
    engine::Scene* level_;
    std::vector<std::pair<std::string, Box>> kerbs_;
    std::set<std::string> placed_;
    std::set<std::string> reported_;
    std::vector<std::string> found_;
};

std::string fmt(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Plays one level in this process and prints the result as records. The return value is 1 only
// when the run could not be set up; a level that is never finished still returns 0, because the
// verdict is left to judge() in the parent.
int playOne(const ChildArgs& a) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X characters in place, so afterwards tmpl holds the real folder
    // name. A folder per run keeps parallel runs from sharing saved data and starts each one with
    // empty storage.
    std::string tmpl = (fs::temp_directory_path() / "zoraz-validate-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::printf("error\tcannot make a storage folder under %s\n", fs::temp_directory_path().c_str());
        return 1;
    }
    RunOptions o;
    o.storage = tmpl;
    o.data = a.data;
    // The bot run and the run without input use the same seed, so their dirt counts are compared
    // on equal terms.
    o.seed = 1;
    o.trace = a.trace;
    int code = 0;
    {
        Runner runner(o);
        if (!runner.boot()) {
            std::printf("error\tstart-up failed\n");
            code = 1;
        } else {
            engine::Log::setConsoleLevel(engine::LogLevel::Error);
            engine::World& w = runner.world();
            auto* gc = w.findFirst<Controllers::GameController>(true);
            auto* loader = w.findFirst<ZorazLoader>(true);
            // Stays null when there is no controller, so the test below covers both cases.
            Models::GameModel* model = gc ? gc->GameModel() : nullptr;
            if (!gc || !model || !loader) {
                std::printf("error\tthe boot scene has no game controller, game model or level loader\n");
                code = 1;
            } else {
                // Puts the given file in the build list slot of this level's entry. It has to
                // happen before the first frame, since that is when the level is loaded. When no
                // entry or no valid slot is found, the list stays as it is.
                if (!a.scene.empty()) {
                    std::optional<SceneWrapper> e = loader->findSceneByLevelIx(a.level);
                    std::vector<std::string> list = w.buildList();
                    if (e && e->ix >= 0 && static_cast<size_t>(e->ix) < list.size()) {
                        list[static_cast<size_t>(e->ix)] = fs::absolute(a.scene).string();
                        w.setBuildList(list);
                    }
                }
                // The level number is read on the first frame, when the game loads its level.
                model->Level = a.level;
                // The hook is a callable that may be unset, hence the test before the call.
                if (!a.idle && hooks().setAutoplay) hooks().setAutoplay(true);

                // World times in seconds, with -1 meaning not yet. Each is set once, and the loop
                // uses their signs to tell which phase the run is in.
                double start = -1, crossed = -1, menuSince = -1;
                bool completed = false;
                double peakMs = 0, sumMs = 0;
                long runFrames = 0;
                std::optional<KerbCheck> kerbs;
                engine::Ref<Finish> finish;
                for (long f = 0;; ++f) {
                    auto t0 = std::chrono::steady_clock::now();
                    runner.frame();
                    // Wall-clock cost of the frame, used for the peak and mean figures only. The
                    // limits below use simulated time, so a slow machine does not change how a run
                    // ends.
                    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                    const double now = w.time().time;
                    const GameState s = model->State;
                    // The first frame in the start menu is the moment the level scene is loaded
                    // and nothing has moved yet, so the kerbs are measured and the initial
                    // placement is checked here.
                    if (s == GameState::StartMenu && menuSince < 0) {
                        menuSince = now;
                        kerbs.emplace(loader->loadedLevelScene);
                        kerbs->check();
                    }
                    // Without the bot nobody presses start, so the run is started directly once
                    // the menu has been up for 0.3 s, about 18 frames.
                    if (a.idle && s == GameState::StartMenu && now - menuSince > 0.3) gc->BeginGame();
                    if (s == GameState::Game && start < 0) start = now;
                    // Covers the frames from the start up to and including the one that crosses
                    // the finish, so menu and win screen frames do not affect the timings.
                    if (start >= 0 && crossed < 0) {
                        peakMs = std::max(peakMs, ms);
                        sumMs += ms;
                        ++runFrames;
                        if (kerbs && runFrames % kKerbCheckEvery == 0) kerbs->check();
                        // The search is repeated each frame until the finish object is found.
                        if (!finish) finish.reset(w.findFirst<Finish>(true));
                        // The crossing is recognised by the finish no longer being active after
                        // this frame.
                        if (finish && !finish->IsActive()) crossed = now;
                    }
                    if (s == GameState::LevelCompleted) {
                        completed = true;
                        break;
                    }
                    // The run without input is used only for its cleaned count, so there is no
                    // need to wait for the win to be reported.
                    if (a.idle && crossed >= 0) break;
                    // From here on the loop gives up on a run that is stuck: in the menu, on the
                    // track, or between the crossing and the win. Without these exits it would
                    // have no end.
                    if (start < 0 && now > kMenuBoundSeconds) break;
                    if (start >= 0 && crossed < 0 && now - start > a.maxPlay + kPlayMarginSeconds) break;
                    if (crossed >= 0 && now - crossed > kWinBoundSeconds) break;
                }
                // The counts are read while the runner still exists, since the pointers belong to
                // its world.
                std::vector<Dirt_Part*> dirt = w.findAll<Dirt_Part>(true);
                std::vector<Gate*> gates = w.findAll<Gate>(true);
                int cleaned = 0, passed = 0, touched = 0;
                for (Dirt_Part* d : dirt) {
                    cleaned += d->IsCleaning() ? 1 : 0;
                    touched += d->WasTouched() ? 1 : 0;
                }
                for (Gate* g : gates) passed += g->IsEntered() ? 1 : 0;
                Player* p = w.findFirst<Player>(true);
                // The keys here are the ones judge() and the table look up by name. A run that
                // started but did not cross reports the time played until it was given up; one
                // that never started reports 0.
                std::printf("stat\tstarted=%d\tcrossed=%d\tcompleted=%d\tplay=%s\tdirt=%zu\tcleaned=%d\ttouched=%d\tgates=%zu\tpassed=%d\t"
                            "drops=%d\tpeakMs=%s\tmeanMs=%s\n",
                            start >= 0 ? 1 : 0, crossed >= 0 ? 1 : 0, completed ? 1 : 0,
                            fmt(crossed >= 0 ? crossed - start : (start >= 0 ? w.time().time - start : 0), 2).c_str(),
                            dirt.size(), cleaned, touched, gates.size(), passed, p ? p->FoamDrops() : 0, fmt(peakMs, 2).c_str(),
                            fmt(runFrames ? sumMs / runFrames : 0, 3).c_str());
                // Only a run that got to the finish can say what it never reached.
                if (crossed >= 0) {
                    for (Dirt_Part* d : dirt)
                        if (!d->WasTouched()) {
                            Vec3 q = d->transform().position();
                            std::printf("dirt-out\t%s\t%s\t%s\t%s\n", fmt(q.x, 2).c_str(), fmt(q.y, 2).c_str(),
                                        fmt(q.z, 2).c_str(), d->object().name().c_str());
                        }
                    for (Gate* g : gates)
                        if (!g->IsEntered()) {
                            Vec3 q = g->transform().position();
                            std::printf("gate-out\t%s\t%s\t%s\t%s\n", fmt(q.x, 2).c_str(), fmt(q.y, 2).c_str(),
                                        fmt(q.z, 2).c_str(), g->object().name().c_str());
                        }
                }
                if (kerbs)
                    for (const std::string& k : kerbs->found()) std::printf("kerb\t%s\n", k.c_str());
            }
        }
        // Comes before the storage folder is removed, as does the end of this block, which
        // destroys the runner.
        runner.shutdown();
    }
    std::error_code ec;
    // The error code overload does not throw, so a failed removal cannot spoil a run that has
    // already been reported.
    fs::remove_all(tmpl, ec);
    std::fflush(stdout);
    return code;
}

// ---- The table (parent process) --------------------------------------------------------------

struct RunResult {
    bool ok = false;  // the child ran and reported its figures
    std::map<std::string, std::string> stat;
    std::vector<std::vector<std::string>> lines;  // other records, split at tabs
    std::string error;

    // A missing key reads as 0, the same as a reported zero. Callers therefore look at ok first
    // when the difference matters.
    double num(const std::string& k) const {
        auto it = stat.find(k);
        return it == stat.end() ? 0 : std::atof(it->second.c_str());
    }
};

// Keeps empty fields and always returns at least one, so f[0] exists even for an empty line. "a",
// tab, tab, "b" gives three fields with the middle one empty.
std::vector<std::string> splitTabs(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Turns a child's output into a RunResult. Only a stat line makes it ok; if there is neither a
// stat nor an error line, as after a crash, the exit status is put into the message. Local
// failures in runChild() are fed through here as error lines, so callers handle one form of
// result.
RunResult parseRun(const std::string& text, int exitStatus) {
    RunResult r;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = splitTabs(line);
        if (f[0] == "stat") {
            r.ok = true;
            for (size_t i = 1; i < f.size(); ++i) {
                // Splits at the first equals sign, so "cleaned=12" is stored as cleaned with the
                // text 12.
                size_t eq = f[i].find('=');
                if (eq != std::string::npos) r.stat[f[i].substr(0, eq)] = f[i].substr(eq + 1);
            }
        } else if (f[0] == "error") {
            r.error = f.size() > 1 ? f[1] : "unknown error";
        } else {
            // Other output lines are kept too; judge() picks out the tags it knows and passes over
            // the rest.
            r.lines.push_back(f);
        }
    }
    if (!r.ok && r.error.empty())
        r.error = "the level run ended without a report (exit status " + std::to_string(exitStatus) + ")";
    return r;
}

// Runs this executable with `args` and returns what it printed on stdout. The arguments go to
// the child as they are: no shell sees them.
RunResult runChild(const std::vector<std::string>& args) {
#ifdef __EMSCRIPTEN__
    (void)args;
    return parseRun("error\tlevel runs need a native build (they start processes)\n", -1);
#else
    std::vector<std::string> full = {"/proc/self/exe"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of full, so full must not change between here and the spawn.
    for (auto& s : full) argv.push_back(s.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return parseRun("error\tcannot make a pipe\n", -1);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The actions run in this order in the child: the pipe's write end becomes stdout first, and
    // only then are the original descriptors closed.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to drop its own write end, or the read loop below would never see the end of
    // the output.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        // Reads to the end before waiting. In the other order a child that fills the pipe would
        // block on its write while the parent blocks in waitpid.
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (rc != 0) return parseRun("error\tcannot start a level run\n", rc);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is passed on as -1.
    return parseRun(out, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
#endif
}

struct LevelJob {
    int level = 0;           // the level number that loads the entry
    std::string name;        // the entry's scene name (or the scene file played in its place)
    std::string path;        // scene file
    std::string scene;       // --scene file, or empty
    // Filled by separate jobs, possibly on two threads at once; each job writes only its own
    // member.
    RunResult bot, idle;
    std::vector<std::string> problems;
};

// Turns the two results into problem texts. A run that failed or never started returns at once
// with one problem, since its zero figures would only cause misleading follow-ups.
void judge(LevelJob& j, double minPlay, double maxPlay) {
    auto add = [&](const std::string& why) { j.problems.push_back(why); };
    if (!j.bot.ok) return add(j.bot.error);
    if (!j.idle.ok) return add("the run without input: " + j.idle.error);
    const RunResult& b = j.bot;
    if (b.num("started") == 0) return add("the run never started from the start menu within " +
                                          fmt(kMenuBoundSeconds, 0) + " s");
    const double play = b.num("play");
    // An unfinished level gets this problem alone for its ending; the checks on length and dirt
    // below need a crossing, because the play time means nothing without one.
    if (b.num("crossed") == 0) add("finish not reached within " + fmt(maxPlay + kPlayMarginSeconds, 0) + " s of play");
    else if (b.num("completed") == 0) add("the finish was crossed but the level was not reported won");
    if (b.num("crossed") != 0 && play < minPlay)
        add("too short: " + fmt(play, 1) + " s of play (at least " + fmt(minPlay, 0) + " s)");
    if (b.num("crossed") != 0 && play > maxPlay)
        add("too long: " + fmt(play, 1) + " s of play (at most " + fmt(maxPlay, 0) + " s)");
    // The size checks protect the field accesses, as the lines come straight from another
    // process's output.
    for (auto& l : b.lines) {
        if (l[0] == "dirt-out" && l.size() >= 5)
            add("dirt '" + l[4] + "' at (" + l[1] + ", " + l[2] + ", " + l[3] + ") is out of the ring's reach: the body never touched it");
        else if (l[0] == "gate-out" && l.size() >= 5)
            add("gate '" + l[4] + "' at (" + l[1] + ", " + l[2] + ", " + l[3] + ") is out of the ring's reach: nothing passed it");
        else if (l[0] == "kerb" && l.size() >= 3)
            add("'" + l[1] + "' overlaps the kerb '" + l[2] + "'");
    }
    const double dirt = b.num("dirt"), bot = b.num("cleaned"), idle = j.idle.num("cleaned");
    if (dirt > 0 && b.num("crossed") != 0) {
        // If the idle run cleans 10 pieces, the bot needs at least 15. With an idle count of 0
        // this test cannot fail, and the share of the level's dirt below is what remains to be
        // met.
        if (bot < kSkillRatio * idle)
            add("playing well does not pay: the bot cleans " + fmt(bot, 0) + " dirt pieces, less than " + fmt(kSkillRatio, 1) +
                " x the " + fmt(idle, 0) + " of a run without input");
        if (bot < kSkillShare * dirt)
            add("the bot cleans " + fmt(bot, 0) + " of " + fmt(dirt, 0) + " dirt pieces, less than " +
                fmt(kSkillShare * 100, 0) + " %");
    }
}

// The whole text must be a number that fits an int: "15" passes, while "15.5", "15 s" and an empty
// string fail. On failure out may already hold the leading digits, so it is only to be used after
// a true result.
bool parseInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Returns the exit code 1, so callers can print the message and leave in one statement.
int usage(const std::string& why) {
    std::fprintf(stderr, "zoraz validate --play: %s\n"
                         "usage: zoraz validate --play [--data DIR] [--jobs N] [--min-play S] [--max-play S] [--scene FILE]...\n"
                         "  --jobs N          level runs at a time (default: the number of cores, at most 8)\n"
                         "  --min-play S      shortest play a level may take (default 15 s)\n"
                         "  --max-play S      longest play a level may take (default 90 s)\n"
                         "  --scene FILE      play these scene files (each in the place of the first level) instead of the list\n",
                 why.c_str());
    return 1;
}

} // namespace

// With --play-one the process is a child and plays that level; otherwise it is the parent that
// runs all levels and prints the table. Returns 0 only when no problem was found.
int runValidatePlay(const std::vector<std::string>& args) {
    ChildArgs child;
    bool isChild = false;
    std::string mode = "bot";
    std::vector<std::string> scenes;
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one job.
    int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last matches no branch and ends in the unknown
        // option message.
        bool hasValue = i + 1 < args.size();
        if (a == "--play") continue;
        if (a == "--data" && hasValue) child.data = args[++i];
        else if (a == "--scene" && hasValue) scenes.push_back(args[++i]);
        else if (a == "--trace" && hasValue) child.trace = args[++i];
        else if ((a == "--max-play" || a == "--min-play") && hasValue) {
            int s = 0;
            if (!parseInt(args[++i], s) || s < 1) return usage(a + " needs a number of seconds");
            (a == "--max-play" ? child.maxPlay : child.minPlay) = s;
        }
        else if (a == "--jobs" && hasValue) {
            if (!parseInt(args[++i], jobs) || jobs < 1) return usage("--jobs needs a number of at least 1");
        } else if (a == "--play-one" && hasValue) {
            isChild = true;
            if (!parseInt(args[++i], child.level) || child.level < 0) return usage("--play-one needs a level number");
        } else if (a == "--mode" && hasValue) {
            mode = args[++i];
            if (mode != "bot" && mode != "idle") return usage("--mode is bot or idle");
        } else {
            return usage("unknown option '" + a + "'");
        }
    }
    if (isChild) {
        child.idle = mode == "idle";
        // A child plays a single scene, so only the first one given counts; the parent passes at
        // most one.
        if (!scenes.empty()) child.scene = scenes.front();
        return playOne(child);
    }

    const auto wallStart = std::chrono::steady_clock::now();
    if (!child.data.empty()) engine::Storage::setDataFolder(child.data);
    const std::string data = engine::Storage::dataFolder();
    engine::Log::setConsoleLevel(engine::LogLevel::Error);
    registerGameTypes();

    // The level list, from the boot scene built without waking anything.
    std::vector<LevelJob> levels;
    std::vector<std::string> listProblems;
    std::string bootName = "boot scene";
    {
        // This world only serves to read the list and is gone before any level run starts. The
        // jobs keep copies of the strings they need.
        engine::World scratch;
        scratch.beginBuild();
        if (!engine::installSceneData(scratch) || !scratch.loadScene(0)) {
            std::printf("%s: the build list or the boot scene cannot be read\n", data.c_str());
            return 1;
        }
        bootName = scratch.buildList()[0];
        ZorazLoader* loader = scratch.findFirst<ZorazLoader>(true);
        if (!loader) {
            std::printf("%s: the boot scene has no ZorazLoader\n", bootName.c_str());
            return 1;
        }
        if (scenes.empty()) {
            for (auto& p : loader->checkLevelList(scratch.buildList())) listProblems.push_back(p);
            std::vector<int> first = loader->firstLevelNumbers();
            for (size_t i = 0; i < loader->Levels.size(); ++i) {
                const SceneWrapper& e = loader->Levels[i];
                // An entry with a negative level number or an index outside the build list cannot
                // be played, so it gets no row.
                if (first[i] < 0 || e.ix < 0 || static_cast<size_t>(e.ix) >= scratch.buildList().size()) continue;
                levels.push_back({first[i], e.scene, scratch.buildList()[static_cast<size_t>(e.ix)], "", {}, {}, {}});
            }
            std::sort(levels.begin(), levels.end(), [](const LevelJob& a, const LevelJob& b) { return a.level < b.level; });
        } else {
            for (const std::string& s : scenes) {
                namespace fs = std::filesystem;
                if (!fs::exists(s)) return usage("no scene file '" + s + "'");
                std::string name = fs::path(s).filename().string();
                // The suffix is 11 characters long: "ring.scene.json" becomes "ring". A file named
                // just ".scene.json" keeps its name, so the column is not left empty.
                if (name.size() > 11 && name.substr(name.size() - 11) == ".scene.json") name.resize(name.size() - 11);
                // Each file is played in the slot of level 0, and the scene member makes the child
                // swap it in.
                levels.push_back({0, name, s, s, {}, {}, {}});
            }
        }
    }

    // Two runs per level (the bot, and no input), `jobs` at a time.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic counter hands out each k once, so no two threads write the same result and no
        // lock is needed. Two values of k belong to one level: k = 4 is the bot run of levels[2]
        // and k = 5 its idle run.
        for (size_t k; (k = next++) < levels.size() * 2;) {
            LevelJob& j = levels[k / 2];
            const bool idle = k % 2 == 1;
            std::vector<std::string> a = {"validate", "--play", "--play-one", std::to_string(j.level), "--mode", idle ? "idle" : "bot"};
            if (!child.data.empty()) a.insert(a.end(), {"--data", child.data});
            if (!j.scene.empty()) a.insert(a.end(), {"--scene", j.scene});
            // The child needs the maximum to know when to give up. The minimum is applied only in
            // judge(), so it is not passed on.
            a.insert(a.end(), {"--max-play", fmt(child.maxPlay, 0)});
            (idle ? j.idle : j.bot) = runChild(a);
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < jobs; ++i) pool.emplace_back(worker);
    // All results must be in before the table reads them.
    for (auto& t : pool) t.join();

    std::printf("%-5s %-22s %7s %5s %5s %5s %6s %6s %8s %8s  %s\n", "level", "scene", "play s", "dirt", "bot", "idle", "gates",
                "drops", "peak ms", "mean ms", "problems");
    // Problems of the level list count as well, so a faulty list alone makes the exit code 1.
    size_t problemCount = listProblems.size();
    for (LevelJob& j : levels) {
        judge(j, child.minPlay, child.maxPlay);
        problemCount += j.problems.size();
        std::string gates = fmt(j.bot.num("passed"), 0) + "/" + fmt(j.bot.num("gates"), 0);
        std::printf("%-5d %-22s %7s %5s %5s %5s %6s %6s %8s %8s  %s\n", j.level, j.name.substr(0, 22).c_str(),
                    fmt(j.bot.num("play"), 1).c_str(), fmt(j.bot.num("dirt"), 0).c_str(), fmt(j.bot.num("cleaned"), 0).c_str(),
                    fmt(j.idle.num("cleaned"), 0).c_str(), gates.c_str(), fmt(j.bot.num("drops"), 0).c_str(),
                    fmt(j.bot.num("peakMs"), 2).c_str(), fmt(j.bot.num("meanMs"), 3).c_str(), j.problems.empty() ? "-" : std::to_string(j.problems.size()).c_str());
    }
    // The details follow the table, each with the scene file it belongs to, because the table
    // shows only their number.
    for (auto& p : listProblems) std::printf("%s: level list: %s\n", bootName.c_str(), p.c_str());
    for (LevelJob& j : levels)
        for (auto& p : j.problems) std::printf("%s: %s\n", j.path.c_str(), p.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("validate --play: %zu level(s), %zu problem(s), %s s wall time with %d job(s)\n", levels.size(), problemCount,
                fmt(wall, 1).c_str(), jobs);
    return problemCount == 0 ? 0 : 1;
}

} // namespace app
