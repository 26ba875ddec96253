#pragma once
#include <cstddef>
#include <cstdint>

// Last-chance handling of faults and uncaught C++ exceptions: SIGSEGV, SIGBUS, SIGFPE and
// SIGILL are caught on an alternate signal stack and std::terminate is replaced; either way
// the failing thread writes one crash line and its stack through the installed writer and
// the process aborts.
namespace platform {

// Windows-style exception codes; the crash line names the nearest one.
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005;     // SIGSEGV
inline constexpr uint32_t kExceptionInPageError = 0xC0000006;         // SIGBUS
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;  // SIGILL
inline constexpr uint32_t kExceptionIntDivideByZero = 0xC0000094;     // SIGFPE
// An exception that reached std::terminate; the table has no name for it ("UNKNOWN").
inline constexpr uint32_t kExceptionCxx = 0xE06D7363;

// Name of an exception code, "UNKNOWN" for codes outside the table.
const char* ExceptionCodeName(uint32_t code);

// Exception code for one of the four handled signals; 0 for any other.
uint32_t ExceptionCodeForSignal(int signo);

// "\tEXCEPTION code: 0x%X %s on thread %0.8ld address: 0x%" PRIX64 "\n" into buf, cut to
// cap - 1 bytes and NUL-terminated; returns the length. Async-signal-safe.
size_t FormatCrashLine(char* buf, size_t cap, uint32_t code, uint64_t threadId, uint64_t address);

// Receives the crash line and then the stack text (one call each) on the failing thread, in
// signal context: it must be async-signal-safe and must not take locks others may hold.
using CrashWriter = void (*)(const char* text, size_t length, void* context);

// Installs the signal handlers, the terminate handler and an alternate signal stack for the
// calling thread; a later call only replaces the writer. There is no uninstall.
bool InstallCrashHandler(CrashWriter writer, void* context);

// Gives the calling thread an alternate signal stack, so that a stack overflow on it is
// still reported; keeps one that is already there. Threads that may overflow call it once.
bool EnsureCrashSignalStack();

}  // namespace platform
