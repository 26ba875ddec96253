/*
 * Takes records from a debug log, holds them in a capped buffer while buffering is on, and then
 * passes later ones to a callback. One mutex guards the buffer, the dropped count, the callback
 * and the number of running calls.
 */
#include "uicommon/ui_debug_log_sniffer.h"

#include <utility>

#include "base_log/environment.h"

namespace QtCommon {

UiDebugLogSniffer::UiDebugLogSniffer() : UiDebugLogSniffer(EnvironmentRef().Get()->GetDebugLog()) {}

UiDebugLogSniffer::UiDebugLogSniffer(std::shared_ptr<IDebugLog> log) : log_(std::move(log)) {
  if (log_) {
    id_ = log_->AddSniffer(this);
    registered_ = true;
  }
}

UiDebugLogSniffer::~UiDebugLogSniffer() {
  // The log calls sniffers under its own lock, so once removed no OnLogItem is running.
  if (registered_) log_->RemoveSniffer(id_);
  StopDelivery();
}

void UiDebugLogSniffer::SetBuffering(bool on) {
  os::MutexLock lock(mutex_);
  buffering_ = on;
}

bool UiDebugLogSniffer::IsBuffering() const {
  os::MutexLock lock(mutex_);
  return buffering_;
}

size_t UiDebugLogSniffer::BufferedCount() const {
  os::MutexLock lock(mutex_);
  return buffered_.size();
}

uint64_t UiDebugLogSniffer::DroppedCount() const {
  os::MutexLock lock(mutex_);
  return dropped_;
}

std::wstring UiDebugLogSniffer::DroppedRecordsText(uint64_t dropped) {
  return std::to_wstring(dropped) + L" older log records were dropped before the log view started (the log file keeps them)";
}

std::deque<IDebugLog::LogItem> UiDebugLogSniffer::StartDelivery(Callback callback) {
  os::MutexLock lock(mutex_);
  buffering_ = false;
  std::deque<IDebugLog::LogItem> out;
  out.swap(buffered_);
  if (dropped_ > 0) {
    IDebugLog::LogItem line;
    line.time = out.empty() ? 0 : out.front().time;
    line.text = DroppedRecordsText(std::exchange(dropped_, 0));
    line.level = 1;
    out.push_front(std::move(line));
  }
  // Set under the lock that emptied the buffer, so a record racing with this call is either in the
  // returned deque or goes to the callback, not both.
  if (callback) callback_ = std::make_shared<const Callback>(std::move(callback));
  return out;
}

void UiDebugLogSniffer::StopDelivery() {
  os::MutexLock lock(mutex_);
  callback_.reset();
  // Must not be called from the callback: that call is itself counted in callsRunning_, so the
  // wait would not end.
  idle_.wait(lock.Native(), [this]() NO_THREAD_SAFETY_ANALYSIS { return callsRunning_ == 0; });
}

void UiDebugLogSniffer::OnLogItem(const IDebugLog::LogItem& item) {
  std::shared_ptr<const Callback> callback;
  {
    os::MutexLock lock(mutex_);
    if (buffering_) {
      if (buffered_.size() >= kMaxBufferedRecords) {
        buffered_.pop_front();
        ++dropped_;
      }
      buffered_.push_back(item);
    }
    if (!callback_) return;
    // The copy keeps the function alive while it runs unlocked, even if StopDelivery resets
    // callback_ meanwhile.
    callback = callback_;
    ++callsRunning_;
  }
  // Counting down in a destructor lets StopDelivery finish even when the callback throws.
  struct Done {
    UiDebugLogSniffer* self;
    ~Done() {
      os::MutexLock lock(self->mutex_);
      if (--self->callsRunning_ == 0) self->idle_.notify_all();
    }
  } done{this};
  (*callback)(item);
}

}  // namespace QtCommon
