#include "platform/crash_handler.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "platform/stack_trace.h"
#include "platform/thread_priority.h"

namespace platform {
namespace {

struct CodeName {
  uint32_t code;
  const char* name;
};

constexpr CodeName kCodeNames[] = {
    {0x40000005, "SEGMENT_NOTIFICATION"},    {0x80000001, "GUARD_PAGE_VIOLATION"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},   {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},           {0xC0000017, "NO_MEMORY"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},     {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},   {0xC000008D, "FLOAT_DENORMAL_OPERAND"},
    {0xC000008E, "FLOAT_DIVIDE_BY_ZERO"},    {0xC000008F, "FLOAT_INEXACT_RESULT"},
    {0xC0000090, "FLOAT_INVALID_OPERATION"}, {0xC0000091, "FLOAT_OVERFLOW"},
    {0xC0000092, "FLOAT_STACK_CHECK"},       {0xC0000093, "FLOAT_UNDERFLOW  "},
    {0xC0000094, "INTEGER_DIVIDE_BY_ZERO"},  {0xC0000095, "INTEGER_OVERFLOW"},
    {0xC0000096, "PRIVILEGED_INSTRUCTION"},  {0xC00000FD, "STACK_OVERFLOW"},
    {0xC000013A, "CONTROL_C_EXIT"},
};

constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kCrashLineBytes = 300;
constexpr unsigned kReportTimeoutSeconds = 20;
// Room for the demangler's work arrays and the unwinder on top of the handler itself.
constexpr size_t kAltStackBytes = 256 * 1024;

std::atomic<CrashWriter> g_writer{nullptr};
std::atomic<void*> g_context{nullptr};
std::atomic<bool> g_installed{false};
// Thread that is reporting a crash; 0 while none is.
std::atomic<uint64_t> g_crashingThread{0};

// Only the one reporting thread touches these, so they need no stack space on a thread that
// may have just run out of it.
char g_line[kCrashLineBytes];
void* g_frames[kMaxStackFrames];
char g_stackText[kMaxStackFrames * 260 + 1];

[[noreturn]] void DieNow() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGABRT, &dfl, nullptr);
  abort();
}

// Lets one thread report. A fault inside its own report ends the process at once; another
// thread that faults meanwhile waits for the first one to end the process.
void EnterReport(uint64_t tid) {
  uint64_t expected = 0;
  if (g_crashingThread.compare_exchange_strong(expected, tid)) return;
  if (expected == tid) DieNow();
  // Bounded, so that a report that hangs still lets the process end.
  for (unsigned i = 0; i < kReportTimeoutSeconds * 100 + 100; ++i) {
    timespec ts{0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  DieNow();
}

// Ends the process through SIGALRM's default action should the report itself hang (a writer
// stuck on a lock the failing thread held).
void ArmReportTimeout() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGALRM, &dfl, nullptr);
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  alarm(kReportTimeoutSeconds);
}

// `pc` is the faulting instruction when known: the stack text starts at its frame. Otherwise
// the `skip` innermost frames (this function and its caller) are left out.
[[noreturn]] __attribute__((noinline)) void ReportAndDie(uint32_t code, uint64_t address, uint64_t pc,
                                                         int skip) {
  uint64_t tid = CurrentThreadId();
  EnterReport(tid);
  CrashWriter writer = g_writer.load();
  void* context = g_context.load();
  if (writer != nullptr) {
    ArmReportTimeout();
    size_t n = FormatCrashLine(g_line, sizeof g_line, code, tid, address);
    writer(g_line, n, context);

    int count = CaptureStack(g_frames, kMaxStackFrames);
    int first = skip;
    for (int i = 0; pc != 0 && i < count; ++i) {
      uint64_t f = reinterpret_cast<uintptr_t>(g_frames[i]);
      if (f == pc || f == pc + 1) {
        first = i;
        break;
      }
    }
    if (count > first) {
      n = FormatStackFrames(g_frames, count, first, g_stackText, sizeof g_stackText);
      if (n > 0) writer(g_stackText, n, context);
    }
  }
  DieNow();
}

uint64_t FaultPc(void* uc) {
  if (uc == nullptr) return 0;
  auto* ctx = static_cast<ucontext_t*>(uc);
#if defined(__x86_64__)
  return static_cast<uint64_t>(ctx->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uint64_t>(ctx->uc_mcontext.pc);
#else
  (void)ctx;
  return 0;
#endif
}

void OnSignal(int signo, siginfo_t* info, void* uc) {
  uint64_t pc = FaultPc(uc);
  uint64_t address = pc != 0 ? pc : reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr);
  // Frames: ReportAndDie, this handler, the signal trampoline, then the fault.
  ReportAndDie(ExceptionCodeForSignal(signo), address, pc, 3);
}

