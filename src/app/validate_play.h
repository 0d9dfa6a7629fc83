#pragma once
// `zoraz validate --play`: the bot plays every level of the level list from the start menu, one
// headless run per level, and a second run without any input; one table row per level, and
// every problem as "scene: reason". Levels run in child processes of this executable, several
// at a time, so the whole list takes seconds.
#include <string>
#include <vector>

namespace app {

// `args` are the options after "validate" (they contain "--play"). Returns the exit code:
// 0 no problem, 1 a problem or a usage error.
int runValidatePlay(const std::vector<std::string>& args);

} // namespace app
