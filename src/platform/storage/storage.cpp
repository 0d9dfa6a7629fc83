#include "platform/storage/storage.h"

#include "platform/core/log.h"
#include "platform/core/services.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <filesystem>
#include <functional>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace {

class BackgroundWriter;

struct StorageState {
    std::string storageFolder;
    bool storageFolderChosen = false;
    std::string dataFolder;
    bool dataFolderChosen = false;
    StorageFaults faults;
    std::function<void(const std::string&)> replacedHook;
    bool backgroundWrites = false;
    // Last member, so it goes first: the writer finishes what is queued, then ends.
    std::unique_ptr<BackgroundWriter> writer;
    ~StorageState();
};
StorageState& st() { return Services::current().get<StorageState>(); }
std::atomic<unsigned> g_tempCounter{0};

// What the job running on the writer thread uses instead of the engine's state: a save made
// from inside a job (Storage::writeFileAtomic) takes its faults from here and leaves its path
// for the main thread's replaced hook.
struct WriterContext {
    StorageFaults faults;
    std::vector<std::string> replaced;
};
thread_local WriterContext* t_writer = nullptr;

std::string reason(int err) { return std::strerror(err); }

// Creates dir and its parents. Returns an empty string on success, else the reason.
std::string makeFolders(const std::string& dir) {
    if (dir.empty()) return "empty folder name";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        // create_directories reports an error for some already-existing folders
        // (e.g. through a symlink); what matters is whether a folder is there now.
        std::error_code statEc;
        if (std::filesystem::is_directory(dir, statEc)) return {};
        return ec.message();
    }
    if (!std::filesystem::is_directory(dir, ec)) return "exists and is not a folder";
    return {};
}

int openRetry(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The problem of a failed system call on `file`: "<file>: [<what>: ]<reason of err>".
Problem failure(const std::string& file, const std::string& what, int err) {
    return fail(file, "", what.empty() ? reason(err) : what + ": " + reason(err));
}

// The write() call of the atomic save, with the fault seam in front of it.
class FaultyWriter {
public:
    explicit FaultyWriter(const StorageFaults& faults) : faults_(faults) {}

    ssize_t write(int fd, const char* data, std::size_t size) {
        if (faults_.interruptWrites) {
            interruptNext_ = !interruptNext_;
            if (interruptNext_) {
                errno = EINTR;
                return -1;
            }
        }
        if (faults_.failWriteAfterBytes >= 0) {
            const auto limit = static_cast<std::uint64_t>(faults_.failWriteAfterBytes);
            if (written_ >= limit) {
                errno = ENOSPC;
                return -1;
            }
            size = static_cast<std::size_t>(std::min<std::uint64_t>(size, limit - written_));
        }
        if (faults_.maxBytesPerWrite > 0) size = std::min(size, faults_.maxBytesPerWrite);
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) written_ += static_cast<std::uint64_t>(n);
        return n;
    }

private:
    const StorageFaults& faults_;
    bool interruptNext_ = false;
    std::uint64_t written_ = 0;
};

// Owns the temporary file until it has been renamed over the target: whatever way the
// save ends early, the descriptor is closed and the file removed.
struct TempFile {
    std::string path;
    int fd = -1;
    bool renamed = false;

    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!renamed && !path.empty()) ::unlink(path.c_str());
    }

    // Removes the file now so a failure to do so can be reported with the save's error.
    std::string removeNow() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (renamed || path.empty()) return {};
        std::string problem;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            const int err = errno;
            problem = "; could not remove the temporary file " + path + ": " + reason(err);
        }
        path.clear();
        return problem;
    }
};

