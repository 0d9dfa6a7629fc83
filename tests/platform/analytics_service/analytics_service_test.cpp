// The analytics service: events on disk before the call returns, delivery to the sink, ids
// that never repeat, recovery from torn and garbage records, the queue cap, and a loop of
// kills at random moments that must lose no accepted event.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/analytics_service/analytics_service.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/services.h"
#include "platform/core/trace.h"
#include "platform/json/json.h"
#include "platform/storage/storage.h"
#include "../kill_child_support.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const fs::path& p) {
    std::vector<std::string> out;
    std::istringstream in(slurp(p));
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

std::string record(uint64_t id, const std::string& name) {
    return "{\"eventId\":" + std::to_string(id) + ",\"ts\":0,\"kind\":\"design\",\"name\":\"" + name + "\"}";
}

struct AnalyticsServiceTest : ::testing::Test {
    fs::path dir;
    AnalyticsService svc;

    void SetUp() override {
        // Kills and restarts need no real disk: shared memory keeps the loop below fast.
        std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/zoraz-analytics-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
        dir = tmpl;
        Log::setConsoleEnabled(false);
        Log::resetCounts();
        AnalyticsServiceSettings s;
        s.folder = dir.string();
        svc.configure(s);
    }
    void TearDown() override {
        svc.shutdown();
        Log::setConsoleEnabled(true);
        Trace::captureInMemory(false);
        Trace::clearCaptured();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path queue() const { return dir / AnalyticsService::kQueueFile; }
    fs::path sink() const { return dir / AnalyticsService::kSinkFile; }
    void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    // Event id -> number of times in the sink, checking every sink line is a whole record.
    std::map<uint64_t, int> sinkIds() {
        std::map<uint64_t, int> ids;
        for (auto& l : lines(sink())) {
            auto r = parseJson(l);
            EXPECT_TRUE(r.ok) << l;
            if (r.ok) ids[r.value["eventId"].get<uint64_t>()]++;
        }
        return ids;
    }

    void killAtRandomMoments(bool background);
};

TEST_F(AnalyticsServiceTest, EventsBeforeInitialisationAreRefused) {
    EXPECT_EQ(svc.designEvent("GameLaunched"), 0u);
    EXPECT_EQ(Log::warningCount(), 1);
    EXPECT_FALSE(fs::exists(queue()));
}

TEST_F(AnalyticsServiceTest, AnAcceptedEventIsQueuedBeforeTheCallReturnsThenDelivered) {
    ASSERT_TRUE(svc.initialize());
    const uint64_t id = svc.designEvent("Session:0:Started", 0.0f);
    ASSERT_NE(id, 0u);
    auto q = lines(queue());
    ASSERT_EQ(q.size(), 1u);
    auto r = parseJson(q[0]);
    ASSERT_TRUE(r.ok) << q[0];
    EXPECT_EQ(r.value["eventId"], id);
    EXPECT_EQ(r.value["kind"], "design");
    EXPECT_EQ(r.value["name"], "Session:0:Started");
    EXPECT_EQ(r.value["value"], 0);
    EXPECT_TRUE(lines(sink()).empty());

    EXPECT_EQ(svc.deliver(), 1u);
    EXPECT_TRUE(lines(queue()).empty());
    auto s = lines(sink());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], q[0]);
    EXPECT_EQ(svc.deliver(), 0u);
}

// With background writes, the flush before a scene wakes leaves the delivery for later: the
// accepted event is on disk by then, and in the sink (once) after the next full flush, however
// many frames asked for a delivery in between.
TEST_F(AnalyticsServiceTest, WithBackgroundWritesAnEventIsOnDiskAtEveryFlushAndDeliveredOnce) {
    Storage::setBackgroundWrites(true);
    ASSERT_TRUE(svc.initialize());
    const uint64_t id = svc.designEvent("Levels:0:Started", 1.0f);
    ASSERT_NE(id, 0u);
    for (int frame = 0; frame < 3; ++frame) {
        svc.deliver();
        Storage::releaseWrites();
    }
    EXPECT_TRUE(Storage::flushWrites(Storage::IdleJobs::Leave));
    // The delivery may be under way now: the event is in the queue, the sink or, between the
    // two steps of a delivery, both.
    const std::string record = "{\"eventId\":" + std::to_string(id) + ",";
    int found = 0;
    for (const fs::path& file : {queue(), sink()})
        for (const std::string& l : lines(file)) found += l.rfind(record, 0) == 0;
    EXPECT_GE(found, 1) << "the accepted event is on disk nowhere";
    EXPECT_TRUE(Storage::flushWrites());
    EXPECT_TRUE(lines(queue()).empty());
    EXPECT_EQ(sinkIds(), (std::map<uint64_t, int>{{id, 1}}));
    EXPECT_EQ(svc.queuedCount(), 0u);
    Storage::setBackgroundWrites(false);
}

