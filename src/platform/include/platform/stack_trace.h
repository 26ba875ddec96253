#pragma once
#include <cstddef>
#include <string>

namespace platform {

inline constexpr int kMaxStackFrames = 128;

// Return addresses of the calling thread's stack, innermost first, frame 0 in the caller;
// at most `max`.
// Safe in a signal handler once PrepareStackCapture has run.
int CaptureStack(void** frames, int max);

// Loads the unwinder and the symbol lookup ahead of time: their first use may allocate, which a
// signal handler must not.
void PrepareStackCapture();

// Writes one line "\t%02u 0x%X %s\n" for every frame from `first` to `count - 1`: the frame
// number counts down to 00 at the outermost frame, then the symbol's start address and its
// (demangled) name, or the frame's own address and "unresolved". Returns the bytes written;
// the text is cut to `cap - 1` and NUL-terminated. Async-signal-safe: no allocation, no locks
// of ours.
size_t FormatStackFrames(void* const* frames, int count, int first, char* buf, size_t cap);

// The calling thread's stack as text in the form above, leaving out this function and the
// `skip` innermost frames above it; empty when no further frame remains. Not for signal
// handlers (names are demangled with abi::__cxa_demangle, which allocates).
std::string DumpStack(int skip);

}  // namespace platform