bool fsyncRetry(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// One save on its way: the temporary file, written and flushed, waiting to be renamed over
// the target. A failed step gives the one error to report (path and reason); the temporary
// file is removed then.
struct PendingSave {
    std::string path;
    std::string folder;  // the target's folder, flushed after the rename
    TempFile temp;
    std::string problem;

    // step is a string_view so that building it cannot disturb errno before it is read.
    bool fail(std::string_view step, int err) {
        problem = "Storage: cannot save " + path + ": ";
        problem += step;
        problem += ": " + reason(err);
        problem += temp.removeNow();
        return false;
    }
};

// Writes content to a temporary file next to path, not flushed yet (finishTemp does that).
bool writeTemp(PendingSave& save, std::string_view content, const StorageFaults& faults) {
    const std::string& path = save.path;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return save.fail("not a file name", EINVAL);
    // The temporary file sits in the target's folder: rename is only atomic within one
    // file system, and only the same folder is sure to be on the same one.
    const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    save.folder = ".";
    if (slash == 0) {
        save.folder = "/";
    } else if (slash != std::string::npos) {
        save.folder = path.substr(0, slash);
    }

    TempFile& temp = save.temp;
    const std::string stem = prefix + "." + name + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.path = stem + std::to_string(g_tempCounter.fetch_add(1) + 1) + ".tmp";
        temp.fd = openRetry(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (temp.fd >= 0 || errno != EEXIST) break;
    }
    if (temp.fd < 0) {
        const int err = errno;
        const std::string step = "cannot create the temporary file " + temp.path;
        temp.path.clear(); // never created, nothing to remove
        return save.fail(step, err);
    }

    FaultyWriter writer(faults);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = writer.write(temp.fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return save.fail("write failed", errno);
        }
        if (n == 0) return save.fail("write made no progress", EIO);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Flushes the temporary file of writeTemp to disk and closes it.
bool finishTemp(PendingSave& save, const StorageFaults& faults) {
    TempFile& temp = save.temp;
    if (faults.failFsync) return save.fail("fsync failed", EIO);
    if (!fsyncRetry(temp.fd)) return save.fail("fsync failed", errno);

    // Linux releases the descriptor even when close reports an error, so never retry it.
    const int closeRc = ::close(temp.fd);
    const int closeErr = errno;
    temp.fd = -1;
    if (faults.failClose) return save.fail("close failed", EIO);
    if (closeRc != 0) return save.fail("close failed", closeErr);
    return true;
}

// Writes content to a temporary file next to path and flushes it to disk.
bool prepareSave(PendingSave& save, std::string_view content, const StorageFaults& faults) {
    return writeTemp(save, content, faults) && finishTemp(save, faults);
}

bool renameSave(PendingSave& save, const StorageFaults& faults) {
    if (faults.failRename) return save.fail("rename failed", EIO);
    if (::rename(save.temp.path.c_str(), save.path.c_str()) != 0) return save.fail("rename failed", errno);
    save.temp.renamed = true;
    return true;
}

// Without this the renames into folder may not survive a power loss. An empty text when the
// folder is flushed, else the step that failed and why.
std::string syncFolder(const std::string& folder, const StorageFaults& faults) {
    const int dirFd = openRetry(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return "new content written, but cannot open the folder to flush it: " + reason(errno);
    bool synced = !faults.failFolderFsync && fsyncRetry(dirFd);
    int syncErr = faults.failFolderFsync ? EIO : errno;
    // Some file systems cannot flush folders at all; there is nothing more to do there.
    if (!synced && (syncErr == EINVAL || syncErr == ENOTSUP)) synced = true;
    ::close(dirFd);
    if (!synced) return "new content written, but flushing the folder failed: " + reason(syncErr);
    return {};
}

// The whole atomic save. An empty text on success, else the one error to report (path and
// reason). Reaches no engine state, so the writer thread runs it too.
std::string writeAtomicImpl(const std::string& path, std::string_view content, const StorageFaults& faults) {
    PendingSave save;
    save.path = path;
    if (!prepareSave(save, content, faults) || !renameSave(save, faults)) return save.problem;
    const std::string folderProblem = syncFolder(save.folder, faults);
    if (!folderProblem.empty()) return "Storage: cannot save " + path + ": " + folderProblem;
    return {};
}

// Background saves (see storage.h). One writer thread takes what was queued in the order it
// was queued. A run of file saves is written as one batch: every temporary file is written
// and flushed, then they are renamed in queue order, then each folder is flushed once, so
// five saves into one folder cost six flushes instead of ten. A crash in the middle leaves
// the files renamed so far new and the rest old, exactly as five saves one after the other
// would. A job (runLater) ends a batch: it runs after everything queued before it is on disk.
// What is queued is held until release() (the end of the frame) hands it to the thread. A
// save queued while an older one of the same file still waits, held or handed over, replaces
// it and moves to the back: the file is written once, with its newest content, after
// everything queued before that content. Idle jobs (runWhenIdle) wait in a queue of their own
// that the thread takes from only when the main one is empty. Whoever reads, replaces or
// removes a file with a save in flight waits for it.
// The writer reaches no engine service: faults are copied into each save, messages are
// captured (Log::captureOnThisThread) and replayed by the main thread, and so are the paths
// for the replaced hook.
class BackgroundWriter {
public:
    ~BackgroundWriter() {
        release();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // The thread writes everything still queued before it ends: nothing queued is dropped.
        if (thread_.joinable()) thread_.join();
        // Nobody is left to log them to: the terminal at least shows them.
        for (const Log::Captured& m : messages_)
            std::fprintf(stderr, "[%s] %s\n", logLevelName(m.level), m.msg.c_str());
    }

    void queueSave(const std::string& path, std::string content, const StorageFaults& faults) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto sameFile = [&](const Job& j) { return !j.work && j.path == path; };
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), sameFile), jobs_.end());
        held_.erase(std::remove_if(held_.begin(), held_.end(), sameFile), held_.end());
        held_.push_back(Job{path, std::move(content), faults, {}, false});
    }

    void queueJob(std::function<void()> work, const StorageFaults& faults, bool idle) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.push_back(Job{{}, {}, faults, std::move(work), idle});
    }

    // Hands what was queued since the last call to the thread.
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (held_.empty()) return;
            for (Job& j : held_) (j.idle ? idleJobs_ : jobs_).push_back(std::move(j));
            held_.clear();
            startLocked();
        }
        wake_.notify_one();
    }

    // Blocks until no save of path is queued or being written.
    void settle(const std::string& path) {
        release();
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] {
            if (std::find(inFlight_.begin(), inFlight_.end(), path) != inFlight_.end()) return false;
            return std::none_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.path == path; });
        });
    }

    // Blocks until everything queued is done; with idleToo false, everything but the idle jobs
    // (one running included, unless something else waits behind it).
    void flush(bool idleToo) {
        release();
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] {
            if (!jobs_.empty()) return false;
            if (idleToo) return idleJobs_.empty() && !busy_;
            return !busy_ || runningIdle_;
        });
    }

    // What the writer has to hand over since the last call: its messages and the replaced paths.
    void take(std::vector<Log::Captured>& messages, std::vector<std::string>& replaced, int& failures) {
        std::lock_guard<std::mutex> lock(mutex_);
        messages.swap(messages_);
        replaced.swap(replaced_);
        failures = failures_;
        failures_ = 0;
    }