TEST_F(AnalyticsServiceTest, EachKindWritesItsArgumentsToFileAndTrace) {
    Trace::clearCaptured();
    Trace::captureInMemory(true);
    ASSERT_TRUE(svc.initialize());
    svc.progressionEvent(AnalyticsProgressStatus::Fail, "Level 3");
    svc.designEvent("GameLaunched");
    svc.designEvent("Levels:0:Completed", 12.5f);
    svc.resourceEvent(AnalyticsFlow::Sink, "coins", 40.0f, "shop", "hat \"red\"");
    const std::vector<std::string> expected = {
        R"({"kind":"progression","status":"Fail","name":"Level 3"})",
        R"({"kind":"design","name":"GameLaunched"})",
        R"({"kind":"design","name":"Levels:0:Completed","value":12.5})",
        R"({"kind":"resource","flow":"Sink","amount":40,"currency":"coins","type":"shop","id":"hat \"red\""})",
    };
    auto q = lines(queue());
    const auto& tr = Trace::captured();
    ASSERT_EQ(q.size(), expected.size());
    ASSERT_EQ(tr.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // File: {"eventId":N,"ts":T, <arguments>}; trace: {"f":F,"ev":"analytics", <arguments>}.
        const std::string args = expected[i].substr(1);
        EXPECT_NE(q[i].find("\"eventId\":" + std::to_string(i + 1) + ","), std::string::npos) << q[i];
        EXPECT_EQ(q[i].substr(q[i].size() - args.size()), args);
        EXPECT_EQ(tr[i].substr(tr[i].find("\"ev\":\"analytics\",") + 17), args);
    }
}

TEST_F(AnalyticsServiceTest, IdsKeepGrowingAcrossRestartsEvenWithAnEmptiedSink) {
    ASSERT_TRUE(svc.initialize());
    uint64_t last = 0;
    for (int i = 0; i < 3; ++i) {
        uint64_t id = svc.designEvent("e");
        EXPECT_GT(id, last);
        last = id;
    }
    svc.deliver();
    svc.shutdown();
    fs::remove(sink());  // whoever reads the sink may clear it
    ASSERT_TRUE(svc.initialize());
    EXPECT_GT(svc.designEvent("after restart"), last);
}

TEST_F(AnalyticsServiceTest, WithoutTheCounterFileIdsContinueAboveTheOnesOnFile) {
    put(queue(), record(7001, "queued") + "\n");
    put(sink(), record(7000, "delivered") + "\n");
    ASSERT_TRUE(svc.initialize());
    EXPECT_EQ(svc.designEvent("next"), 7002u);
}

struct RecoveryCase {
    const char* name;
    std::string sinkBefore;
    std::string queueBefore;
    std::vector<uint64_t> sinkAfter;  // ids in sink order
    int warnings;
};