[[noreturn]] __attribute__((noinline)) void OnTerminate() {
  ReportAndDie(kExceptionCxx, reinterpret_cast<uintptr_t>(__builtin_return_address(0)), 0, 2);
}

struct AltStack {
  void* mapping = nullptr;
  size_t mappingBytes = 0;

  ~AltStack() {
    if (mapping == nullptr) return;
    stack_t cur{};
    if (sigaltstack(nullptr, &cur) == 0 && cur.ss_sp == static_cast<char*>(mapping) + GuardBytes()) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(mapping, mappingBytes);
  }
  static size_t GuardBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
};

thread_local AltStack t_altStack;

}  // namespace

const char* ExceptionCodeName(uint32_t code) {
  for (const CodeName& c : kCodeNames) {
    if (c.code == code) return c.name;
  }
  return "UNKNOWN";
}

uint32_t ExceptionCodeForSignal(int signo) {
  switch (signo) {
    case SIGSEGV:
      return kExceptionAccessViolation;
    case SIGBUS:
      return kExceptionInPageError;
    case SIGFPE:
      return kExceptionIntDivideByZero;
    case SIGILL:
      return kExceptionIllegalInstruction;
    default:
      return 0;
  }
}

size_t FormatCrashLine(char* buf, size_t cap, uint32_t code, uint64_t threadId, uint64_t address) {
  if (cap == 0) return 0;
  size_t len = 0;
  auto put = [&](const char* s, size_t n) {
    size_t room = cap - 1 - len;
    if (n > room) n = room;
    memcpy(buf + len, s, n);
    len += n;
  };
  auto putStr = [&](const char* s) { put(s, strlen(s)); };
  auto putNum = [&](uint64_t v, unsigned base, int minDigits) {
    char tmp[24];
    int i = 24;
    do {
      tmp[--i] = "0123456789ABCDEF"[v % base];
      v /= base;
      --minDigits;
    } while (v != 0 || minDigits > 0);
    put(tmp + i, static_cast<size_t>(24 - i));
  };
  putStr("\tEXCEPTION code: 0x");
  putNum(code, 16, 1);
  putStr(" ");
  putStr(ExceptionCodeName(code));
  putStr(" on thread ");
  putNum(threadId, 10, 8);
  putStr(" address: 0x");
  putNum(address, 16, 1);
  putStr("\n");
  buf[len] = '\0';
  return len;
}

bool EnsureCrashSignalStack() {
  stack_t cur{};
  if (sigaltstack(nullptr, &cur) == 0 && (cur.ss_flags & SS_DISABLE) == 0) return true;  // ours or another's
  if (t_altStack.mapping != nullptr) return false;  // ours was replaced and then disabled: leave it

  size_t guard = AltStack::GuardBytes();
  size_t bytes = kAltStackBytes + guard;
  void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mem == MAP_FAILED) return false;
  // A guard page below, so that an overflow of the handler itself faults instead of writing on.
  mprotect(mem, guard, PROT_NONE);
  stack_t ss{};
  ss.ss_sp = static_cast<char*>(mem) + guard;
  ss.ss_size = kAltStackBytes;
  if (sigaltstack(&ss, nullptr) != 0) {
    munmap(mem, bytes);
    return false;
  }
  t_altStack.mapping = mem;
  t_altStack.mappingBytes = bytes;
  return true;
}

bool InstallCrashHandler(CrashWriter writer, void* context) {
  g_context.store(context);
  g_writer.store(writer);
  bool expected = false;
  if (!g_installed.compare_exchange_strong(expected, true)) return true;

  // The unwinder and the symbol lookup may allocate on first use; do that here, not in a handler.
  PrepareStackCapture();
  EnsureCrashSignalStack();

  bool ok = true;
  for (int signo : kHandledSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While the handler runs all four stay blocked: a second fault inside it then ends the
    // process through the default action instead of re-entering.
    sigemptyset(&sa.sa_mask);
    for (int s : kHandledSignals) sigaddset(&sa.sa_mask, s);
    if (sigaction(signo, &sa, nullptr) != 0) ok = false;
  }
  std::set_terminate(OnTerminate);
  return ok;
}

}  // namespace platform
