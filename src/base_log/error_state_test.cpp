/*
 * Walks one ErrorState through success, three failures, a failure one minute later and recovery. A
 * fake clock makes the gate's period pass without waiting, and a fake log captures the lines.
 */
#include "base_log/error_state.h"

#include "base_log/debug_log.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using testing_support::ScopedFakeLog;

TEST(ErrorState, ReportsStartRepeatsOncePerMinuteAndRecovery) {
  ScopedFakeLog installed(2, L"\r\n");
  // Exactly 7000 whole minutes, so an advance of 60 seconds lands on the next minute boundary.
  testing_support::FakeClock clock{cmn::Clock::UtcTime(std::chrono::seconds(7000 * 60))};
  ErrorState state(L"Sock::Send", &clock);

  ErrInfo ok("Test::Op", "t.cpp", 1);
  state.SetState(ok);
  EXPECT_TRUE(state.IsOk());
  EXPECT_TRUE(installed->Take().empty());

  auto fail = [] {
    ErrInfo e("Test::Op", "t.cpp", 2);
    e.SetErrorText(L"send failed");
    return e;
  };
  // SetState changes the object it is given, so each failure needs its own.
  ErrInfo e1 = fail(), e2 = fail(), e3 = fail();
  state.SetState(e1);
  state.SetState(e2);
  state.SetState(e3);
  EXPECT_FALSE(e1.IsChecked());
  EXPECT_NE(e1.GetText().find(L"ErrState: Ok->Error, Info='Sock::Send', ErrCount = 1"), std::wstring::npos);
  EXPECT_TRUE(e2.IsChecked());
  EXPECT_TRUE(e3.IsChecked());

  clock.Advance(std::chrono::seconds(60));
  ErrInfo e4 = fail();
  state.SetState(e4);
  EXPECT_FALSE(e4.IsChecked());
  // The two silent failures were counted too, so this one is number 4.
  EXPECT_NE(e4.GetText().find(L"ErrState: Error->Error, Info='Sock::Send', ErrCount = 4"),
            std::wstring::npos);
  for (ErrInfo* e : {&e1, &e4}) e->SetChecked();

  ErrInfo back("Test::Op", "t.cpp", 3);
  state.SetState(back);
  EXPECT_TRUE(state.IsOk());
  auto lines = installed->Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            L"Error: ErrState: Error->OK, Info='Sock::Send', ErrCount = 4 Method=ErrorState::SetState "
            L"File=Statistics.cpp:524 ");
  // The counter is back at 0, so another success writes nothing.
  state.SetState(back);
  EXPECT_TRUE(installed->Take().empty());
}

}  // namespace