TEST_F(AnalyticsServiceTest, StartUpRecoversWhatAKillLeftBehind) {
    const std::string r1 = record(1, "a"), r2 = record(2, "b"), r3 = record(3, "c");
    const RecoveryCase cases[] = {
        {"torn last queue line", "", r1 + "\n" + r2.substr(0, 9), {1}, 1},
        {"garbage line in the middle", "", r1 + "\n#!garbage\n" + r3 + "\n", {1, 3}, 1},
        {"record without an id", "", r1 + "\n{\"kind\":\"design\"}\n", {1}, 1},
        {"empty lines", "", "\n" + r1 + "\n\n" + r2 + "\n", {1, 2}, 0},
        {"delivered but not yet removed", r1 + "\n" + r2 + "\n", r1 + "\n" + r2 + "\n" + r3 + "\n", {1, 2, 3}, 0},
        {"torn sink line still queued", r1 + "\n" + r2.substr(0, 12), r2 + "\n" + r3 + "\n", {1, 2, 3}, 1},
        {"complete record without its line break", "", r1 + "\n" + r2, {1, 2}, 0},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        svc.shutdown();
        fs::remove(sink());
        fs::remove(queue());
        fs::remove(dir / AnalyticsService::kIdFile);
        if (!c.sinkBefore.empty()) put(sink(), c.sinkBefore);
        put(queue(), c.queueBefore);
        Log::resetCounts();
        ASSERT_TRUE(svc.initialize());
        EXPECT_EQ(Log::warningCount(), c.warnings);
        EXPECT_EQ(Log::errorCount(), 0);
        std::vector<uint64_t> ids;
        for (auto& l : lines(sink())) {
            auto r = parseJson(l);
            ASSERT_TRUE(r.ok) << l;
            ids.push_back(r.value["eventId"].get<uint64_t>());
        }
        EXPECT_EQ(ids, c.sinkAfter);
        EXPECT_TRUE(lines(queue()).empty());
        // A new event after recovery lands on a line of its own.
        const uint64_t id = svc.designEvent("after");
        ASSERT_NE(id, 0u);
        auto q = lines(queue());
        ASSERT_EQ(q.size(), 1u);
        EXPECT_TRUE(parseJson(q[0]).ok) << q[0];
    }
}

TEST_F(AnalyticsServiceTest, AFullQueueDropsTheOldestAndSaysHowMany) {
    AnalyticsServiceSettings s;
    s.folder = dir.string();
    s.queueCap = 5;
    svc.configure(s);
    fs::create_directory(sink());  // the sink cannot be written: events pile up
    ASSERT_TRUE(svc.initialize());
    std::vector<uint64_t> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(svc.designEvent("e" + std::to_string(i)));
        ASSERT_NE(ids.back(), 0u);
        svc.deliver();
    }
    EXPECT_EQ(svc.queuedCount(), 5u);
    EXPECT_EQ(svc.droppedCount(), 3u);
    fs::remove(sink());
    size_t delivered = 0;
    for (int i = 0; i < 2000 && delivered == 0; ++i) delivered = svc.deliver();
    EXPECT_EQ(delivered, 5u);
    auto got = sinkIds();
    std::map<uint64_t, int> want;
    for (size_t i = 3; i < ids.size(); ++i) want[ids[i]] = 1;
    EXPECT_EQ(got, want);
    EXPECT_GE(Log::warningCount(), 2);  // when dropping began, and the count after delivery
}

TEST_F(AnalyticsServiceTest, ATornQueueLineNeverSwallowsLaterEventsWhileTheSinkIsDown) {
    put(queue(), record(1, "a") + "\n" + record(2, "b").substr(0, 15));
    fs::create_directory(sink());
    ASSERT_TRUE(svc.initialize());
    const uint64_t id = svc.designEvent("later");
    ASSERT_NE(id, 0u);
    svc.shutdown();
    fs::remove(sink());
    ASSERT_TRUE(svc.initialize());
    auto got = sinkIds();
    EXPECT_EQ(got, (std::map<uint64_t, int>{{1, 1}, {id, 1}}));
}

TEST_F(AnalyticsServiceTest, AnUnusableFolderRefusesEvents) {
    put(dir / "file", "x");
    AnalyticsServiceSettings s;
    s.folder = (dir / "file" / "below").string();
    svc.configure(s);
    EXPECT_FALSE(svc.initialize());
    EXPECT_EQ(svc.designEvent("e"), 0u);
    EXPECT_GE(Log::errorCount(), 1);
}