private:
    struct Job {
        std::string path;  // a save: the file and its content
        std::string content;
        StorageFaults faults;
        std::function<void()> work;  // else a job
        bool idle = false;           // a job that waits for everything else (runWhenIdle)
    };

    void startLocked() {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty() || !idleJobs_.empty(); });
            if (jobs_.empty() && idleJobs_.empty()) return; // stopping, and nothing left to write
            // The saves at the front make one batch; a job goes alone; an idle job only when
            // nothing else waits.
            std::deque<Job> batch;
            if (jobs_.empty()) {
                batch.push_back(std::move(idleJobs_.front()));
                idleJobs_.pop_front();
            } else if (jobs_.front().work) {
                batch.push_back(std::move(jobs_.front()));
                jobs_.pop_front();
            } else {
                while (!jobs_.empty() && !jobs_.front().work) {
                    batch.push_back(std::move(jobs_.front()));
                    jobs_.pop_front();
                }
            }
            runningIdle_ = batch.front().idle;
            inFlight_.clear();
            for (const Job& j : batch) inFlight_.push_back(j.path);
            busy_ = true;
            lock.unlock();

            std::vector<Log::Captured> messages;
            WriterContext context;
            int failures = 0;
            Log::captureOnThisThread(&messages);
            t_writer = &context;
            try {
                if (batch.front().work) {
                    context.faults = batch.front().faults;
                    batch.front().work();
                } else {
                    failures = writeBatch(batch, context.replaced, messages);
                }
            } catch (const std::exception& e) {
                messages.push_back({LogLevel::Error, std::string("Storage: a background write failed: ") + e.what()});
                ++failures;
            }
            t_writer = nullptr;
            Log::captureOnThisThread(nullptr);

            lock.lock();
            for (Log::Captured& m : messages) {
                if (m.level == LogLevel::Error && batch.front().work) ++failures;
                messages_.push_back(std::move(m));
            }
            for (std::string& p : context.replaced) replaced_.push_back(std::move(p));
            failures_ += failures;
            inFlight_.clear();
            busy_ = runningIdle_ = false;
            idle_.notify_all();
        }
    }

    // Temporary files a batch keeps open at a time.
    static constexpr std::size_t kOpenAtOnce = 32;

    static void startWritingOut(int fd) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        // Only a hint: a failure here shows up, if it matters, at the flush.
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
        (void)fd;
