#pragma once
// The kind of row a console command becomes.
namespace Kernel::Console {

enum class ConsoleInputType { Button = 0, Slider = 1, Selector = 2 };

} // namespace Kernel::Console