TEST_F(AnalyticsServiceTest, LinksAndOtherNonRegularFilesInPlaceOfItsFilesAreRefused) {
    // A foreign file the links point at: it must be neither truncated nor appended to.
    const fs::path foreign = dir / "foreign.txt";
    const std::string foreignText = "someone else's file\n";
    struct Case { const char* name; std::function<void()> make; };
    const Case cases[] = {
        {"sink is a symlink", [&] { fs::create_symlink(foreign, sink()); }},
        {"queue is a symlink", [&] { fs::create_symlink(foreign, queue()); }},
        {"sink is a FIFO", [&] { ASSERT_EQ(::mkfifo(sink().c_str(), 0644), 0); }},
        {"queue is a FIFO", [&] { ASSERT_EQ(::mkfifo(queue().c_str(), 0644), 0); }},
        {"sink is a folder", [&] { fs::create_directory(sink()); }},
    };
    for (const Case& c : cases) {
        svc.shutdown();
        for (const fs::path& p : {sink(), queue(), dir / AnalyticsService::kIdFile}) fs::remove_all(p);
        put(foreign, foreignText);
        c.make();
        Log::resetCounts();
        svc.initialize();  // returns at once: nothing blocks on a FIFO
        const uint64_t id = svc.designEvent("e");
        svc.deliver();
        EXPECT_EQ(slurp(foreign), foreignText) << c.name;
        EXPECT_GE(Log::errorCount(), 1) << c.name;
        // The event is kept by the file that still works (or refused with a log line): never
        // written through the link.
        if (id != 0) {
            std::string kept;
            for (const fs::path& p : {queue(), sink()})
                if (fs::is_regular_file(fs::symlink_status(p))) kept += slurp(p);
            EXPECT_NE(kept.find("\"eventId\":" + std::to_string(id)), std::string::npos) << c.name;
        }
    }
}

TEST_F(AnalyticsServiceTest, IdsAtTheTopOfTheRangeAreRefusedNeverWrapped) {
    put(dir / AnalyticsService::kIdFile, "18446744073709551614");
    ASSERT_TRUE(svc.initialize());
    EXPECT_EQ(svc.designEvent("last one"), 18446744073709551614u);
    EXPECT_EQ(svc.designEvent("past the end"), 0u);
    EXPECT_EQ(svc.designEvent("again"), 0u);
    EXPECT_EQ(Log::errorCount(), 1) << "said once";
    svc.deliver();
    EXPECT_EQ(sinkIds(), (std::map<uint64_t, int>{{18446744073709551614u, 1}}));

    // An id at the very top already in the sink: nothing left to hand out, nothing reused.
    svc.shutdown();
    fs::remove(dir / AnalyticsService::kIdFile);
    put(sink(), record(18446744073709551615u, "top") + "\n");
    ASSERT_TRUE(svc.initialize());
    EXPECT_EQ(svc.designEvent("e"), 0u);
}

TEST_F(AnalyticsServiceTest, TheSinkIsCappedAndRotationLosesNoUndeliveredEvent) {
    AnalyticsServiceSettings s;
    s.folder = dir.string();
    s.sinkCapBytes = 2000;
    svc.configure(s);
    ASSERT_TRUE(svc.initialize());
    std::vector<uint64_t> ids;
    for (int i = 0; i < 200; ++i) {
        ids.push_back(svc.designEvent("Level:" + std::to_string(i) + ":Completed"));
        if (i % 3 == 0) svc.deliver();
    }
    svc.deliver();
    // Two parts at most, each a little over the cap at worst (one delivery past it).
    const fs::path old = dir / AnalyticsService::kOldSinkFile;
    ASSERT_TRUE(fs::exists(old));
    EXPECT_LT(fs::file_size(sink()), 2u * 2000u);
    EXPECT_LT(fs::file_size(old), 2u * 2000u);
    // What is in the two parts is in id order, ends with the last event, and nothing repeats.
    std::vector<uint64_t> seen;
    for (const fs::path& p : {old, sink()})
        for (auto& l : lines(p)) seen.push_back(parseJson(l).value["eventId"].get<uint64_t>());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::set<uint64_t>(seen.begin(), seen.end()).size(), seen.size());
    EXPECT_EQ(seen.back(), ids.back());

    // A kill right after a rotation (new sink still empty) with events still queued: they are
    // delivered once, and the ones already in the older part are not delivered again.
    svc.shutdown();
    fs::rename(sink(), old);
    put(queue(), record(ids.back(), "already delivered") + "\n" + record(ids.back() + 1000, "undelivered") + "\n");
    ASSERT_TRUE(svc.initialize());
    EXPECT_EQ(sinkIds(), (std::map<uint64_t, int>{{ids.back() + 1000, 1}}));
}

