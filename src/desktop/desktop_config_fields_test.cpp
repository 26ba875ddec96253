// The configuration's field table as the settings screen reads it: a shown field takes its group and
// label from its entry, and both must have a finished translation in the screen's catalogue.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/record_fields.h"
#include "desktop/desktop_config.h"

namespace {

// The finished translation of `source` in `context` of a committed catalogue; empty when none.
std::string Translation(const std::string& catalogue, const std::string& context, const std::string& source) {
  const size_t begin = catalogue.find("<name>" + context + "</name>");
  if (begin == std::string::npos) return {};
  const size_t end = catalogue.find("</context>", begin);
  const size_t at = catalogue.find("<source>" + source + "</source>", begin);
  if (at == std::string::npos || at > end) return {};
  const size_t open = catalogue.find("<translation", at);
  const size_t text = catalogue.find('>', open) + 1;
  if (catalogue.compare(open, text - open, "<translation>") != 0) return {};  // unfinished or obsolete
  return catalogue.substr(text, catalogue.find("</translation>", text) - text);
}

TEST(DesktopConfigFields, EachShownFieldHasItsGroupAndLabelInTheSettingsCatalogue) {
  std::ifstream in(ORV_SETTINGS_CATALOGUE);
  ASSERT_TRUE(in) << ORV_SETTINGS_CATALOGUE;
  std::stringstream text;
  text << in.rdbuf();
  const std::string catalogue = text.str();
  int shown = 0;
  for (const auto& field : CrvDesktop::DesktopConfig::Fields().Fields()) {
    if (!field.ui.label) continue;
    ++shown;
    SCOPED_TRACE(field.ui.label);
    ASSERT_TRUE(field.ui.group);
    EXPECT_NE(field.ui.editor, Storage::FieldEditor::None);
    EXPECT_FALSE(Translation(catalogue, "SettingsWindowArea", field.ui.label).empty());
    EXPECT_FALSE(Translation(catalogue, "SettingsWindowArea", field.ui.group).empty());
  }
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(Translation(catalogue, "SettingsWindowArea", "No such label").empty());
}

}  // namespace
