/*
 * Drives the limiter with a fake clock and a period of 60 s, so that exact texts can be checked
 * without waiting. The table test feeds timed slow holds through Admit and compares the lines
 * handed back. The other tests cover more sites than the limiter keeps and a count fetched by
 * TakeDue.
 */
#include "base/lock_line_limiter.h"

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace {

using namespace std::chrono_literals;

// A step: time passes, then a slow hold at the site (its line is "<site> <ms>").
struct Step {
  // Counted from the step before, not from the start of the case.
  std::chrono::seconds after;
  const wchar_t* site;
  int totalMs;
  // The lines Admit must return, in order; empty when the hold is only counted.
  std::vector<std::wstring> written;
};

std::wstring LineOf(const Step& s) { return std::wstring(s.site) + L" " + std::to_wstring(s.totalMs); }

// In the second case the holds come at 0, 0, 20, 40 and 60 s. The last one is itself counted,
// which makes 3, and b's 30 ms beats 9 and 7. The following count names a with 8 ms, because the
// 30 was forgotten with the first count.
TEST(LockLineLimiter, EachSitesFirstLineIsWrittenAndTheOthersAreSummedUpOnceAPeriod) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"later holds at a site within the period are only counted",
       {{0s, L"a", 6, {L"a 6"}}, {10s, L"a", 7, {}}, {10s, L"a", 6, {}}}},
      {"the count once the period is over names the longest, then counting again",
       {{0s, L"a", 6, {L"a 6"}},
        {0s, L"b", 5, {L"b 5"}},
        {20s, L"a", 9, {}},
        {20s, L"b", 30, {}},
        {20s, L"a", 7, {L"Slow locks: 3 more in 60 s, the longest b: Total=30"}},
        {30s, L"a", 6, {}},
        {30s, L"a", 8, {L"Slow locks: 2 more in 60 s, the longest a: Total=8"}}}},
      {"a new site is written at once, after the count when the period is over",
       {{0s, L"a", 6, {L"a 6"}},
        {30s, L"a", 6, {}},
        {10s, L"b", 5, {L"b 5"}},
        {30s, L"c", 12, {L"Slow locks: 1 more in 70 s, the longest a: Total=6", L"c 12"}},
        {30s, L"a", 6, {}}}},
      {"nothing counted, no count",
       {{0s, L"a", 6, {L"a 6"}}, {120s, L"b", 6, {L"b 6"}}, {120s, L"c", 6, {L"c 6"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::FakeClock clock;
    cmn::LockLineLimiter limiter(&clock, 60s);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      clock.Advance(step.after);
      EXPECT_EQ(limiter.Admit(step.site, LineOf(step), step.totalMs), step.written);
    }
  }
}

TEST(LockLineLimiter, SitesBeyondTheBoundAreCounted) {
  testing_support::FakeClock clock;
  cmn::LockLineLimiter limiter(&clock, 60s);
  for (size_t i = 0; i < cmn::LockLineLimiter::kMaxSites; ++i)
    ASSERT_EQ(limiter.Admit(std::to_wstring(i), L"x", 6).size(), 1u);
  EXPECT_TRUE(limiter.Admit(L"one more", L"x", 6).empty());
  clock.Advance(60s);
  // This site finds no room either, so its hold joins the count. Both counted holds took 6 ms, and
  // the later one is named.
  EXPECT_EQ(limiter.Admit(L"and another", L"x", 6),
            std::vector<std::wstring>{L"Slow locks: 2 more in 60 s, the longest and another: Total=6"});
}

TEST(LockLineLimiter, ADueCountIsTakenWithoutAnotherSlowHold) {
  testing_support::FakeClock clock;
  cmn::LockLineLimiter limiter(&clock, 60s);
  limiter.Admit(L"a", L"a 6", 6);
  EXPECT_EQ(limiter.TakeDue(), L"");  // nothing counted
  clock.Advance(10s);
  EXPECT_TRUE(limiter.Admit(L"a", L"a 9", 9).empty());
  clock.Advance(49s);
  EXPECT_EQ(limiter.TakeDue(), L"");  // not yet due
  clock.Advance(1s);
  EXPECT_EQ(limiter.TakeDue(), L"Slow locks: 1 more in 60 s, the longest a: Total=9");
  EXPECT_EQ(limiter.TakeDue(), L"");
  clock.Advance(10s);
  EXPECT_TRUE(limiter.Admit(L"a", L"a 7", 7).empty());  // counting again, the longest anew
  // The new period runs from the count taken at 60 s, not from the hold at 70 s, so 10 s and 50 s
  // make the next count due.
  clock.Advance(50s);
  EXPECT_EQ(limiter.TakeDue(), L"Slow locks: 1 more in 60 s, the longest a: Total=7");
}

}  // namespace
