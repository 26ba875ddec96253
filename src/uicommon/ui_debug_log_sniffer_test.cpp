#include "uicommon/ui_debug_log_sniffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

// Splits what StartDelivery handed out into the dropped count its first line states (0 without
// that line) and the record numbers it kept.
struct Handed {
  uint64_t dropped = 0;
  std::vector<int64_t> kept;
};

Handed Split(std::deque<IDebugLog::LogItem> buffered) {
  Handed out;
  if (!buffered.empty() && buffered.front().text.find(L"dropped") != std::wstring::npos) {
    out.dropped = std::stoull(buffered.front().text);
    EXPECT_EQ(buffered.front().text, UiDebugLogSniffer::DroppedRecordsText(out.dropped));
    EXPECT_GT(out.dropped, 0u);
    buffered.pop_front();
  }
  for (const auto& item : buffered) out.kept.push_back(item.time);
  return out;
}

// The buffer's cap: past it the oldest records are counted and dropped, and delivery starts with one
// line that says how many.
TEST(UiDebugLogSniffer, BuffersOnlyWhileSwitchedOnKeepsTheNewestAndCountsTheDropped) {
  constexpr size_t kCap = UiDebugLogSniffer::kMaxBufferedRecords;
  struct Case {
    size_t written;
    uint64_t dropped;
  };
  for (const Case& c : {Case{0, 0}, Case{kCap - 1, 0}, Case{kCap, 0}, Case{kCap + 1, 1}, Case{3 * kCap + 5, 2 * kCap + 5}}) {
    SCOPED_TRACE(c.written);
    UiDebugLogSniffer sniffer(nullptr);
    sniffer.OnLogItem(Item(-1));  // not buffering yet: neither kept nor counted
    sniffer.SetBuffering(true);
    for (size_t i = 0; i < c.written; ++i) sniffer.OnLogItem(Item(static_cast<int>(i)));
    EXPECT_EQ(sniffer.BufferedCount(), c.written - c.dropped);
    EXPECT_EQ(sniffer.DroppedCount(), c.dropped);
    const Handed handed = Split(sniffer.StartDelivery(nullptr));
    EXPECT_EQ(handed.dropped, c.dropped);
    ASSERT_EQ(handed.kept.size(), c.written - c.dropped);
    for (size_t i = 0; i < handed.kept.size(); ++i) ASSERT_EQ(handed.kept[i], static_cast<int64_t>(c.dropped + i));
    EXPECT_FALSE(sniffer.IsBuffering());
    EXPECT_EQ(sniffer.DroppedCount(), 0u);
    EXPECT_EQ(sniffer.BufferedCount(), 0u);
  }
}

// A writer races the start of delivery, before and after the cap was reached: every record written
// is dropped (the oldest), handed out or delivered, exactly one of them, in writing order.
TEST(UiDebugLogSniffer, EveryRecordIsBufferedDroppedOrDeliveredExactlyOnce) {
  for (const size_t prefilled : {size_t{0}, UiDebugLogSniffer::kMaxBufferedRecords + 7}) {
    SCOPED_TRACE(prefilled);
    UiDebugLogSniffer sniffer(nullptr);
    sniffer.SetBuffering(true);
    int next = 0;
    for (; next < static_cast<int>(prefilled); ++next) sniffer.OnLogItem(Item(next));
    std::atomic<bool> stop{false};
    std::atomic<int> written{next};
    std::thread writer([&, first = next] {
      for (int i = first; !stop || i < first + 200; ++i) {
        sniffer.OnLogItem(Item(i));
        written = i + 1;
      }
    });
    while (written < next + 100) std::this_thread::yield();
    std::vector<int64_t> delivered;
    os::Mutex m;
    const Handed handed = Split(sniffer.StartDelivery([&](const IDebugLog::LogItem& item) {
      os::MutexLock lock(m);
      delivered.push_back(item.time);
    }));
    stop = true;
    writer.join();
    sniffer.StopDelivery();
    if (prefilled > 0) EXPECT_GE(handed.dropped, 7u);
    EXPECT_LE(handed.kept.size(), UiDebugLogSniffer::kMaxBufferedRecords);
    std::vector<int64_t> all = handed.kept;
    all.insert(all.end(), delivered.begin(), delivered.end());
    ASSERT_EQ(handed.dropped + all.size(), static_cast<uint64_t>(written.load()));
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<int64_t>(handed.dropped + i));
  }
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
