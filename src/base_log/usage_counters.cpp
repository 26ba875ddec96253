/*
 * Keeps named usage counters whose values live in their owners, and writes the non-zero ones to
 * the log once per UTC minute. Registration gives the owner an index, which is then used to count
 * up or down. The list of counters is shared between callers and the reporting queue under one
 * mutex. The queue keeps itself going: each look posts the next one before it does its own work.
 */
#include "base_log/usage_counters.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/sequence_checker.h"
#include "base/string_utils.h"

namespace cmn {
namespace {

constexpr wchar_t kStatisticsStream[] = L"UsageCounters-Stat";

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text longer than the buffer is cut to 511 characters, because vsnprintf returns the length it
// would have needed rather than what it wrote.
std::string Format(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

}  // namespace

// The starting minute is remembered here, so the first report comes only after a minute boundary
// has passed.
UsageCounterManager::UsageCounterManager(UsageCounterManagerOptions options)
    : _options(std::move(options)),
      _minute(Minute()),
      _queue("orv-usage", _options.clock ? *_options.clock : SystemClock()) {
  PostNextLook();
}

// Queued looks capture this, so the queue has to stop before the members go away.
UsageCounterManager::~UsageCounterManager() { _queue.Stop(false); }

// Without a log of its own the manager asks for the process log at each use, so a log installed
// later is picked up.
std::shared_ptr<IProcessLog> UsageCounterManager::Log() const {
  return _options.log ? _options.log : GetProcessLog();
}

void UsageCounterManager::WriteLine(const std::string& utf8) const {
  if (auto log = Log()) log->WriteAlways(Utf8ToWide(utf8));
}

int64_t UsageCounterManager::Minute() const { return GetUtcSeconds(_options.clock) / 60; }

void UsageCounterManager::PostNextLook() {
  // The next look at the next UTC minute boundary; at least 1 ms, so that a wake-up a little early
  // (the steady and UTC clocks drift apart) only looks again shortly.
  const Clock& clock = _options.clock ? *_options.clock : SystemClock();
  const auto sinceEpoch = clock.UtcNow().time_since_epoch();
  const auto intoMinute = sinceEpoch - std::chrono::floor<std::chrono::minutes>(sinceEpoch);
  // At 40 s into a minute the delay is 20 s. Exactly on a boundary it is a full minute.
  const auto delay = std::max<std::chrono::nanoseconds>(std::chrono::minutes(1) - intoMinute,
                                                        std::chrono::milliseconds(1));
  _queue.PostDelayedTask(
      [this] {
        DCHECK_RUN_ON(&_queue);
        Tick();
      },
      delay);
}

// The index is the caller's state: 0 means not registered, kUsageCounterRefused means switched
// off, and other values are positions counted from 1. The manager keeps the raw count pointer, so
// the count must outlive its use here.
void UsageCounterManager::RegisterCounter(const char* name, std::atomic<int32_t>* count, size_t* index) {
  if (name == nullptr || count == nullptr || index == nullptr) return;
  // Each first query of a stream id writes its own report line, so ask outside the mutex.
  std::shared_ptr<IProcessLog> log = Log();
  // State 1 means switched off, either for all counters or for this name alone. The refused index
  // then makes later counting return early.
  if (log && (log->GetLogStreamState(kStatisticsStream) == 1 ||
              log->GetLogStreamState(L"counter." + Utf8ToWide(name)) == 1)) {
    *index = kUsageCounterRefused;
    return;
  }

  os::MutexLock lock(_mutex);
  if (*index != 0) {
    size_t i = *index;
    // The name is compared too, because an index in range could still belong to another counter.
    if (i != kUsageCounterRefused && i <= _counters.size() && _counters[i - 1].name == name) {
      WriteLine(Format("<> RegisterCounter: Usage counter exists \"%s\" [%zu] = %" PRId32, name, i,
                       _counters[i - 1].count->load()));
      return;
    }
    WriteLine(Format(
        "<> RegisterCounter: Invalid usage counter index or name mismatch \"%s\" [%zu]; reassign", name, i));
    *index = 0;
  }
  for (size_t i = 0; i < _counters.size(); ++i) {
    // A second owner of a name gets the first one's index. Its own count is not stored, so both
    // owners count in the first.
    if (_counters[i].name == name) {
      *index = i + 1;
      WriteLine(Format("<> RegisterCounter: Duplicate usage counter \"%s\" [%zu] = %" PRId32, name, i + 1,
                       _counters[i].count->load()));
      return;
    }
  }
  _counters.push_back({name, count});
  // A new counter starts at 0 whatever the owner's variable held before.
  count->store(0);
  *index = _counters.size();
  WriteLine(
      Format("<> RegisterCounter: Create usage counter \"%s\" [%zu] = %" PRId32, name, *index, int32_t{0}));
}

void UsageCounterManager::IncrementCounter(size_t index) { Add(index, 1); }

void UsageCounterManager::DecrementCounter(size_t index) { Add(index, -1); }

void UsageCounterManager::Add(size_t index, int32_t delta) {
  if (index == 0 || index == kUsageCounterRefused) return;
  // The counts are atomic, but the list may be reallocated by a registration, so the lookup needs
  // the mutex.
  os::MutexLock lock(_mutex);
  if (index <= _counters.size()) {
    _counters[index - 1].count->fetch_add(delta);
  } else if (delta > 0) {
    // The message shows the position counted from 0, so index 5 appears as 4.
    WriteLine(Format("<> IncrementCounter: Invalid usage counter index [%zu]; increment ignored", index - 1));
  } else {
    WriteLine(Format("<> DecrementCounter: Invalid usage counter index [%zu]; decrement ignored", index - 1));
  }
}

void UsageCounterManager::Tick() {
  // Posted before the look, so that a look seen by another thread has its successor queued.
  PostNextLook();
  int64_t now = Minute();
  // A wake-up slightly before the boundary still sees the old minute and leaves the report to the
  // look just posted.
  if (now == _minute) return;
  _minute = now;
  std::vector<std::string> lines;
  {
    // The lines are only built under the mutex and written after its release, so counting does not
    // wait for the log.
    os::MutexLock lock(_mutex);
    for (const Counter& c : _counters) {
      int32_t n = c.count->load();
      if (n != 0) lines.push_back(Format("STATISTICS: <> -- counter \"%s\" = %" PRId32, c.name.c_str(), n));
    }
  }
  if (lines.empty()) return;
  std::shared_ptr<IProcessLog> log = Log();
  if (!log) return;
  // The switch is asked for once, at the first look that has something to report. Counting does
  // not depend on the queue, so it goes on after the queue has stopped.
  if (!_streamChecked) {
    _streamChecked = true;
    if (log->GetLogStreamState(kStatisticsStream) == 1) {
      // Switched off: no more looks.
      _queue.Stop(false);
      return;
    }
  }
  log->WriteAlways(L"<> Usage counter statistics <> ");
  for (const std::string& line : lines) log->WriteAlways(Utf8ToWide(line));
}

std::shared_ptr<IUsageCounterManager> MakeUsageCounterManager(const std::shared_ptr<IDebugLog>& log) {
  UsageCounterManagerOptions options;
  options.log = log;
  return std::make_shared<UsageCounterManager>(std::move(options));
}

}  // namespace cmn
