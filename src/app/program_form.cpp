/*
 * Decides the program's form from the option first, then from an environment lookup passed in.
 */
#include "program_form.h"

#include <cstdlib>

namespace app {

ProgramForm ChooseProgramForm(bool headlessOption, const EnvLookup& env) {
  if (headlessOption) return ProgramForm::Headless;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!env(name).empty()) return ProgramForm::Windowed;
  return ProgramForm::HeadlessNoDisplay;
}

std::string ProcessEnv(const char* name) {
  const char* value = std::getenv(name);
  // Building a std::string from null is undefined, so unset becomes empty.
  return value ? value : "";
}

}  // namespace app
