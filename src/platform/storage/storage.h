#pragma once
// Local files: where saves live, where assets are read from, and how files are replaced
// without ever leaving a half-written save behind.
//
// Every save goes through writeFileAtomic: the new content is written to a temporary file
// next to the target, flushed to disk, then renamed over the target. A crash or power loss
// at any moment leaves either the old file or the new one, never a mix. Temporary files
// that a crash left behind are named ".<target>.<pid>.<n>.tmp"; listFiles hides them and
// removeStrayTemporaries deletes them.
//
// Saves made during play (writeFileLater, and runLater for other durable writes, once the game
// turned background writes on) go to one writer thread, so the frame that makes them never
// waits for the disk:
//   * what a frame queues is handed to the thread when the frame ends (releaseWrites), so a
//     file saved several times in a frame is written once, with its last content, after
//     everything queued before that last content; a save of a file that still waits in the
//     queue from an earlier frame is replaced the same way;
//   * everything is written in the order it was queued, each save with the same atomic
//     replace; a run of saves is flushed as one batch (every file, then each folder once);
//   * flushWrites() waits until everything queued is complete and durable. The engine calls
//     it when a scene is built, before any of its components wakes (so what a level saved is
//     on disk before the next level starts), when the app loses focus and when it quits; a
//     run's services finish the queue when they go;
//   * runWhenIdle queues work no save depends on (handing on what is already on disk): it runs
//     once nothing else waits, after what was queued later too, and the flush before a scene
//     wakes (flushWrites(IdleJobs::Leave)) does not wait for it;
//   * reading, replacing or removing a file waits for its queued save first, so nobody sees a
//     file go back in time;
//   * a failure is logged (path, reason) by the main thread at the next queued write or flush,
//     and flushWrites() returns false; the old file stays.
// A kill at any moment leaves every file old or new, never a mix, and never older than its
// content at the last flush that returned. Tools, tests and one-off files (screenshots,
// reports) use writeFileAtomic, which writes at once.
//
// The static configuration (folders, faults) is meant to be set once at start-up from the
// main thread. writeFileAtomic itself may be called from several threads at once as long
// as they write different targets; writeFileLater, runLater, runWhenIdle, releaseWrites and
// flushWrites belong to the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace engine {

// Test seam: makes the next atomic writes fail (or misbehave) at a chosen step, so tests
// can show that a failed save keeps the old file and leaves nothing behind. Default values
// mean "no fault".
struct StorageFaults {
    // write() fails with ENOSPC once this many bytes of the temporary file went out
    // (0 = the very first write fails). Negative = never.
    std::int64_t failWriteAfterBytes = -1;
    // Each write() call accepts at most this many bytes (a short write). 0 = no limit.
    std::size_t maxBytesPerWrite = 0;
    // Every other write() call is interrupted by a signal (EINTR) before writing anything.
    bool interruptWrites = false;
    bool failFsync = false;       // fsync of the temporary file fails with EIO
    bool failClose = false;       // close of the temporary file reports EIO
    bool failRename = false;      // rename over the target fails with EIO
    bool failFolderFsync = false; // fsync of the folder after the rename fails with EIO
};

class Storage {
public:
    // Folder for saves and settings. Created with its parents if missing; returns false
    // (and logs) when it cannot be created. The folder is still remembered in that case
    // so later saves report the real reason.
    static bool setStorageFolder(std::string dir);
    // $XDG_DATA_HOME/zoraz, else $HOME/.local/share/zoraz, else ./zoraz-data, unless
    // setStorageFolder chose another. The default folder is created on first use.
    static const std::string& storageFolder();
    // The default above, computed from the environment now (nothing is created).
    static std::string defaultStorageFolder();

    // Folder the read-only game data is loaded from: defaultDataFolder() until the app sets
    // another (`--data DIR` on the command line).
    static void setDataFolder(std::string dir);
    static const std::string& dataFolder();
    // The one default: the `assets` folder next to the running executable, so an installed or
    // copied build reads its own data wherever it is started from (the build tree links
    // build/<preset>/assets to the sources). "assets" in the working folder when the
    // executable's own path cannot be found.
    static std::string defaultDataFolder();

    // folder + "/" + name, without doubling the separator. An empty folder gives name.
    static std::string join(const std::string& folder, const std::string& name);

    // Replaces path with content atomically and durably. On failure the old file is
    // untouched, no temporary file is left, one error naming the path and the reason is
    // logged, and false is returned. The one exception is a failing fsync of the folder
    // after the rename: the new content is then already in place but may not survive a
    // power loss, and false is still returned so the caller knows. Never throws.
    static bool writeFileAtomic(const std::string& path, std::string_view content);

