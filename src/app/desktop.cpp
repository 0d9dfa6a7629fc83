// The windowed front-end. Until the desktop platform layer is built in, there is no window and
// `play` falls back to the headless run.
#include "app/runner.h"

namespace app {
bool desktopAvailable() { return false; }
int runDesktop(Runner&) { return -1; }
} // namespace app
