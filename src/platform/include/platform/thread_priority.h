#pragma once
#include <cstdint>

namespace platform {

// Scheduling of the calling thread only. Normal threads take a nice value of their own
// (Linux nice values are per thread); realtime is SCHED_FIFO. Returns 0 or the errno; lowering
// the nice value or asking for SCHED_FIFO needs CAP_SYS_NICE (or a matching rlimit).
int SetCurrentThreadNice(int nice);
int SetCurrentThreadRealtime();

// Kernel id of the calling thread.
uint32_t CurrentThreadId();

}  // namespace platform
