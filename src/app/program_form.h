#pragma once
// Which form of the program runs: windowed when a display is there, headless when asked for with
// --headless or when there is no display.

#include <functional>
#include <string>

namespace app {

enum class ProgramForm { Windowed, Headless, HeadlessNoDisplay };

// Reads an environment variable: empty when unset.
using EnvLookup = std::function<std::string(const char* name)>;

// A display is there when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set and not empty.
ProgramForm ChooseProgramForm(bool headlessOption, const EnvLookup& env);

// The process environment.
std::string ProcessEnv(const char* name);

}  // namespace app
