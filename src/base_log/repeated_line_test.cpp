/*
 * Runs tables of timed steps against RepeatedLine on a fake clock and compares the lines each step
 * returns with the expected ones.
 */
#include "base_log/repeated_line.h"

#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"

namespace {

using namespace std::chrono_literals;

// A step: time passes, then the line occurs (or, with an empty text, the condition ends).
struct Step {
  std::chrono::seconds after;
  // Null makes the step call End instead of Occur.
  const wchar_t* text;
  std::vector<std::wstring> written;
};

TEST(RepeatedLine, TheFirstIsWrittenAndRepeatsAreCountedOnceAPeriod) {
  // In the second case the count at 60 s starts a new period, so the repeats at 65 s and 120 s
  // make the next count, again 2 in 60 s.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"repeats within the period are only counted",
       {{0s, L"refused", {L"refused"}}, {5s, L"refused", {}}, {5s, L"refused", {}}}},
      {"a count once the period is over, then counting again",
       {{0s, L"refused", {L"refused"}},
        {30s, L"refused", {}},
        {30s, L"refused", {L"refused [the same 2 more times in 60 s]"}},
        {5s, L"refused", {}},
        {55s, L"refused", {L"refused [the same 2 more times in 60 s]"}}}},
      {"another line writes the count first",
       {{0s, L"refused", {L"refused"}},
        {5s, L"refused", {}},
        {5s, L"timed out", {L"refused [the same 1 more times in 10 s]", L"timed out"}},
        {5s, L"refused", {L"refused"}}}},
      {"the end writes the count, and the next occurrence is a first again",
       {{0s, L"refused", {L"refused"}},
        {5s, L"refused", {}},
        {5s, nullptr, {L"refused [the same 1 more times in 10 s]"}},
        {5s, nullptr, {}},
        {5s, L"refused", {L"refused"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh clock and line for each case, so that no count or period carries over.
    testing_support::FakeClock clock;
    RepeatedLine line(&clock, 60s);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      // Time moves before the call, so a step's time is the gap since the step before it.
      clock.Advance(step.after);
      if (step.text) {
        EXPECT_EQ(line.Occur(step.text), step.written);
      } else {
        const std::wstring counted = line.End();
        // End returns one string and the table holds a list, so an empty string is compared as no
        // lines.
        EXPECT_EQ(counted.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{counted},
                  step.written);
      }
    }
  }
}

}  // namespace
