/*
 * Changes the scheduling of the calling thread, returning 0 or an errno value, and reports its
 * kernel thread id.
 */
#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int SetCurrentThreadNice(int nice) {
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy != SCHED_OTHER) {
    // Nice values have no effect under a realtime policy, so the thread first returns to
    // SCHED_OTHER, which accepts only priority 0.
    param.sched_priority = 0;
    if (int rc = pthread_setschedparam(pthread_self(), SCHED_OTHER, &param)) return rc;
  }
  const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
  if (setpriority(PRIO_PROCESS, tid, nice) != 0) return errno;
  return 0;
}

int SetCurrentThreadRealtime() {
  sched_param param{};
  // The middle of the FIFO range leaves room above for the system's own realtime threads.
  const int lo = sched_get_priority_min(SCHED_FIFO);
  const int hi = sched_get_priority_max(SCHED_FIFO);
  // Linux gives 1 and 99 for the range, so this is 1 + 98 / 2 = 50.
  param.sched_priority = lo + (hi - lo) / 2;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

}  // namespace platform