// A child sends events and notes each id only after the call returned (with background writes:
// only after the flush that followed it returned); the parent kills it at a random moment,
// again and again. Each child starts by recovering what the last one left.
void AnalyticsServiceTest::killAtRandomMoments(bool background) {
    const fs::path accepted = dir / "accepted.txt";
    RandomGenerator rng(20260101);
    const int rounds = 100;
    for (int round = 0; round < rounds; ++round) {
        // A background child notes its ids only at its flushes: it needs longer to note some.
        const int delayMicros = rng.range(0, background ? 12000 : 4000);
        pid_t pid = fork();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            Services services;  // the child's own state (and writer thread)
            Storage::setBackgroundWrites(background);
            AnalyticsService child;
            AnalyticsServiceSettings s;
            s.folder = dir.string();
            s.idBlock = 7;  // small blocks: kills also land while the counter is written
            s.sinkCapBytes = 0;  // keep every delivered record in one file for the check below
            child.configure(s);
            if (!child.initialize()) _exit(3);
            int fd = ::open(accepted.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            if (fd < 0) _exit(4);
            std::string unflushed;
            for (int i = 0;; ++i) {
                uint64_t id = (i % 3 == 0) ? child.designEvent("Levels:" + std::to_string(i) + ":Started", 1.5f)
                                           : child.progressionEvent(AnalyticsProgressStatus::Start, "Level 1");
                if (id == 0) _exit(5);
                unflushed += std::to_string(id) + "\n";
                if (i % 4 == 3) child.deliver();
                Storage::releaseWrites();  // the end of a frame
                if (background && i % 8 != 7) continue;
                // Every other flush is the one before a scene wakes, which leaves deliveries.
                if (!Storage::flushWrites(i % 16 == 7 ? Storage::IdleJobs::Leave : Storage::IdleJobs::Finish)) _exit(7);
                if (::write(fd, unflushed.data(), unflushed.size()) != static_cast<ssize_t>(unflushed.size())) _exit(6);
                unflushed.clear();
                if (i > 5000) _exit(0);
            }
        }
        // Every other round the clock starts only once the child has noted its first ids, so
        // that on a loaded machine some children still get past their start-up; the other rounds
        // kill at any moment, start-up and recovery included.
        if (round % 2 == 1) killtest::waitForGrowth(accepted, killtest::fileBytes(accepted), pid);
        timespec ts{0, static_cast<long>(delayMicros) * 1000};
        nanosleep(&ts, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "child failed with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    // The last restart delivers whatever is left (into the one sink file, as the children did).
    AnalyticsServiceSettings last;
    last.folder = dir.string();
    last.sinkCapBytes = 0;
    svc.configure(last);
    ASSERT_TRUE(svc.initialize());
    svc.deliver();

    std::vector<uint64_t> acceptedIds;
    {
        std::istringstream in(slurp(accepted));
        std::string l;
        while (std::getline(in, l))
            if (!l.empty()) acceptedIds.push_back(std::stoull(l));
    }
    ASSERT_GT(acceptedIds.size(), 50u) << "the children hardly ran";
    for (size_t i = 1; i < acceptedIds.size(); ++i)
        ASSERT_LT(acceptedIds[i - 1], acceptedIds[i]) << "ids must keep growing across restarts";

    // Every line of the sink is a whole record; records sharing an id are the same record (a
    // duplicate to drop by id); every accepted id is there.
    std::map<uint64_t, std::string> byId;
    int duplicates = 0;
    for (auto& l : lines(sink())) {
        auto r = parseJson(l);
        ASSERT_TRUE(r.ok) << "unreadable sink line: " << l;
        const uint64_t id = r.value["eventId"].get<uint64_t>();
        auto [it, fresh] = byId.emplace(id, l);
        if (!fresh) {
            ++duplicates;
            EXPECT_EQ(it->second, l) << "two different records share id " << id;
        }
    }
    int missing = 0;
    for (uint64_t id : acceptedIds)
        if (!byId.count(id)) ++missing;
    EXPECT_EQ(missing, 0) << "of " << acceptedIds.size() << " accepted ids";
    EXPECT_TRUE(lines(queue()).empty());
    RecordProperty("accepted", static_cast<int>(acceptedIds.size()));
    RecordProperty("duplicates", duplicates);
}

TEST_F(AnalyticsServiceTest, KilledAtRandomMomentsNoAcceptedEventIsLost) { killAtRandomMoments(false); }

// The writer thread owns the files between flushes: nothing accepted before a flush returned
// may be lost, and what a kill interrupted is recovered like any torn record.
TEST_F(AnalyticsServiceTest, KilledAtRandomMomentsWithBackgroundWritesNoFlushedEventIsLost) {
    killAtRandomMoments(true);
}

} // namespace