#endif
    }

    // Returns the number of saves that failed; their problems go to messages.
    static int writeBatch(std::deque<Job>& batch, std::vector<std::string>& replaced, std::vector<Log::Captured>& messages) {
        // Every temporary file is written and its writing-out started before the first is
        // flushed: the file system can then commit them together, and the flushes after the
        // first find little left to do. Each file is still flushed before anything is renamed.
        std::deque<PendingSave> saves;
        for (std::size_t from = 0; from < batch.size(); from += kOpenAtOnce) {
            const std::size_t to = std::min(batch.size(), from + kOpenAtOnce);
            for (std::size_t i = from; i < to; ++i) {
                PendingSave& s = saves.emplace_back();
                s.path = batch[i].path;
                if (writeTemp(s, batch[i].content, batch[i].faults)) startWritingOut(s.temp.fd);
                std::string().swap(batch[i].content); // written: its memory is not needed any more
            }
            for (std::size_t i = from; i < to; ++i)
                if (saves[i].problem.empty()) finishTemp(saves[i], batch[i].faults);
        }
        std::vector<std::string> folders;
        for (std::size_t i = 0; i < saves.size(); ++i) {
            PendingSave& s = saves[i];
            if (!s.problem.empty() || !renameSave(s, batch[i].faults)) continue;
            if (std::find(folders.begin(), folders.end(), s.folder) == folders.end()) folders.push_back(s.folder);
        }
        for (const std::string& folder : folders) {
            StorageFaults faults;
            for (std::size_t i = 0; i < saves.size(); ++i)
                if (saves[i].folder == folder && saves[i].temp.renamed) faults = batch[i].faults;
            const std::string problem = syncFolder(folder, faults);
            for (PendingSave& s : saves)
                if (s.folder == folder && s.temp.renamed && !problem.empty())
                    s.problem = "Storage: cannot save " + s.path + ": " + problem;
        }
        int failures = 0;
        for (PendingSave& s : saves) {
            if (s.problem.empty()) {
                replaced.push_back(s.path); // as for writeFileAtomic: complete saves only
                continue;
            }
            messages.push_back({LogLevel::Error, std::move(s.problem)});
            ++failures;
        }
        return failures;
    }

    std::mutex mutex_;
    std::condition_variable wake_; // something was queued, or the writer is to stop
    std::condition_variable idle_; // a batch or a job was finished
    std::deque<Job> held_;     // queued since the last release, not yet the thread's
    std::deque<Job> jobs_;     // the thread's, in order
    std::deque<Job> idleJobs_; // the thread's, once jobs_ is empty
    std::vector<std::string> inFlight_;
    bool busy_ = false;
    bool runningIdle_ = false;
    bool stop_ = false;
    std::vector<Log::Captured> messages_;
    std::vector<std::string> replaced_;
    int failures_ = 0;
    std::thread thread_; // last: started after the members it uses, joined first
};

