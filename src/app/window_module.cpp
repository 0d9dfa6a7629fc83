#include "app/window_module.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(ZORAZ_WINDOW_MODULE)
#include <dlfcn.h>
#endif

namespace app {

int runWindow(Runner& runner) {
#if defined(ZORAZ_WINDOW_MODULE)
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string path = ((ec ? std::filesystem::path(".") : exe.parent_path()) / ZORAZ_WINDOW_MODULE).string();
    // Kept loaded until the process ends: the types and callbacks it registers point into it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "zoraz: the window module could not be loaded: %s\n", dlerror());
        return -1;
    }
    auto* run = reinterpret_cast<decltype(&zoraz_window_run)>(dlsym(module, "zoraz_window_run"));
    if (!run) {
        std::fprintf(stderr, "zoraz: %s has no entry point zoraz_window_run\n", path.c_str());
        return -1;
    }
    return run(&runner);
#else
    (void)runner;
    return -1;  // a build without the desktop layer: headless only
#endif
}

} // namespace app
