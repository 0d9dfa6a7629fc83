// Helpers for the tests that kill a writing child process at random moments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>

namespace killtest {

// Size of a file the child appends its progress to (0 while it does not exist).
inline std::uintmax_t fileBytes(const std::filesystem::path& p) {
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(p, ec);
    return ec ? 0 : n;
}

// Waits until the file grew past `from` or the child ended, for at most a minute. On a loaded
// machine a child may not get past its start-up within a short random delay; the kill loops
// call this on some rounds so that those rounds still land in the middle of real work.
inline void waitForGrowth(const std::filesystem::path& p, std::uintmax_t from, pid_t child) {
    for (int i = 0; i < 300000 && fileBytes(p) <= from; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            return; // ended (left for the caller's waitpid)
        timespec ts{0, 200 * 1000};
        nanosleep(&ts, nullptr);
    }
}

} // namespace killtest
