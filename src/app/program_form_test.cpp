/*
 * Checks the form choice against a table of options and made-up environments, so the outcome does
 * not depend on the display variables of the machine running it.
 */
#include "program_form.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(ProgramForm, HeadlessOptionOrNoDisplayRunsWithoutAWindow) {
  using app::ProgramForm;
  struct Case {
    bool headless;
    std::map<std::string, std::string> env;
    ProgramForm expect;
  };
  // A variable set to nothing counts as unset, and the option wins even with a display present.
  const Case cases[] = {
      {false, {}, ProgramForm::HeadlessNoDisplay},
      {false, {{"DISPLAY", ""}}, ProgramForm::HeadlessNoDisplay},
      {false, {{"DISPLAY", ":0"}}, ProgramForm::Windowed},
      {false, {{"WAYLAND_DISPLAY", "wayland-0"}}, ProgramForm::Windowed},
      {false, {{"QT_QPA_PLATFORM", "offscreen"}}, ProgramForm::Windowed},
      {true, {{"DISPLAY", ":0"}}, ProgramForm::Headless},
      {true, {}, ProgramForm::Headless},
  };
  for (const auto& c : cases) {
    auto env = [&c](const char* name) {
      auto it = c.env.find(name);
      // Unset reads as empty, like ProcessEnv.
      return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(app::ChooseProgramForm(c.headless, env), c.expect) << c.headless << " " << c.env.size();
  }
}

}  // namespace
