/*
 * Drives the repeat counter on a fake clock and compares the lines a caller would write with the
 * expected ones. The scenarios of the first test are rows of a table, each a list of steps that
 * Play turns into one call of Occur, End or TakeDue. A second test lowers the bound on sources to
 * show what happens to those beyond it.
 */
#include "base/repeated_lines.h"

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace {

using namespace std::chrono_literals;

// A step: time passes, then the source's line occurs; with no text, the source's condition ends;
// with no source either, the caller's tick asks for a due count.
struct Step {
  // Added to the clock before the step's call, so the times in a row are gaps between steps, not
  // offsets from the start.
  std::chrono::seconds after;
  const wchar_t* source;
  const wchar_t* text;
  // What this step alone has to write, in order; empty when its line is only counted or no count
  // is due.
  std::vector<std::wstring> written;
};

// Plays the caller's part: makes the one call the step stands for and returns the lines that
// result. The source is tested first, so a step without one is a tick whatever its text.
std::vector<std::wstring> Play(cmn::RepeatedLines& lines, const Step& step) {
  std::vector<std::wstring> written;
  auto count = [&](const std::optional<cmn::RepeatedLines::Count>& c) {
    if (c) written.push_back(cmn::SameMoreTimesText(L"dropped", *c));
  };
  if (!step.source) {
    count(lines.TakeDue());
  } else if (!step.text) {
    count(lines.End(step.source));
  } else {
    const cmn::RepeatedLines::Outcome outcome = lines.Occur(step.source, step.text);
    // When the line itself is written too, the count covers repeats that came before it, so it
    // goes first.
    count(outcome.count);
    if (outcome.write) written.push_back(step.text);
  }
  return written;
}

// In the second row the repeats at 30 s and 60 s give a count of 2 over 60 s. The period restarts
// there, so the repeats at 65 s and 120 s again give 2 over 60 s.
TEST(RepeatedLines, EachSourcesFirstIsWrittenAndTheRepeatsOfAllAreCountedInOneLineAPeriod) {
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
      {"a first line once the period is over writes the count before it",
       {{0s, L"a", L"a refused", {L"a refused"}},
        {30s, L"a", L"a refused", {}},
        {40s, L"b", L"b refused", {L"dropped [the same 1 more times in 70 s]", L"b refused"}},
        {30s, L"a", L"a refused", {}}}},
      {"a source that ends with nothing counted writes nothing, the others' count goes on",
       {{0s, L"a", L"a refused", {L"a refused"}},
        {0s, L"b", L"b refused", {L"b refused"}},
        {10s, L"a", L"a refused", {}},
        {10s, L"b", nullptr, {}},
        {40s, L"a", L"a refused", {L"dropped [the same 2 more times in 60 s]"}}}},
      {"the tick writes a due count without another repeat, and nothing when none is due",
       {{0s, L"a", L"refused", {L"refused"}},
        {0s, nullptr, nullptr, {}},
        {10s, L"a", L"refused", {}},
        {49s, nullptr, nullptr, {}},
        {1s, nullptr, nullptr, {L"dropped [the same 1 more times in 60 s]"}},
        {1s, nullptr, nullptr, {}},
        {300s, nullptr, nullptr, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh clock and counter for each row keep runs and totals from carrying over into the
    // next.
    testing_support::FakeClock clock;
    cmn::RepeatedLines lines(&clock, 60s);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      clock.Advance(c.steps[i].after);
      EXPECT_EQ(Play(lines, c.steps[i]), c.steps[i].written);
    }
  }
}

// With room for two sources, a third is not written even when its text changes, and ending it
// returns nothing because it has no run. Its lines still reach the shared total, which falls due
// after 60 s.
TEST(RepeatedLines, SourcesBeyondTheBoundAreOnlyCounted) {
  testing_support::FakeClock clock;
  cmn::RepeatedLines lines(&clock, 60s, 2);
  for (const wchar_t* first : {L"a", L"b"}) EXPECT_TRUE(lines.Occur(first, L"x").write);
  EXPECT_FALSE(lines.Occur(L"c", L"x").write);
  EXPECT_FALSE(lines.Occur(L"c", L"y").write);
  EXPECT_FALSE(lines.End(L"c"));
  EXPECT_TRUE(lines.Occur(L"a", L"y").write);  // a known source still writes its changes
  clock.Advance(60s);
  const std::optional<cmn::RepeatedLines::Count> count = lines.TakeDue();
  ASSERT_TRUE(count);
  // The two lines of c; the changed line of a was written, so it is not a repeat.
  EXPECT_EQ(count->repeats, 2u);
}

}  // namespace
