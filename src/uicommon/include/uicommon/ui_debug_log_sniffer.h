#pragma once
// The record sniffer behind the debug-log view: registered with the debug log from the start of
// the program, it keeps the newest records until the view exists and then hands every record to
// the view's callback.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "base_log/debug_log.h"

namespace QtCommon {

class UiDebugLogSniffer final : public IDebugLogCallbackSniffer {
 public:
  using Callback = std::function<void(const IDebugLog::LogItem&)>;
  // A headless run never starts the view: the buffer keeps only the newest records; older ones
  // are counted and dropped, and delivery starts with one line that says how many.
  static constexpr size_t kMaxBufferedRecords = 10000;

  // The line that stands for `dropped` records no longer buffered.
  static std::wstring DroppedRecordsText(uint64_t dropped);

  // Registers with the process debug log.
  UiDebugLogSniffer();
  // Registers with the given log (null: registers nowhere).
  explicit UiDebugLogSniffer(std::shared_ptr<IDebugLog> log);
  // Unregisters; no callback runs after it returns.
  ~UiDebugLogSniffer() override;
  UiDebugLogSniffer(const UiDebugLogSniffer&) = delete;
  UiDebugLogSniffer& operator=(const UiDebugLogSniffer&) = delete;

  void SetBuffering(bool on) EXCLUDES(mutex_);
  bool IsBuffering() const EXCLUDES(mutex_);
  size_t BufferedCount() const EXCLUDES(mutex_);
  uint64_t DroppedCount() const EXCLUDES(mutex_);

  // In one step: buffering off, the buffered records handed out (oldest first, after the dropped
  // records' line when the cap dropped any) and the callback installed, so every record is either
  // returned here, counted as dropped or passed to the callback, never two of them.
  std::deque<IDebugLog::LogItem> StartDelivery(Callback callback) EXCLUDES(mutex_);
  // Drops the callback; returns once no call of it runs any more. Never call it from the callback.
  void StopDelivery() EXCLUDES(mutex_);

  // Called by the log on its writing thread. The callback runs outside the sniffer's lock.
  void OnLogItem(const IDebugLog::LogItem& item) override EXCLUDES(mutex_);

 private:
  std::shared_ptr<IDebugLog> log_;
  uint64_t id_ = 0;
  bool registered_ = false;

  mutable os::Mutex mutex_;
  std::condition_variable_any idle_;
  bool buffering_ GUARDED_BY(mutex_) = false;
  std::deque<IDebugLog::LogItem> buffered_ GUARDED_BY(mutex_);
  uint64_t dropped_ GUARDED_BY(mutex_) = 0;
  std::shared_ptr<const Callback> callback_ GUARDED_BY(mutex_);
  int callsRunning_ GUARDED_BY(mutex_) = 0;
};

}  // namespace QtCommon
