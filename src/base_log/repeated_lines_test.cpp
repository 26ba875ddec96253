/*
 * Runs tables of timed steps against RepeatedLines on a fake clock. The first cases use a single
 * source and follow its first line, its repeats, a change of text and the end. The later ones mix
 * sources, to show that first lines are written per source while the repeats go into one shared
 * count.
 */
#include "base_log/repeated_lines.h"

#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"

namespace {

using namespace std::chrono_literals;

// A step: time passes, then the source's line occurs (or, with no text, the source's condition ends).
struct Step {
  std::chrono::seconds after;
  // The key of the run; steps with different sources have separate first lines.
  const wchar_t* source;
  // Null makes the step call End for the source instead of Occur.
  const wchar_t* text;
  std::vector<std::wstring> written;
};

TEST(RepeatedLines, EachSourcesFirstIsWrittenAndTheRepeatsOfAllAreCountedInOneLineAPeriod) {
  // In the case with three sources, a and b repeat at 20 s, c at 40 s and a again at 60 s, which
  // makes the count of 4. That starts a new period, so b at 60 s and c at 120 s give 2 in 60 s.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"repeats within the period are only counted",
       {{0s, L"a", L"refused", {L"refused"}}, {5s, L"a", L"refused", {}}, {5s, L"a", L"refused", {}}}},
      {"a count once the period is over, then counting again",
       {{0s, L"a", L"refused", {L"refused"}},
        {30s, L"a", L"refused", {}},
        {30s, L"a", L"refused", {L"dropped [the same 2 more times in 60 s]"}},
        {5s, L"a", L"refused", {}},
        {55s, L"a", L"refused", {L"dropped [the same 2 more times in 60 s]"}}}},
      {"another line of the source writes the count first",
       {{0s, L"a", L"refused", {L"refused"}},
        {5s, L"a", L"refused", {}},
        {5s, L"a", L"timed out", {L"dropped [the same 1 more times in 10 s]", L"timed out"}},
        {5s, L"a", L"refused", {L"refused"}}}},
      {"the end writes the count, and the next occurrence is a first again",
       {{0s, L"a", L"refused", {L"refused"}},
        {5s, L"a", L"refused", {}},
        {5s, L"a", nullptr, {L"dropped [the same 1 more times in 10 s]"}},
        {5s, L"a", nullptr, {}},
        {5s, L"a", L"refused", {L"refused"}}}},
      {"several sources: each first is written, their repeats share one count a period",
       {{0s, L"a", L"a refused", {L"a refused"}},
        {0s, L"b", L"b refused", {L"b refused"}},
        {0s, L"c", L"c refused", {L"c refused"}},
        {20s, L"a", L"a refused", {}},
        {0s, L"b", L"b refused", {}},
        {20s, L"c", L"c refused", {}},
        {20s, L"a", L"a refused", {L"dropped [the same 4 more times in 60 s]"}},
        {0s, L"b", L"b refused", {}},
        {60s, L"c", L"c refused", {L"dropped [the same 2 more times in 60 s]"}}}},
      {"a first line of another source does not put the count off",
       {{0s, L"a", L"a refused", {L"a refused"}},
        {30s, L"a", L"a refused", {}},
        {20s, L"b", L"b refused", {L"b refused"}},
        {10s, L"a", L"a refused", {L"dropped [the same 2 more times in 60 s]"}}}},
      {"a source that ends with nothing counted writes nothing, the others' count goes on",
       {{0s, L"a", L"a refused", {L"a refused"}},
        {0s, L"b", L"b refused", {L"b refused"}},
        {10s, L"a", L"a refused", {}},
        {10s, L"b", nullptr, {}},
        {40s, L"a", L"a refused", {L"dropped [the same 2 more times in 60 s]"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::FakeClock clock;
    // The label stands in the count lines in place of a source's text, as one count can cover
    // different texts.
    RepeatedLines lines(L"dropped", &clock, 60s);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // Adds the step's index to a failure, since many steps of a case look alike.
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      clock.Advance(step.after);
      if (step.text) {
        EXPECT_EQ(lines.Occur(step.source, step.text), step.written);
      } else {
        const std::wstring counted = lines.End(step.source);
        // An empty string from End means nothing was counted, which the table writes as an empty
        // list.
        EXPECT_EQ(counted.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{counted},
                  step.written);
      }
    }
  }
}

}  // namespace