StorageState::~StorageState() = default;

// Waits for a queued save of path, if there is one, before the caller touches the file. A
// job on the writer thread runs after everything queued before it and never waits.
void settle(const std::string& path) {
    if (t_writer) return;
    if (BackgroundWriter* w = st().writer.get()) w->settle(path);
}

// Logs what the writer kept for the main thread and tells the replaced hook; false when a
// background write failed since the last call.
bool handOver() {
    BackgroundWriter* w = st().writer.get();
    if (!w) return true;
    std::vector<Log::Captured> messages;
    std::vector<std::string> replaced;
    int failures = 0;
    w->take(messages, replaced, failures);
    Log::replay(messages);
    if (st().replacedHook)
        for (const std::string& p : replaced) st().replacedHook(p);
    return failures == 0;
}

bool isRegularEntry(const std::string& folder, const dirent* entry) {
    if (entry->d_type == DT_REG) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat st;
    return ::stat(Storage::join(folder, entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool Storage::setStorageFolder(std::string dir) {
    st().storageFolder = std::move(dir);
    st().storageFolderChosen = true;
    const std::string problem = makeFolders(st().storageFolder);
    if (!problem.empty()) {
        logf(LogLevel::Error, "Storage: cannot create the storage folder ", st().storageFolder, ": ", problem);
        return false;
    }
    return true;
}

const std::string& Storage::storageFolder() {
    if (!st().storageFolderChosen) setStorageFolder(defaultStorageFolder());
    return st().storageFolder;
}

std::string Storage::defaultStorageFolder() {
    // A relative XDG_DATA_HOME is invalid and has to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return join(xdg, "zoraz");
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return join(home, ".local/share/zoraz");
    return "./zoraz-data";
}

void Storage::setDataFolder(std::string dir) {
    st().dataFolder = std::move(dir);
    st().dataFolderChosen = true;
}

const std::string& Storage::dataFolder() {
    if (!st().dataFolderChosen) {
        st().dataFolder = defaultDataFolder();
        st().dataFolderChosen = true;
    }
    return st().dataFolder;
}

#ifdef __EMSCRIPTEN__
// Under node the running program is the script (zoraz-cli.js), not node itself; in a page the
// data is packed at /assets. Empty when neither applies.
EM_JS(char*, zoraz_program_folder, (), {
    var dir = String();
    if (typeof process === 'object' && process.argv && process.argv.length > 1)
        dir = require('path').dirname(require('path').resolve(process.argv[1]));
    var n = lengthBytesUTF8(dir) + 1, p = _malloc(n);
    stringToUTF8(dir, p, n);
    return p;
});
#endif

std::string Storage::defaultDataFolder() {
#ifdef __EMSCRIPTEN__
    char* dir = zoraz_program_folder();
    std::string folder = dir[0] ? std::string(dir) + "/assets" : std::string("/assets");
    std::free(dir);
    return folder;
#endif
    std::error_code ec;
    // Linux names the running executable here; other systems fall back to the working folder.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) return (exe.parent_path() / "assets").string();
    return "assets";
}

std::string Storage::join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    const bool folderSlash = folder.back() == '/';
    const bool nameSlash = name.front() == '/';
    if (folderSlash && nameSlash) return folder + name.substr(1);
    if (folderSlash || nameSlash) return folder + name;
    return folder + "/" + name;
}

void Storage::setReplacedHook(std::function<void(const std::string&)> hook) { st().replacedHook = std::move(hook); }

bool Storage::writeFileAtomic(const std::string& path, std::string_view content) {
    try {
        if (WriterContext* w = t_writer) {
            // Inside a job on the writer thread: no engine state here (see BackgroundWriter).
            const std::string problem = writeAtomicImpl(path, content, w->faults);
            if (!problem.empty()) Log::error(problem);
            if (problem.empty()) w->replaced.push_back(path);
            return problem.empty();
        }
        settle(path);
        const std::string problem = writeAtomicImpl(path, content, st().faults);
        if (!problem.empty()) Log::error(problem);
        if (problem.empty() && st().replacedHook) st().replacedHook(path);
        return problem.empty();
    } catch (const std::exception& e) {
        // Only allocation can throw here; the temporary file is already gone by now.
        logf(LogLevel::Error, "Storage: cannot save ", path, ": ", e.what());
        return false;
    }
}

void Storage::setBackgroundWrites(bool on) {
#ifdef __EMSCRIPTEN__
    // No threads in the web build: saves are made at once there.
    on = false;
#endif
    if (!on) flushWrites();
    st().backgroundWrites = on;
}

bool Storage::backgroundWrites() { return st().backgroundWrites && !t_writer; }

bool Storage::writeFileLater(const std::string& path, std::string content) {
    if (!backgroundWrites()) return writeFileAtomic(path, content);
    std::unique_ptr<BackgroundWriter>& w = st().writer;
    if (!w) w = std::make_unique<BackgroundWriter>();
    w->queueSave(path, std::move(content), st().faults);
    handOver();
    return true;
}

void Storage::runLater(std::function<void()> job) { queueJob(std::move(job), false); }

void Storage::runWhenIdle(std::function<void()> job) { queueJob(std::move(job), true); }

void Storage::queueJob(std::function<void()> job, bool idle) {
    if (!backgroundWrites()) return job();
    std::unique_ptr<BackgroundWriter>& w = st().writer;
    if (!w) w = std::make_unique<BackgroundWriter>();
    w->queueJob(std::move(job), st().faults, idle);
    handOver();
}

void Storage::releaseWrites() {
    if (t_writer) return;
    if (BackgroundWriter* w = st().writer.get()) w->release();
}

bool Storage::flushWrites(IdleJobs idle) {
    if (t_writer) return true; // a job runs after everything queued before it
    BackgroundWriter* w = st().writer.get();
    if (!w) return true;
    w->flush(idle == IdleJobs::Finish);
    return handOver();
}

namespace {

const char* fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

constexpr const char* kLinkRefused = "is a symbolic link; only regular files are used here";

// The reason and errno for a path that is no regular file; {"", 0} for a regular file.
std::pair<std::string, int> nonRegular(const std::string& path, Storage::Links links) {
    struct stat st;
    const int rc = links == Storage::Links::Refuse ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
    if (rc != 0) {
        const int err = errno;
        return {reason(err), err};
    }
    if (S_ISREG(st.st_mode)) return {"", 0};
    if (S_ISLNK(st.st_mode)) return {kLinkRefused, ELOOP};
    return {std::string("is ") + fileKind(st.st_mode) + ", not a regular file", EINVAL};
}

} // namespace

std::string Storage::regularFileProblem(const std::string& path, Links links) { return nonRegular(path, links).first; }

Result<int> Storage::openRegular(const std::string& path, int flags, Links links) {
    auto refuse = [&](const std::string& what, int err) -> Result<int> {
        Problem p{path, "", what};
        errno = err;
        return p;
    };
    // Before opening: opening a device or a FIFO can itself block or have effects.
    const auto [problem, problemErr] = nonRegular(path, links);
    if (problemErr != 0 && !(problemErr == ENOENT && (flags & O_CREAT))) return refuse(problem, problemErr);
    struct stat st;
    int extra = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == Links::Refuse) extra |= O_NOFOLLOW;
    const int fd = openRetry(path.c_str(), flags | extra, 0644);
    if (fd < 0) {
        const int err = errno;
        return refuse(err == ELOOP && links == Links::Refuse ? kLinkRefused : reason(err), err);
    }
    // After opening: the path may have been swapped between the check and the open.
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        const int err = statted ? EINVAL : errno;
        ::close(fd);
        return refuse(statted ? std::string("is ") + fileKind(st.st_mode) + ", not a regular file" : reason(err), err);
    }
    // Regular files never block; later reads and writes behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<std::string> Storage::readFile(const std::string& path, Links links, std::size_t maxBytes) {
    settle(path);
    return readUnsavedFile(path, links, maxBytes);
}

