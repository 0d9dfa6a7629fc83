// Every file the game opens, replaced in turn by a hostile one (empty, null, [], huge numbers,
// deep nesting, invalid UTF-8, a NUL byte, a folder, a FIFO, a symlink to someone else's file):
// the game never crashes, hangs or writes through the link, says which file is wrong when it
// is no regular file, and wherever the file is one it can do without (saves, analytics files,
// a level scene, pictures) it still reaches the start menu and runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

enum class Where { Data, Storage, Scenario };

struct Target {
    const char* name;  // test name part
    Where where;
    const char* file;  // relative to its folder
    bool needed;       // without it the game cannot reach its start menu (exit 2 allowed)
    const char* emptied = nullptr;  // a storage file emptied first, so the target is read
};

const Target kTargets[] = {
    {"BuildList", Where::Data, "build.json", true},
    {"BootScene", Where::Data, "scenes/Boot.scene.json", true},
    {"LevelScene", Where::Data, "scenes/Tutorial1.scene.json", false},  // the first level
    {"Template", Where::Data, "templates/FoamDrop.template.json", false},
    {"Material", Where::Data, "materials/Body.asset.json", false},
    {"ModelAsset", Where::Data, "models/GameModel.asset.json", true},
    {"ShopItem", Where::Data, "shop/items/Skin_Mint.asset.json", false},
    {"Sound", Where::Data, "sounds/click.asset.json", false},
    {"Picture", Where::Data, "ui/button.png", false},
    {"Font", Where::Data, "fonts/DejaVuSans.ttf", false},
    {"GameSave", Where::Storage, "GameModel.save", false},
    {"AnalyticsSave", Where::Storage, "AnalyticsModel.save", false},
    {"ItemSave", Where::Storage, "Skin_Mint.save", false},
    {"AnalyticsQueue", Where::Storage, "analytics_queue.jsonl", false},
    {"AnalyticsSink", Where::Storage, "analytics_sink.jsonl", false},
    // The older sink part is read when the sink is empty (just after a rotation).
    {"AnalyticsOldSink", Where::Storage, "analytics_sink.1.jsonl", false, "analytics_sink.jsonl"},
    {"AnalyticsIds", Where::Storage, "analytics_ids", false},
    {"Scenario", Where::Scenario, "scenario.txt", true},
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.file; }

struct Variant {
    const char* name;
    std::string content;  // for the plain-file variants
    enum Kind { File, Folder, Fifo, Link } kind = File;
};

std::vector<Variant> variants() {
    return {
        {"empty", ""},
        {"null", "null"},
        {"array", "[]"},
        {"huge numbers",
         R"({"Level": 99999999999999999999, "Money": -1e308, "eventId": 18446744073709551615, "type": "Material",
             "objects": [{"name": "X", "position": [1e308, -1e308, 3e38]}], "scenes": [1e308],
             "root": {"scale": [1e38, 1e38, 1e38]}, "fields": {"color": [1e308, 0, 0, 1]}, "Items": [{"ix": 1e300}]})"},
        {"deep nesting", std::string(100000, '[')},
        {"invalid UTF-8", "{\"name\": \"\xff\xfe\xc3\x28\", \"Level\": 1}"},
        {"NUL byte", std::string("{\"Level\": 1}\0{\"Level\": -1}", 26)},
        {"folder", "", Variant::Folder},
        {"FIFO", "", Variant::Fifo},
        {"symlink", "", Variant::Link},
    };
}

struct Outcome {
    int code = -1;       // exit code; -1 when killed by a signal
    bool hung = false;   // stopped by the time limit
    std::string err;
};

class HostileFiles : public ::testing::TestWithParam<Target> {
protected:
    static fs::path root_;
    static fs::path baseline_;  // storage of a normal run

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/zoraz_hostile_XXXXXX";
        root_ = mkdtemp(tmpl);
        baseline_ = root_ / "baseline";
        // A short real run leaves the saves and analytics files a player has.
        const std::string cmd = std::string(ZORAZ_EXE) + " sim --autoplay --frames 600 --storage " + baseline_.string() +
                                " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        fs::copy_file(baseline_ / "analytics_sink.jsonl", baseline_ / "analytics_sink.1.jsonl");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path dir_, data_, storage_, scenario_, foreign_;

