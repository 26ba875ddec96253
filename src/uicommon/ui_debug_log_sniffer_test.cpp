#include "uicommon/ui_debug_log_sniffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uicommon_testing/temp_debug_log.h"
#include "base/mutex.h"

namespace {

using QtCommon::UiDebugLogSniffer;

IDebugLog::LogItem Item(int n) {
  IDebugLog::LogItem item;
  item.text = L"line " + std::to_wstring(n);
  item.time = n;
  return item;
}

TEST(UiDebugLogSniffer, BuffersOnlyWhileSwitchedOnAndKeepsTheNewestRecords) {
  UiDebugLogSniffer sniffer(nullptr);
  sniffer.OnLogItem(Item(-1));
  EXPECT_EQ(sniffer.BufferedCount(), 0u);
  sniffer.SetBuffering(true);
  const int total = static_cast<int>(UiDebugLogSniffer::kMaxBufferedRecords) + 5;
  for (int i = 0; i < total; ++i) sniffer.OnLogItem(Item(i));
  EXPECT_EQ(sniffer.BufferedCount(), UiDebugLogSniffer::kMaxBufferedRecords);
  auto buffered = sniffer.StartDelivery(nullptr);
  ASSERT_EQ(buffered.size(), UiDebugLogSniffer::kMaxBufferedRecords);
  EXPECT_EQ(buffered.front().text, L"line 5");
  EXPECT_EQ(buffered.back().text, L"line " + std::to_wstring(total - 1));
  EXPECT_FALSE(sniffer.IsBuffering());
}

TEST(UiDebugLogSniffer, EveryRecordIsBufferedOrDeliveredNeverBoth) {
  UiDebugLogSniffer sniffer(nullptr);
  sniffer.SetBuffering(true);
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    for (int i = 0; !stop || i < 200; ++i) {
      sniffer.OnLogItem(Item(i));
      written = i + 1;
    }
  });
  while (written < 100) std::this_thread::yield();
  std::vector<int64_t> delivered;
  os::Mutex m;
  auto buffered = sniffer.StartDelivery([&](const IDebugLog::LogItem& item) {
    os::MutexLock lock(m);
    delivered.push_back(item.time);
  });
  stop = true;
  writer.join();
  sniffer.StopDelivery();
  std::vector<int64_t> all;
  for (const auto& item : buffered) all.push_back(item.time);
  all.insert(all.end(), delivered.begin(), delivered.end());
  ASSERT_EQ(static_cast<int>(all.size()), written.load());
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<int64_t>(i));
}

TEST(UiDebugLogSniffer, StopDeliveryWaitsForARunningCallbackAndNoneRunsAfterIt) {
  UiDebugLogSniffer sniffer(nullptr);
  os::Mutex m;
  std::condition_variable_any cv;
  bool entered = false, release = false;
  std::atomic<int> calls{0};
  sniffer.StartDelivery([&](const IDebugLog::LogItem&) {
    ++calls;
    std::unique_lock<os::Mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  std::thread writer([&] { sniffer.OnLogItem(Item(1)); });
  {
    std::unique_lock<os::Mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
  }
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    sniffer.StopDelivery();
    stopped = true;
  });
  // The callback is still held: the stop cannot have returned.
  {
    os::MutexLock lock(m);
    EXPECT_FALSE(stopped.load());
    release = true;
    cv.notify_all();
  }
  stopper.join();
  writer.join();
  EXPECT_TRUE(stopped.load());
  sniffer.OnLogItem(Item(2));
  EXPECT_EQ(calls.load(), 1);
}

TEST(UiDebugLogSniffer, RegistersWithTheLogUntilDestroyed) {
  testing_support::TempDebugLog temp;
  os::Mutex m;
  std::condition_variable_any cv;
  std::vector<std::wstring> texts;
  {
    UiDebugLogSniffer sniffer(temp.log());
    sniffer.StartDelivery([&](const IDebugLog::LogItem& item) {
      os::MutexLock lock(m);
      texts.push_back(item.text);
      cv.notify_all();
    });
    temp.log()->WriteAlways(L"seen by the view");
    std::unique_lock<os::Mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] {
      return !texts.empty() && texts.back() == L"seen by the view";
    }));
  }
  const size_t seen = texts.size();
  temp.log()->WriteAlways(L"after the sniffer went");
  temp.log()->Shutdown();  // drains the queue: a call to a removed sniffer would show here
  os::MutexLock lock(m);
  EXPECT_EQ(texts.size(), seen);
}

}  // namespace