Result<std::string> Storage::readUnsavedFile(const std::string& path, Links links, std::size_t maxBytes) {
    Result<int> opened = openRegular(path, O_RDONLY, links);
    if (!opened) return opened.problem();
    const int fd = opened.value();
    // Read straight into the result: a large buffer on the stack would not fit the small
    // stacks of the web build. One spare byte lets the final, empty read end the loop
    // without growing the string.
    struct stat st;
    const bool sized = ::fstat(fd, &st) == 0 && st.st_size > 0;
    if (sized && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return failure(path, std::to_string(st.st_size) + " bytes, over the limit of " + std::to_string(maxBytes) + " bytes",
                       EFBIG);
    }
    std::string out;
    std::size_t used = 0;
    try {
        out.resize(sized ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
        for (;;) {
            if (used == out.size()) out.resize(out.size() * 2);
            const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                ::close(fd);
                return failure(path, "", err);
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
            // A file that grows while it is read: stop as soon as the cap is passed.
            if (used > maxBytes) {
                ::close(fd);
                return failure(path, "more than the limit of " + std::to_string(maxBytes) + " bytes", EFBIG);
            }
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return failure(path, "", ENOMEM);
    }
    out.resize(used);
    ::close(fd);
    return out;
}

bool Storage::exists(const std::string& path) {
    settle(path);
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

Result<void> Storage::removeFile(const std::string& path) {
    settle(path);
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    return failure(path, "cannot be removed", errno);
}

Result<std::vector<std::string>> Storage::listFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        const int err = errno;
        if (err != ENOENT) return failure(folder, "cannot be listed", err);
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            const int err = errno;
            if (err != 0) {
                ::closedir(dir);
                return failure(folder, "cannot be listed", err);
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || isTemporaryName(name)) continue;
        if (isRegularEntry(folder, entry)) names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}


int Storage::removeStrayTemporaries(const std::string& folder) {
    // A save in flight has its temporary file in the folder too.
    flushWrites();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        const int err = errno;
        if (err != ENOENT) logf(LogLevel::Error, "Storage: cannot list ", folder, ": ", reason(err));
        return 0;
    }
    int removed = 0;
    for (;;) {
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        if (!isTemporaryName(entry->d_name) || !isRegularEntry(folder, entry)) continue;
        const std::string path = join(folder, entry->d_name);
        if (::unlink(path.c_str()) == 0) {
            ++removed;
        } else if (const int err = errno; err != ENOENT) {
            logf(LogLevel::Error, "Storage: cannot remove the stray temporary file ", path, ": ", reason(err));
        }
    }
    ::closedir(dir);
    return removed;
}

bool Storage::isTemporaryName(std::string_view name) {
    return name.size() >= 6 && name.front() == '.' && name.substr(name.size() - 4) == ".tmp";
}

void Storage::setFaults(const StorageFaults& faults) { st().faults = faults; }

} // namespace engine
