#include "platform/storage/storage.h"

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/services.h"
#include "../kill_child_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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

// The folder holds an old save, a plain file where a folder is expected and a folder
// where a file is expected. After any failed save all three must be exactly as before.
class StorageFailureTest : public StorageTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        put("Game.save", "old save");
        put("blocker", "not a folder");
        fs::create_directory(path("adir"));
    }

    // The three as placed, the other files of the folder as given (sorted), and the one error
    // naming the target and the reason.
    void expectOnlyTheFailedSaveLost(const std::string& target, std::vector<std::string> others) {
        EXPECT_EQ(slurp("Game.save"), "old save");
        EXPECT_EQ(slurp("blocker"), "not a folder");
        EXPECT_TRUE(fs::is_directory(path("adir")));
        EXPECT_TRUE(fs::is_empty(path("adir")));
        for (const char* placed : {"Game.save", "adir", "blocker"}) others.push_back(placed);
        std::sort(others.begin(), others.end());
        EXPECT_EQ(rawEntries(dir_), others);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(target), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find(std::strerror(GetParam().err)), std::string::npos) << errors_[0];
        EXPECT_EQ(Log::errorCount(), 1);
    }
};

TEST_P(StorageFailureTest, KeepsTheOldFileLeavesNoTemporaryAndLogsOneError) {
    const std::string target = path(GetParam().target);
    Storage::setFaults(GetParam().faults);
    EXPECT_FALSE(Storage::writeFileAtomic(target, patterned(10'000)));
    Storage::clearFaults();
    expectOnlyTheFailedSaveLost(target, {});
}

// The same failures for a save in the middle of a background batch, whose files are all
// written before any is flushed: the saves around it still land.
TEST_P(StorageFailureTest, InABackgroundBatchTheFailedSaveAloneIsLost) {
    const std::string target = path(GetParam().target);
    Storage::setBackgroundWrites(true);
    ASSERT_TRUE(Storage::writeFileLater(path("before.save"), "before"));
    Storage::setFaults(GetParam().faults);
    EXPECT_TRUE(Storage::writeFileLater(target, patterned(10'000))); // queued: the failure comes later
    Storage::clearFaults();
    ASSERT_TRUE(Storage::writeFileLater(path("after.save"), "after"));
    EXPECT_FALSE(Storage::flushWrites());
    Storage::setBackgroundWrites(false);
    EXPECT_EQ(slurp("before.save"), "before");
    EXPECT_EQ(slurp("after.save"), "after");
    expectOnlyTheFailedSaveLost(target, {"after.save", "before.save"});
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

// Background saves: what a reader, a later save, a removal or a job sees while a save is still
// queued, how the replaced hook hears of them, and the last of many saves of one file winning.
TEST_F(StorageTest, BackgroundSavesLandInOrderAndAreWaitedForByEveryoneTouchingTheFile) {
    std::vector<std::string> replaced;
    Storage::setReplacedHook([&](const std::string& p) { replaced.push_back(p); });
    Storage::setBackgroundWrites(true);
    const std::string a = path("a.save"), b = path("b.save"), gone = path("gone.save");
    const std::string big = patterned(256 * 1024);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(Storage::writeFileLater(a, "a" + std::to_string(i)));
        ASSERT_TRUE(Storage::writeFileLater(b, big + std::to_string(i)));
    }
    // A read waits for the file's queued save, never sees an older content.
    EXPECT_EQ(Storage::readFile(a).valueOr("<unread>"), "a49");
    EXPECT_EQ(Storage::readFile(b).valueOr("<unread>"), big + "49");

    // A save made at once after a queued one is the one that stays.
    ASSERT_TRUE(Storage::writeFileLater(a, big));
    ASSERT_TRUE(Storage::writeFileAtomic(a, "at once"));
    // A removal is not undone by the save queued before it.
    ASSERT_TRUE(Storage::writeFileLater(gone, big));
    ASSERT_TRUE(Storage::removeFile(gone));
    EXPECT_FALSE(Storage::exists(gone));
    // A job runs after what was queued before it, and its own saves are made at once.
    ASSERT_TRUE(Storage::writeFileLater(path("c.save"), "c"));
    std::string seenByJob;
    Storage::runLater([&] {
        seenByJob = Storage::readFile(path("c.save")).valueOr("<unread>");
        Storage::writeFileAtomic(path("d.save"), "from the job");
    });
    EXPECT_TRUE(Storage::flushWrites());
    EXPECT_EQ(seenByJob, "c");
    EXPECT_EQ(slurp("a.save"), "at once");
    EXPECT_EQ(slurp("c.save"), "c");
    EXPECT_EQ(slurp("d.save"), "from the job");
    EXPECT_EQ(rawEntries(dir_), (std::vector<std::string>{"a.save", "b.save", "c.save", "d.save"}));
    EXPECT_TRUE(errors_.empty());
    // Every completed replace was heard of, on this thread, the job's save included.
    EXPECT_NE(std::find(replaced.begin(), replaced.end(), path("d.save")), replaced.end());
    EXPECT_EQ(replaced.back(), path("d.save"));

    // Turned off, saves are made at once again.
    Storage::setBackgroundWrites(false);
    ASSERT_TRUE(Storage::writeFileLater(path("c.save"), "now"));
    EXPECT_EQ(slurp("c.save"), "now");
    Storage::setReplacedHook({});
}

// A failed save in the background, and a job that logs: the old file stays, and the problem
// comes back once, on the main thread, when the game flushes.
TEST_F(StorageTest, AFailedBackgroundSaveKeepsTheOldFileAndIsLoggedOnceAtTheFlush) {
    ASSERT_TRUE(Storage::writeFileAtomic(path("m.save"), "old"));
    Storage::setBackgroundWrites(true);
    StorageFaults f;
    f.failRename = true;
    Storage::setFaults(f);
    EXPECT_TRUE(Storage::writeFileLater(path("m.save"), "new")); // queued: the failure comes later
    Storage::clearFaults();
    Storage::runLater([] { Log::error("a job could not do its part"); });
    EXPECT_FALSE(Storage::flushWrites());
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_NE(errors_[0].find(path("m.save")), std::string::npos) << errors_[0];
    EXPECT_NE(errors_[0].find("rename failed"), std::string::npos) << errors_[0];
    EXPECT_EQ(errors_[1], "a job could not do its part");
    EXPECT_EQ(slurp("m.save"), "old");
    EXPECT_EQ(rawEntries(dir_), std::vector<std::string>{"m.save"});
    // The next save goes through, and the failures are not reported twice.
    EXPECT_TRUE(Storage::writeFileLater(path("m.save"), "newer"));
    EXPECT_TRUE(Storage::flushWrites());
    EXPECT_EQ(slurp("m.save"), "newer");
    EXPECT_EQ(errors_.size(), 2u);
    Storage::setBackgroundWrites(false);
}

// What a frame queues waits for the frame's end, so a file saved three times in it (with the
// frame's work between the saves) is written once; an idle job goes after what was queued
// later; and the flush that leaves idle jobs waits for the saves, not for a running idle job.
TEST_F(StorageTest, AFrameWritesEachFileOnceAndIdleJobsWaitForEverythingElse) {
    std::vector<std::string> replaced;
    Storage::setReplacedHook([&](const std::string& p) { replaced.push_back(p); });
    Storage::setBackgroundWrites(true);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Storage::writeFileLater(path("m.save"), "m" + std::to_string(i)));
        usleep(20'000); // the rest of the frame: time enough for a writer that did not wait
    }
    Storage::releaseWrites();
    EXPECT_TRUE(Storage::flushWrites());
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), path("m.save")), 1);
    EXPECT_EQ(slurp("m.save"), "m3");

    // Queued first, run last: after a save and a job queued behind it.
    std::string seenByIdleJob, later;
    Storage::runWhenIdle([&] { seenByIdleJob = Storage::readFile(path("o.save")).valueOr("<none>") + "/" + later; });
    ASSERT_TRUE(Storage::writeFileLater(path("o.save"), "o"));
    Storage::runLater([&] { later = "job"; });
    EXPECT_TRUE(Storage::flushWrites());
    EXPECT_EQ(seenByIdleJob, "o/job");

    // An idle job that cannot finish yet: the leaving flush waits for a save queued with it,
    // and for one queued behind it once it runs, but not for the idle job itself.
    std::promise<void> gateOpened;
    std::shared_future<void> gate = gateOpened.get_future().share();
    std::once_flag openedOnce;
    auto openGate = [&] { std::call_once(openedOnce, [&] { gateOpened.set_value(); }); };
    std::atomic<bool> started{false}, finished{false};
    Storage::runWhenIdle([&] {
        started = true;
        gate.wait();
        finished = true;
    });
    ASSERT_TRUE(Storage::writeFileLater(path("s.save"), "s"));
    // Should a flush wait for the idle job after all, the test fails after ten seconds instead
    // of hanging.
    std::thread watchdog([&] {
        if (gate.wait_for(std::chrono::seconds(10)) != std::future_status::ready) openGate();
    });
    EXPECT_TRUE(Storage::flushWrites(Storage::IdleJobs::Leave));
    EXPECT_EQ(slurp("s.save"), "s");
    while (!started) Storage::releaseWrites();
    EXPECT_TRUE(Storage::flushWrites(Storage::IdleJobs::Leave));
    EXPECT_FALSE(finished) << "the flush waited for the idle job";
    ASSERT_TRUE(Storage::writeFileLater(path("u.save"), "u"));
    std::thread opener([&] {
        usleep(50'000);
        openGate();
    });
    EXPECT_TRUE(Storage::flushWrites(Storage::IdleJobs::Leave));
    EXPECT_EQ(slurp("u.save"), "u") << "the flush left before the save queued behind the idle job";
    opener.join();
    watchdog.join();
    EXPECT_TRUE(Storage::flushWrites());
    EXPECT_TRUE(finished);
    EXPECT_TRUE(errors_.empty());
    Storage::setBackgroundWrites(false);
    Storage::setReplacedHook({});
}

// The content of generation n of file k: its header names both, the rest makes it big enough
// that kills land in the middle of writing it.
std::string generation(int file, long n) {
    std::string header = std::to_string(file) + ":" + std::to_string(n) + "\n";
    return header + std::string(48 * 1024, static_cast<char>('a' + (n + file) % 26));
}

// A child saves three files through the background writer as fast as it can (each several
// times between flushes), flushing now and then and noting each generation only after its
// flush returned; the parent kills it at a random moment, again and again. Every file must be
// whole (some generation, exactly), never older than the last noted flush, and whatever
// temporary a kill left stays out of sight.
TEST_F(StorageTest, BackgroundSavesKilledAtRandomMomentsLeaveWholeFilesNeverOlderThanAFlush) {
    const std::string flushed = path("flushed.txt");
    const int files = 3;
    auto fileName = [](int k) { return "model" + std::to_string(k) + ".save"; };
    engine::RandomGenerator delays(20261224);
    long start = 0; // each child continues the generations where the last one was killed
    int caughtMidSave = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t child = fork();
        ASSERT_NE(child, -1) << std::strerror(errno);
        if (child == 0) {
            engine::Services services; // the child's own writer thread
            Storage::setBackgroundWrites(true);
            const int fd = ::open(flushed.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            if (fd < 0) _exit(4);
            for (long n = start + 1;; ++n) {
                for (int k = 0; k < files; ++k)
                    if (!Storage::writeFileLater(path(fileName(k)), generation(k, n))) _exit(3);
                // A generation is a frame of the game, and every other flush is the one before
                // a scene wakes.
                Storage::releaseWrites();
                if (n % 5 == 0) {
                    if (!Storage::flushWrites(n % 10 == 0 ? Storage::IdleJobs::Finish : Storage::IdleJobs::Leave)) _exit(5);
                    const std::string note = std::to_string(n) + "\n";
                    if (::write(fd, note.data(), note.size()) != static_cast<ssize_t>(note.size())) _exit(6);
                }
            }
        }
        // Every other round the clock starts only once the child has noted a flush, so that on
        // a loaded machine some children get past their start-up; the other rounds kill at any
        // moment, start-up included.
        if (round % 2 == 1) killtest::waitForGrowth(flushed, killtest::fileBytes(flushed), child);
        usleep(static_cast<useconds_t>(delays.range(0, 6'000)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

        long lastFlushed = 0;
        {
            std::istringstream in(slurp("flushed.txt"));
            for (std::string l; std::getline(in, l);)
                if (!l.empty()) lastFlushed = std::stol(l);
        }
        for (int k = 0; k < files; ++k) {
            const Result<std::string> now = Storage::readFile(path(fileName(k)));
            if (!now) {
                ASSERT_EQ(lastFlushed, 0) << "file " << k << " missing after a flush, round " << round;
                continue;
            }
            const std::string& text = now.value();
            const std::string expectPrefix = std::to_string(k) + ":";
            ASSERT_EQ(text.compare(0, expectPrefix.size(), expectPrefix), 0) << "round " << round;
            const long gen = std::stol(text.substr(expectPrefix.size()));
            ASSERT_EQ(text, generation(k, gen)) << "file " << k << " round " << round << ": mixed or truncated";
            ASSERT_GE(gen, lastFlushed) << "file " << k << " older than its last flush, round " << round;
            start = std::max(start, gen);
        }
        int temporaries = 0;
        for (const std::string& name : rawEntries(dir_))
            if (Storage::isTemporaryName(name)) ++temporaries;
        EXPECT_EQ(Storage::removeStrayTemporaries(dir_), temporaries);
        if (temporaries > 0) ++caughtMidSave;
        start = std::max(start, lastFlushed);
    }
    // Without kills in the middle of a save and finished flushes the loop tested nothing.
    EXPECT_GT(caughtMidSave, 0);
    EXPECT_GT(start, 0);
    RecordProperty("killed_mid_save", caughtMidSave);
    RecordProperty("last_generation", static_cast<int>(start));
    EXPECT_EQ(Log::errorCount(), 0);
}

} // namespace
