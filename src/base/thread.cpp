/*
 * Runs a subclass's Run on a std::thread that can be started again after it ends, and sets thread
 * names and priorities. Start raises starting_, and Body raises running_ before it drops
 * starting_, so code that tests the two in that order sees no gap between them. Wait raises
 * stopping_, which holds off a new Start until the old thread is joined.
 */
#include "base/thread.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <system_error>

#include "base/err_info.h"
#include "base/string_format.h"
#include "platform/crash_handler.h"
#include "platform/thread_priority.h"

namespace os {

// The subclass part is already gone here, so a subclass whose Run uses its own members must call
// Wait in its own destructor.
MyThread::~MyThread() {
  destroying_ = true;
  stopping_ = true;
  while (starting_ || running_) Sleep(1);
  JoinOld();
}

void MyThread::JoinOld() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // a thread cannot join itself; it is ending anyway
  } else {
    thread_.join();
  }
}

// With a poll of zero a busy object counts as started and nothing is launched; otherwise the call
// sleeps until the earlier run and any Wait are over.
bool MyThread::Start(std::chrono::milliseconds poll) {
  if (destroying_) return false;
  if (starting_ || running_ || stopping_) {
    if (poll.count() == 0) return true;
    while (starting_ || running_ || stopping_) std::this_thread::sleep_for(poll);
  }
  // An ended thread stays joinable, and assigning to a joinable std::thread terminates the
  // process.
  JoinOld();
  // Raised before the thread exists, so a Wait right after Start does not miss a Body that has yet
  // to begin.
  starting_ = true;
  try {
    thread_ = std::thread([this] { Body(); });
  } catch (const std::system_error&) {
    starting_ = false;
    return false;
  }
  return true;
}

void MyThread::Wait(std::chrono::milliseconds poll) {
  stopping_ = true;
  while (starting_ || running_) std::this_thread::sleep_for(std::max(poll, std::chrono::milliseconds(1)));
  JoinOld();
  stopping_ = false;
}

void MyThread::Body() {
  // A crash report needs a stack of its own, a stack overflow above all.
  platform::EnsureCrashSignalStack();
  if (!name_.empty()) SetCurrentThreadName(name_);
  // The class is applied by the thread itself: the pthread equivalent of a suspended start.
  if (uint32_t rc = SetCurrentThreadPriorityClass(priorityClass_)) {
    ErrInfo err("os::MyThread::ThreadBody", __FILE__, __LINE__);
    err.SetError(rc, StringFormat(L"Can not set thread priority class %d", priorityClass_));
  }
  exception_ = false;
  exceptionText_.clear();
  running_ = true;
  starting_ = false;
  // An exception that left the thread function would terminate the process, so it is kept as text;
  // result_ then keeps its earlier value.
  try {
    result_ = Run();
  } catch (const std::exception& e) {
    exceptionText_ = e.what();
    exception_ = true;
  } catch (...) {
    exceptionText_ = "Unrecognized exception";
    exception_ = true;
  }
  running_ = false;
}

uint32_t SetCurrentThreadPriorityClass(int priorityClass) {
  switch (priorityClass) {
    case 0:
      return static_cast<uint32_t>(platform::SetCurrentThreadNice(19));
    case 1:
      return static_cast<uint32_t>(platform::SetCurrentThreadNice(10));
    case 2:
      return static_cast<uint32_t>(platform::SetCurrentThreadNice(5));
    case 4:
      return static_cast<uint32_t>(platform::SetCurrentThreadNice(-5));
    case 5:
      return static_cast<uint32_t>(platform::SetCurrentThreadNice(-10));
    case 6:
      return static_cast<uint32_t>(platform::SetCurrentThreadRealtime());
    default:
      return 0;  // normal: the inherited priority stays
  }
}

uint32_t SetCurrentThreadPriority(int type) {
  switch (type) {
    case 0:
      return static_cast<uint32_t>(platform::SetCurrentThreadNice(0));
    case 1:
      return SetCurrentThreadPriorityClass(5);
    case 2:
      return SetCurrentThreadPriorityClass(6);
    default:
      return EINVAL;
  }
}

void SetCurrentThreadName(const std::string& name) {
  // Linux allows 15 bytes plus the terminator and refuses a longer name outright.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void SetThreadName(std::thread& thread, const std::string& name) {
  pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str());
}

bool Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
  return true;
}

uint32_t GetThreadId() { return platform::CurrentThreadId(); }

}  // namespace os

namespace cmn {

void SleepMicroseconds(uint64_t us) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(us / 1'000'000);
  ts.tv_nsec = static_cast<long>((us % 1'000'000) * 1000);
  // An interrupted nanosleep stores the time left in ts, so the next turn sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace cmn
