#include "platform/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The allocation-free demangler behind abi::__cxa_demangle (libsupc++); it keeps its work
// arrays on the stack and hands the text out in pieces.
extern "C" int __gcclibcxx_demangle_callback(const char* mangled,
                                             void (*callback)(const char*, size_t, void*), void* opaque);

namespace platform {
namespace {

// Longer mangled names are printed as they are: the demangler's stack use grows with them.
constexpr size_t kMaxDemangleInput = 512;
constexpr size_t kMaxNameText = 259;
constexpr size_t kMaxLineText = 258;

// Appends to a fixed buffer, keeping it NUL-terminated and cutting what does not fit.
struct TextSink {
  char* buf;
  size_t cap;
  size_t len = 0;

  void Put(const char* s, size_t n) {
    if (cap == 0) return;
    size_t room = cap - 1 - len;
    if (n > room) n = room;
    memcpy(buf + len, s, n);
    len += n;
    buf[len] = '\0';
  }
  void Put(const char* s) { Put(s, strlen(s)); }
  void PutHex(uint64_t v) {
    char tmp[17];
    int i = 16;
    tmp[i] = '\0';
    do {
      tmp[--i] = "0123456789ABCDEF"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    Put(tmp + i, 16 - i);
  }
  void PutDecimal(uint64_t v, int minDigits) {
    char tmp[24];
    int i = 23;
    tmp[i] = '\0';
    do {
      tmp[--i] = static_cast<char>('0' + v % 10);
      v /= 10;
      --minDigits;
    } while (v != 0 || minDigits > 0);
    Put(tmp + i, 23 - i);
  }
};

void SinkCallback(const char* s, size_t n, void* opaque) { static_cast<TextSink*>(opaque)->Put(s, n); }

// Name of the symbol at `addr` into `name`; false when it does not resolve.
bool ResolveSymbol(void* addr, char* name, size_t cap, uint64_t* start, bool mayAllocate) {
  Dl_info info{};
  if (dladdr(addr, &info) == 0 || info.dli_sname == nullptr || info.dli_sname[0] == '\0') return false;
  *start = reinterpret_cast<uintptr_t>(info.dli_saddr);
  TextSink out{name, cap};
  const char* mangled = info.dli_sname;
  if (mangled[0] == '_' && mangled[1] == 'Z' && strlen(mangled) <= kMaxDemangleInput) {
    if (mayAllocate) {
      int status = 0;
      char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      if (status == 0 && text != nullptr) {
        out.Put(text);
        free(text);
        return true;
      }
      free(text);
    } else if (__gcclibcxx_demangle_callback(mangled, SinkCallback, &out) == 0) {
      return true;
    }
    out.len = 0;
    name[0] = '\0';
  }
  out.Put(mangled);
  return true;
}

size_t FormatFrames(void* const* frames, int count, int first, char* buf, size_t cap, bool mayAllocate) {
  TextSink out{buf, cap};
  if (cap > 0) buf[0] = '\0';
  for (int i = first < 0 ? 0 : first; i < count; ++i) {
    char name[kMaxNameText + 1];
    uint64_t start = 0;
    bool resolved = ResolveSymbol(frames[i], name, sizeof name, &start, mayAllocate);
    if (!resolved) start = reinterpret_cast<uintptr_t>(frames[i]);

    char line[kMaxLineText + 1];
    TextSink l{line, sizeof line};
    l.Put("\t");
    l.PutDecimal(static_cast<unsigned>(count - 1 - i), 2);
    l.Put(" 0x");
    l.PutHex(start);
    l.Put(" ");
    l.Put(resolved ? name : "unresolved");
    out.Put(line, l.len);
    out.Put("\n", 1);
  }
  return out.len;
}

}  // namespace

__attribute__((noinline)) int CaptureStack(void** frames, int max) {
  if (max <= 0) return 0;
  int count = backtrace(frames, max);
  // Drop the frames of this function and of whatever wraps backtrace (a sanitizer, say), so
  // that frame 0 is the caller's.
  void* caller = __builtin_return_address(0);
  int first = 0;
  while (first < count && frames[first] != caller) ++first;
  if (first == count) return count;
  for (int i = first; i < count; ++i) frames[i - first] = frames[i];
  return count - first;
}

void PrepareStackCapture() {
  void* frames[2];
  backtrace(frames, 2);
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&PrepareStackCapture), &info);
}

size_t FormatStackFrames(void* const* frames, int count, int first, char* buf, size_t cap) {
  return FormatFrames(frames, count, first, buf, cap, false);
}

__attribute__((noinline)) std::string DumpStack(int skip) {
  void* frames[kMaxStackFrames];
  int count = CaptureStack(frames, kMaxStackFrames);
  int first = 1 + (skip > 0 ? skip : 0);  // frame 0 is this function
  if (count <= first) return {};
  std::string text;
  text.resize(static_cast<size_t>(count - first) * (kMaxLineText + 1) + 1);
  size_t n = FormatFrames(frames, count, first, text.data(), text.size(), true);
  text.resize(n);
  return text;
}

}  // namespace platform