    void SetUp() override {
        dir_ = root_ / GetParam().name;
        data_ = dir_ / "data";
        storage_ = dir_ / "storage";
        scenario_ = dir_ / "scenario.txt";
        foreign_ = dir_ / "foreign.json";
        fs::create_directories(dir_);
        fs::copy(ZORAZ_SOURCE_DIR "/assets", data_, fs::copy_options::recursive);
    }

    fs::path target() const {
        const Target& t = GetParam();
        if (t.where == Where::Data) return data_ / t.file;
        if (t.where == Where::Storage) return storage_ / t.file;
        return scenario_;
    }

    void prepare(const Variant& v) {
        std::error_code ec;
        // The last variant's FIFO goes first: writing into it would block this test.
        const fs::path p = target();
        fs::remove_all(p, ec);
        fs::remove_all(storage_, ec);
        fs::copy(baseline_, storage_, fs::copy_options::recursive);
        if (GetParam().emptied) put(storage_ / GetParam().emptied, "");
        // To the start menu, then a few seconds of a run: templates are spawned, sounds played.
        put(scenario_, "until-state StartMenu 20\ncall GameController BeginGame\nautoplay on\nseconds 3\n");
        put(foreign_, "{\"foreign\": true}\n");
        fs::remove_all(p, ec);
        fs::create_directories(p.parent_path());
        switch (v.kind) {
        case Variant::File: put(p, v.content); break;
        case Variant::Folder: fs::create_directories(p); break;
        case Variant::Fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); break;
        case Variant::Link: fs::create_symlink(foreign_, p); break;
        }
    }

    void restore() {
        const Target& t = GetParam();
        if (t.where != Where::Data) return;
        std::error_code ec;
        fs::remove_all(target(), ec);
        const fs::path shipped = fs::path(ZORAZ_SOURCE_DIR "/assets") / t.file;
        if (fs::exists(shipped)) fs::copy_file(shipped, target());
    }

    Outcome run() {
        const fs::path errFile = dir_ / "stderr.txt";
        const std::string cmd = "timeout -k 5 60 " + std::string(ZORAZ_EXE) + " sim --data " + data_.string() +
                                " --storage " + storage_.string() + " --scenario " + scenario_.string() + " 2>" +
                                errFile.string() + " >/dev/null";
        const int status = std::system(cmd.c_str());
        Outcome o;
        o.err = slurp(errFile);
        if (WIFEXITED(status)) {
            o.code = WEXITSTATUS(status);
            o.hung = o.code == 124;
        }
        return o;
    }
};

fs::path HostileFiles::root_;
fs::path HostileFiles::baseline_;

TEST_P(HostileFiles, NoCrashHangOrWriteThroughALink) {
    const Target& t = GetParam();
    for (const Variant& v : variants()) {
        prepare(v);
        const Outcome o = run();
        const std::string what = std::string(t.file) + " as " + v.name + ":\n" + o.err.substr(0, 3000);
        EXPECT_FALSE(o.hung) << what;
        EXPECT_TRUE(o.code == 0 || o.code == 2) << "exit " << o.code << ", " << what;
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "terminate called"})
            EXPECT_EQ(o.err.find(report), std::string::npos) << what;
        if (!t.needed) {
            EXPECT_EQ(o.code, 0) << "the start menu must be reached; " << what;
        }
        if (v.kind == Variant::Folder || v.kind == Variant::Fifo || (v.kind == Variant::Link && t.where == Where::Storage)) {
            EXPECT_NE(o.err.find(fs::path(t.file).filename().string()), std::string::npos)
                << "the file must be named; " << what;
        }
        EXPECT_EQ(slurp(foreign_), "{\"foreign\": true}\n") << "written through the link; " << what;
        restore();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFileTheGameOpens, HostileFiles, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

} // namespace