    // Replaces path with content like writeFileAtomic: on the writer thread when background
    // writes are on (see the top of this file), else at once (then false when it failed).
    // Background: true once queued; failures of earlier background writes are logged here.
    static bool writeFileLater(const std::string& path, std::string content);
    // Runs job on the writer thread after everything queued before it (at once when background
    // writes are off). The job touches no engine service: it works on files and on state that
    // only jobs touch between flushes; what it logs is handed to the main thread's log later,
    // and a save it makes with writeFileAtomic is written at once, in the job.
    static void runLater(std::function<void()> job);
    // As runLater, for work that nothing queued later depends on: the writer runs it only when
    // nothing else waits, so saves and jobs queued after it may go first, and a flush that
    // leaves idle jobs does not wait for it.
    static void runWhenIdle(std::function<void()> job);
    // Hands what was queued since the last call to the writer thread; until then it waits, and a
    // later save of the same file replaces it. The game calls it once at the end of every frame;
    // a flush, and a read, replace or removal of a file, hand everything over first. Main thread.
    static void releaseWrites();
    // Waits until everything queued is complete and durable; with IdleJobs::Leave, everything
    // but the idle jobs (runWhenIdle): those not started stay queued, and one running is not
    // waited for. False when a background write failed since the last hand-over (each failure
    // logged once). Main thread.
    enum class IdleJobs { Finish, Leave };
    static bool flushWrites(IdleJobs idle = IdleJobs::Finish);
    // Off by default (tools and tests write at once); the game turns it on at start-up. Turning
    // it off flushes first. Never on in the web build, which has no threads. False inside a job.
    static void setBackgroundWrites(bool on);
    static bool backgroundWrites();

    // How a file may be opened: storage files are ours alone, so a symlink in their place
    // (planted to make us read or write someone else's file) is refused.
    enum class Links { Follow, Refuse };

    // Opens a regular file (never a FIFO, device, socket or folder: those could block the
    // game for ever or be read for ever). The path is checked before opening and the open
    // descriptor again after it, non-blocking, so nothing swapped in between slips through.
    // The open descriptor (the caller closes it), or the problem (file = path; errno kept).
    // `flags` are open(2) flags; O_CREAT creates a missing file with mode 0644.
    static Result<int> openRegular(const std::string& path, int flags, Links links);

    // Why path is no regular file ("is a FIFO (named pipe), not a regular file", "No such
    // file or directory"), or an empty text when it is one. Nothing is opened.
    static std::string regularFileProblem(const std::string& path, Links links = Links::Follow);

    // Whole file content, or the problem (file = path, reason e.g. "No such file or
    // directory"; text() reads "<path>: <why>"). Nothing is logged: whoever handles the
    // problem reports it (a missing save is ordinary, an unreadable one is not). Only regular
    // files are read (see openRegular); over `maxBytes` is a problem.
    static Result<std::string> readFile(const std::string& path, Links links = Links::Follow,
                                        std::size_t maxBytes = SIZE_MAX);
    // As readFile, without waiting for a queued save of the file: for files the game never
    // saves (its data folder). Touches no engine state, so any thread may call it.
    static Result<std::string> readUnsavedFile(const std::string& path, Links links = Links::Follow,
                                               std::size_t maxBytes = SIZE_MAX);

    static bool exists(const std::string& path);

    // Good when the file no longer exists afterwards (a missing file counts as removed).
    // Nothing is logged, as for readFile.
    static Result<void> removeFile(const std::string& path);

    // Names (not paths) of the regular files in folder, sorted, without stray temporary
    // files. A missing folder gives an empty list; any other failure is the problem.
    static Result<std::vector<std::string>> listFiles(const std::string& folder);

    // Deletes the temporary files a crash left in folder; returns how many were removed.
    // Call it at start-up, before anything else writes into that folder.
    static int removeStrayTemporaries(const std::string& folder);

    // True for names of the form ".<something>.tmp", which writeFileAtomic uses.
    static bool isTemporaryName(std::string_view name);

    // Called after every completed replace (the web build then writes the folder back to the
    // browser's database). One hook at a time; an empty one removes it.
    static void setReplacedHook(std::function<void(const std::string& path)> hook);

    static void setFaults(const StorageFaults& faults);
    static void clearFaults() { setFaults(StorageFaults{}); }

private:
    static void queueJob(std::function<void()> job, bool idle);
};

} // namespace engine
