#include "platform/storage/storage.h"

#include "platform/core/log.h"
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::Result;
using engine::Storage;
using engine::StorageFaults;

namespace {

// A fresh folder under /tmp per test, a quiet log that keeps the error messages, and no
// faults left over from an earlier test.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zoraz-storage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
        dir_ = pattern;
        Log::resetCounts();
        Log::setConsoleEnabled(false);
        Log::setSink([this](LogLevel level, const std::string& msg) {
            if (level == LogLevel::Error) errors_.push_back(msg);
        });
    }

    void TearDown() override {
        Storage::clearFaults();
        Log::setSink({});
        Log::setConsoleEnabled(true);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void put(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }

    std::string slurp(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Every entry of the folder, temporaries and sub-folders included.
    std::vector<std::string> rawEntries(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
    std::vector<std::string> errors_;
};

std::string patterned(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

TEST_F(StorageTest, WritesCreateAndReplaceFilesExactly) {
    const std::string target = path("Game.save");
    EXPECT_FALSE(Storage::exists(target));

    ASSERT_TRUE(Storage::writeFileAtomic(target, "first"));
    EXPECT_EQ(Storage::readFile(target).valueOr("<unread>"), "first");

    const std::string binary("a\0b\0\xff\n", 6);
    ASSERT_TRUE(Storage::writeFileAtomic(target, binary));
    EXPECT_EQ(Storage::readFile(target).valueOr("<unread>"), binary);

    ASSERT_TRUE(Storage::writeFileAtomic(target, ""));
    EXPECT_TRUE(Storage::exists(target));
    EXPECT_EQ(Storage::readFile(target).valueOr("<unread>"), "");

    EXPECT_EQ(rawEntries(dir_), std::vector<std::string>{"Game.save"});
    EXPECT_EQ(Log::errorCount(), 0);
}

// The web build flushes the folder to the browser's database from this hook: it must hear of
// every completed replace, after the new content is in place, and of nothing that failed.
TEST_F(StorageTest, ReplacedHookHearsOfCompletedReplacesOnly) {
    std::vector<std::string> heard;
    Storage::setReplacedHook([&](const std::string& p) {
        heard.push_back(p + "=" + slurp(fs::path(p).filename().string()));
    });
    ASSERT_TRUE(Storage::writeFileAtomic(path("a.save"), "one"));
    StorageFaults rename;
    rename.failRename = true;
    Storage::setFaults(rename);
    EXPECT_FALSE(Storage::writeFileAtomic(path("a.save"), "two"));
    Storage::clearFaults();
    ASSERT_TRUE(Storage::writeFileAtomic(path("b.save"), "three"));
    Storage::setReplacedHook({});
    ASSERT_TRUE(Storage::writeFileAtomic(path("a.save"), "four"));
    EXPECT_EQ(heard, (std::vector<std::string>{path("a.save") + "=one", path("b.save") + "=three"}));
}

TEST_F(StorageTest, ShortAndInterruptedWritesStillWriteEverything) {
    const std::string content = patterned(100'000);
    StorageFaults faults;
    faults.maxBytesPerWrite = 7;
    faults.interruptWrites = true;
    Storage::setFaults(faults);

    ASSERT_TRUE(Storage::writeFileAtomic(path("Game.save"), content));
    Storage::clearFaults();
    EXPECT_EQ(slurp("Game.save"), content);
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(StorageTest, RelativePathKeepsTheTemporaryInTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const bool ok = Storage::writeFileAtomic("Game.save", "saved");
    const auto entries = rawEntries(".");
    fs::current_path(before);

    EXPECT_TRUE(ok);
    EXPECT_EQ(slurp("Game.save"), "saved");
    EXPECT_EQ(entries, std::vector<std::string>{"Game.save"});
}

struct FailureCase {
    const char* what;
    StorageFaults faults;
    const char* target; // inside the test folder
    int err;            // errno whose text the log message must carry
};

StorageFaults faultWith(void (*set)(StorageFaults&)) {
    StorageFaults f;
    set(f);
    return f;
}

// Lets a failing case print as its name instead of a dump of bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class StorageFailureTest : public StorageTest, public ::testing::WithParamInterface<FailureCase> {};

// The folder holds an old save, a plain file where a folder is expected and a folder
// where a file is expected. After any failed save all three must be exactly as before.
TEST_P(StorageFailureTest, KeepsTheOldFileLeavesNoTemporaryAndLogsOneError) {
    const FailureCase& c = GetParam();
    put("Game.save", "old save");
    put("blocker", "not a folder");
    fs::create_directory(path("adir"));
    const std::string target = path(c.target);
    Storage::setFaults(c.faults);

    EXPECT_FALSE(Storage::writeFileAtomic(target, patterned(10'000)));

    Storage::clearFaults();
    EXPECT_EQ(slurp("Game.save"), "old save");
    EXPECT_EQ(slurp("blocker"), "not a folder");
    EXPECT_TRUE(fs::is_directory(path("adir")));
    EXPECT_TRUE(fs::is_empty(path("adir")));
    EXPECT_EQ(rawEntries(dir_), (std::vector<std::string>{"Game.save", "adir", "blocker"}));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(target), std::string::npos) << errors_[0];
    EXPECT_NE(errors_[0].find(std::strerror(c.err)), std::string::npos) << errors_[0];
    EXPECT_EQ(Log::errorCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Storage, StorageFailureTest,
    ::testing::Values(
        FailureCase{"FirstWrite", faultWith([](StorageFaults& f) { f.failWriteAfterBytes = 0; }), "Game.save", ENOSPC},
        FailureCase{"WriteMidway", faultWith([](StorageFaults& f) { f.failWriteAfterBytes = 4'000; }), "Game.save",
                    ENOSPC},
        FailureCase{"Fsync", faultWith([](StorageFaults& f) { f.failFsync = true; }), "Game.save", EIO},
        FailureCase{"Close", faultWith([](StorageFaults& f) { f.failClose = true; }), "Game.save", EIO},
        FailureCase{"Rename", faultWith([](StorageFaults& f) { f.failRename = true; }), "Game.save", EIO},
        FailureCase{"FolderIsAFile", StorageFaults{}, "blocker/Game.save", ENOTDIR},
        FailureCase{"FolderMissing", StorageFaults{}, "missing/Game.save", ENOENT},
        FailureCase{"TargetIsAFolder", StorageFaults{}, "adir", EISDIR},
        FailureCase{"NoFileName", StorageFaults{}, "adir/", EINVAL}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

TEST_F(StorageTest, FailedFolderFlushIsReportedAfterTheNewContentIsInPlace) {
    put("Game.save", "old save");
    StorageFaults faults;
    faults.failFolderFsync = true;
    Storage::setFaults(faults);

    EXPECT_FALSE(Storage::writeFileAtomic(path("Game.save"), "new save"));

    EXPECT_EQ(slurp("Game.save"), "new save");
    EXPECT_EQ(rawEntries(dir_), std::vector<std::string>{"Game.save"});
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(path("Game.save")), std::string::npos) << errors_[0];
}

TEST_F(StorageTest, ReadFileReportsMissingAndUnreadableFiles) {
    fs::create_directory(path("adir"));

    Result<std::string> missing = Storage::readFile(path("nope"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.problem().text(), path("nope") + ": " + std::strerror(ENOENT));

    Result<std::string> folder = Storage::readFile(path("adir"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.problem().file, path("adir"));
    EXPECT_EQ(folder.problem().reason, "is a directory, not a regular file");
    EXPECT_EQ(Log::errorCount(), 0) << "the caller handles the problem, so nothing is logged";
}

TEST_F(StorageTest, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    put("real.save", "content");
    fs::create_directory(path("adir"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    fs::create_symlink(path("real.save"), path("link"));
    fs::create_symlink("/dev/zero", path("device"));
    struct Case { const char* name; Storage::Links links; const char* inError; };
    const Case cases[] = {
        {"pipe", Storage::Links::Follow, "is a FIFO (named pipe), not a regular file"},
        {"adir", Storage::Links::Follow, "is a directory, not a regular file"},
        {"device", Storage::Links::Follow, "is a device, not a regular file"},
        {"link", Storage::Links::Refuse, "is a symbolic link; only regular files are used here"},
        {"nope", Storage::Links::Follow, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        Result<std::string> read = Storage::readFile(path(c.name), c.links);
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.problem().text().find(path(c.name) + ": " + c.inError), std::string::npos) << read.problem().text();
        const Result<int> opened = Storage::openRegular(path(c.name), O_WRONLY | O_APPEND, c.links);
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.problem().file, path(c.name));
        EXPECT_EQ(opened.problem().reason.find(c.inError), 0u) << opened.problem().reason;
        EXPECT_EQ(Storage::regularFileProblem(path(c.name), c.links).find(c.inError), 0u) << c.name;
    }
    EXPECT_EQ(Storage::readFile(path("link")).valueOr("<unread>"), "content") << "data files may be links";
    EXPECT_EQ(Storage::readFile(path("real.save"), Storage::Links::Refuse).valueOr("<unread>"), "content");
    EXPECT_EQ(Storage::regularFileProblem(path("real.save")), "");
    Result<std::string> tooLong = Storage::readFile(path("real.save"), Storage::Links::Follow, 3);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.problem().text(), path("real.save") + ": 7 bytes, over the limit of 3 bytes: " + std::strerror(EFBIG));
}

TEST_F(StorageTest, RemoveFile) {
    put("Game.save", "x");
    fs::create_directories(path("adir/inner"));

    EXPECT_TRUE(Storage::removeFile(path("Game.save")));
    EXPECT_FALSE(Storage::exists(path("Game.save")));
    EXPECT_TRUE(Storage::removeFile(path("Game.save"))) << "already gone counts as removed";

    Result<void> folder = Storage::removeFile(path("adir"));
    ASSERT_FALSE(folder);
    EXPECT_TRUE(fs::is_directory(path("adir/inner")));
    EXPECT_EQ(folder.problem().file, path("adir"));
    EXPECT_EQ(folder.problem().reason.find("cannot be removed: "), 0u) << folder.problem().reason;
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(StorageTest, ListFilesHidesTemporariesAndFolders) {
    for (const char* name : {"Game.save", "settings.json", ".Game.save.123.4.tmp", ".settings.json.9.1.tmp",
                             ".hidden", "notes.tmp", ".tmp"}) {
        put(name, "x");
    }
    fs::create_directory(path("sub"));
    fs::create_symlink(path("Game.save"), path("link.save"));

    const std::vector<std::string> expected{".hidden", ".tmp", "Game.save", "link.save", "notes.tmp", "settings.json"};
    EXPECT_EQ(Storage::listFiles(dir_).valueOr({}), expected);

    EXPECT_EQ(Storage::removeStrayTemporaries(dir_), 2);
    EXPECT_EQ(Storage::removeStrayTemporaries(dir_), 0);
    EXPECT_EQ(Storage::listFiles(dir_).valueOr({}), expected);
    EXPECT_FALSE(Storage::exists(path(".Game.save.123.4.tmp")));
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(StorageTest, ListFilesOfMissingFolderIsEmptyButANonFolderIsAnError) {
    put("blocker", "x");
    Result<std::vector<std::string>> missing = Storage::listFiles(path("missing"));
    ASSERT_TRUE(missing) << missing.problem().text();
    EXPECT_TRUE(missing->empty());
    EXPECT_EQ(Storage::removeStrayTemporaries(path("missing")), 0);

    Result<std::vector<std::string>> blocked = Storage::listFiles(path("blocker"));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.problem().text(), path("blocker") + ": cannot be listed: " + std::strerror(ENOTDIR));
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(StorageTest, SetStorageFolderCreatesParents) {
    put("blocker", "x");
    const std::string nested = path("a/b/c");
    EXPECT_TRUE(Storage::setStorageFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(Storage::storageFolder(), nested);
    EXPECT_TRUE(Storage::setStorageFolder(nested)) << "an existing folder is fine";

    EXPECT_FALSE(Storage::setStorageFolder(path("blocker/saves")));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(path("blocker/saves")), std::string::npos) << errors_[0];
}

TEST(StorageJoin, AddsExactlyOneSeparator) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    for (const Case& c : {Case{"saves", "Game.save", "saves/Game.save"}, Case{"saves/", "Game.save", "saves/Game.save"},
                          Case{"saves", "/Game.save", "saves/Game.save"}, Case{"saves/", "/Game.save", "saves/Game.save"},
                          Case{"/", "Game.save", "/Game.save"}, Case{"", "Game.save", "Game.save"},
                          Case{"saves", "", "saves"}}) {
        EXPECT_EQ(Storage::join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    }
}

// Sets environment variables for one scope and puts the old values back afterwards.
class ScopedEnv {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(StorageDefaultFolder, FollowsTheDataHomeConventions) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    for (const Case& c : {Case{"/data", "/home/p", "/data/zoraz"}, Case{"relative", "/home/p", "/home/p/.local/share/zoraz"},
                          Case{"", "/home/p", "/home/p/.local/share/zoraz"},
                          Case{nullptr, "/home/p", "/home/p/.local/share/zoraz"}, Case{nullptr, nullptr, "./zoraz-data"},
                          Case{nullptr, "", "./zoraz-data"}}) {
        ScopedEnv env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(Storage::defaultStorageFolder(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

// A save killed at a random moment must leave the old or the new content, never a mix,
// an empty file or a truncated one, and whatever temporary it left must stay out of sight.
TEST_F(StorageTest, SaveKilledAtRandomMomentLeavesOldOrNewContent) {
    const std::string target = path("Game.save");
    const std::string a(64 * 1024, 'A');
    const std::string b(64 * 1024, 'B');
    ASSERT_TRUE(Storage::writeFileAtomic(target, a));

    engine::RandomGenerator delays(20260101);
    int replaced = 0;     // kills after which the content had changed
    int leftovers = 0;    // kills that caught a save before its rename
    std::string previous = a;
    for (int i = 0; i < 200; ++i) {
        const bool firstB = previous == a;
        const pid_t child = fork();
        ASSERT_NE(child, -1) << std::strerror(errno);
        if (child == 0) {
            // Starts with the other content so that even the first finished save shows.
            for (unsigned n = 0;; ++n) {
                const bool useB = (n % 2 == 0) == firstB;
                if (!Storage::writeFileAtomic(target, useB ? b : a)) _exit(3);
            }
        }
        usleep(static_cast<useconds_t>(delays.range(0, 4'000)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

        const Result<std::string> now = Storage::readFile(target);
        ASSERT_TRUE(now) << "iteration " << i;
        ASSERT_TRUE(*now == a || *now == b) << "iteration " << i << ": " << now->size() << " bytes, mixed or truncated";
        if (*now != previous) ++replaced;
        previous = *now;

        const auto entries = rawEntries(dir_);
        for (const std::string& name : entries) {
            if (name != "Game.save") {
                EXPECT_TRUE(Storage::isTemporaryName(name)) << name;
            }
        }
        ASSERT_EQ(Storage::listFiles(dir_).valueOr({}), std::vector<std::string>{"Game.save"});
        const int stray = Storage::removeStrayTemporaries(dir_);
        EXPECT_EQ(stray, static_cast<int>(entries.size()) - 1);
        if (stray > 0) ++leftovers;
    }
    // Without both kinds of kill the loop would not have tested anything.
    EXPECT_GT(replaced, 0);
    EXPECT_GT(leftovers, 0);
    RecordProperty("replaced", replaced);
    RecordProperty("killedMidSave", leftovers);
    std::printf("kills after a finished save: %d, during a save: %d (of 200)\n", replaced, leftovers);
    EXPECT_EQ(Log::errorCount(), 0);
}

} // namespace
