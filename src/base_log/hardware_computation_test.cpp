/*
 * Checks HardwareComputation against fake sources with exact numbers, then once against the real
 * system, where only loose bounds can be expected.
 */
#include "base_log/hardware_computation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "base_testing/fake_clock.h"

namespace {

struct FakeSources {
  testing_support::FakeClock clock;
  int64_t kernel = 0;
  int64_t user = 0;
  bool memoryOk = true;
  uint64_t resident = 1000;
  uint64_t shared = 250;

  // The lambdas capture this, so a test changes the fields between samples and the object sees it.
  // The FakeSources object must stay in place for as long as the sources are used.
  HardwareSources Make() {
    HardwareSources s;
    s.clock = &clock;
    s.processTimes = [this](int64_t& k, int64_t& u) {
      k = kernel;
      u = user;
    };
    s.memoryPages = [this](uint64_t& r, uint64_t& sh) {
      r = resident;
      sh = shared;
      return memoryOk;
    };
    return s;
  }
};

TEST(HardwareComputation, CpuShareBetweenSamples) {
  FakeSources src;
  auto hw = HardwareComputation::Create(src.Make());
  EXPECT_EQ(hw->GetCpuText(), L"STATISTICS: CPU: NOT READY");
  src.clock.Advance(std::chrono::seconds(1));
  // 2000000 + 3000000 units of 100 ns are half a second, 50 percent of the second that passed.
  src.kernel += 2000000;
  src.user += 3000000;
  hw->UpdateCpuUsage();
  EXPECT_DOUBLE_EQ(hw->GetCpuCurrent(), 50.0);
  hw->UpdateCpuUsage();  // same tick: share 0
  EXPECT_DOUBLE_EQ(hw->GetCpuCurrent(), 0.0);
  src.clock.Advance(std::chrono::seconds(1));
  src.user += 20000000;  // two busy processors
  hw->UpdateCpuUsage();
  EXPECT_DOUBLE_EQ(hw->GetCpuCurrent(), 200.0);
  // The mean of the three samples: (50 + 0 + 200) / 3.
  EXPECT_EQ(hw->GetCpuText(), L"STATISTICS: CPU: avg = 83.3 %, min = 0.0 %, max = 200.0 %");
  hw->ResetCpuStats();
  EXPECT_EQ(hw->GetCpuText(), L"STATISTICS: CPU: NOT READY");
  EXPECT_DOUBLE_EQ(hw->GetCpuAvg(), 250.0 / 3);  // avg and current stay
}

TEST(HardwareComputation, MemorySplit) {
  FakeSources src;
  auto hw = HardwareComputation::Create(src.Make());
  EXPECT_EQ(hw->UpdateMemoryUsage(), 1000);
  EXPECT_EQ(hw->GetMemoryText(), L"STATISTICS: Memory: total = 4000 kB, shared = 1000 kB, private = 3000 kB");
  src.memoryOk = false;
  // A different value shows that the numbers of a failed reading are not taken over: the total
  // stays 4000.
  src.resident = 1;
  EXPECT_EQ(hw->UpdateMemoryUsage(), 0);
  EXPECT_EQ(hw->GetMemoryTotal(), 4000);
}

TEST(HardwareComputation, ProcessTextAndSystemSources) {
  auto hw = HardwareComputation::Create();
  // Nothing has been stored yet, so the empty process id leaves two spaces in a row.
  EXPECT_EQ(hw->GetProcessText(), L"STATISTICS: PID  Handles: 0");
  hw->UpdateProcessInfo();
  const std::wstring prefix = L"STATISTICS: PID " + std::to_wstring(getpid()) + L" Handles: ";
  const std::wstring text = hw->GetProcessText();
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  ASSERT_EQ(text.rfind(prefix, 0), 0u);
  EXPECT_GT(std::stoi(text.substr(prefix.size())), 2);  // at least the standard streams
  hw->Update();
  EXPECT_GT(hw->GetMemoryTotal(), 0);
  EXPECT_GE(hw->GetCpuCurrent(), 0.0);
}

}  // namespace
