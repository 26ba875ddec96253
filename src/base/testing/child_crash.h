#pragma once
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// How a child process ended.
struct ChildEnd {
  bool Started = false;
  bool Hung = false;  // still running at the limit, then killed
  int ExitCode = -1;  // set when it exited
  int Signal = 0;     // set when a signal ended it

  bool KilledBy(int signal) const { return Started && !Hung && Signal == signal; }
  bool ExitedWith(int code) const { return Started && !Hung && Signal == 0 && ExitCode == code; }
};
std::ostream& operator<<(std::ostream& out, const ChildEnd& end);

inline constexpr std::chrono::milliseconds kChildLimit = std::chrono::minutes(2);

// The sanitizers' fault handlers off, so that the program's own crash handler reports.
inline constexpr const char* kOwnCrashHandlerAsanOptions =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
    "use_sigaltstack=0:detect_leaks=0";

// Runs body in a forked child; a body that returns ends the child with exit code 0.
ChildEnd RunInChild(const std::function<void()>& body, std::chrono::milliseconds limit = kChildLimit);

// Starts this test program again with "--gtest_filter=<gtestFilter>" and the parent's environment,
// where each "NAME=value" of env replaces or adds that variable.
ChildEnd RunSelf(const std::string& gtestFilter, const std::vector<std::string>& env,
                 std::chrono::milliseconds limit = kChildLimit);

}  // namespace testing_support
