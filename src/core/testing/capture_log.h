/*
 * Collects log text in memory so that a test can read it, count it or block until it arrives.
 * ScopedCaptureLog hands a CaptureLog to the process as its log, and one mutex guards the lines
 * against writers on other threads.
 */
#pragma once
// A process log that keeps every line, installed for the lifetime of the object.

#include "base/process_log.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CoreTest {

class CaptureLog : public cmn::IProcessLog {
 public:
  void WriteAlways(const std::wstring& text) override { Add(text); }
  void Write(int level, const std::wstring& text) override {
    // With the default of 2, a level 3 line is dropped; WriteAlways skips this test.
    if (level <= loggingLevel) Add(text);
  }
  std::wstring GetContinuationSeparator() const override { return L"\r\n"; }

  std::vector<std::wstring> Lines() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
  }
  size_t CountStartingWith(const std::wstring& prefix) {
    size_t n = 0;
    for (const auto& line : Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  bool WaitFor(const std::wstring& prefix, size_t count = 1) {
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate is tested before the first wait, so lines that came earlier count; after 20
    // seconds without enough of them the result is false.
    return _cv.wait_for(lock, std::chrono::seconds(20), [&] {
      size_t n = 0;
      for (const auto& line : _lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
      return n >= count;
    });
  }

  int loggingLevel = 2;

 private:
  void Add(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.push_back(text);
    _cv.notify_all();
  }

  std::mutex _mutex;
  std::condition_variable _cv;
  std::vector<std::wstring> _lines;
};

class ScopedCaptureLog {
 public:
  ScopedCaptureLog() : log(std::make_shared<CaptureLog>()) { cmn::SetProcessLog(log); }
  ~ScopedCaptureLog() { cmn::SetProcessLog(nullptr); }
  CaptureLog* operator->() { return log.get(); }

  std::shared_ptr<CaptureLog> log;
};

}  // namespace CoreTest
