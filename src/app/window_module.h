#pragma once
// The windowed front-end of `play` is a module of its own, zoraz-window.so next to the executable,
// built from desktop.cpp with the window, GL and sound layers. Only `play` loads it, so `sim`,
// `validate` and `report` start on a machine that has no display, GL or sound library.

namespace app {

class Runner;

// Loads the window module and runs the game in its window. Returns -1 when there is no window
// to be had (no module in this build, a library it needs is missing, no display), after saying
// why on stderr; the caller then runs headless.
int runWindow(Runner& runner);

} // namespace app

// The module's entry point, found by this name: runs `runner` in a window, -1 if none opens.
extern "C" int zoraz_window_run(app::Runner* runner);
