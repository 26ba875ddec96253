#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace Network::tls_testing {

// A program run with pipes on stdin and on stdout+stderr (merged), for driving the openssl tool.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills and reaps the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up in PATH unless it holds a '/'. False when the program could not be started.
  bool Start(const std::vector<std::string>& argv);
  bool WriteStdin(const std::string& text);
  void CloseStdin();
  // Reads what the child printed until `part` shows up or the time is over; true when found.
  bool WaitForOutput(const std::string& part, std::chrono::milliseconds limit);
  const std::string& Output() const { return output_; }
  // Sends the signal to the running child; false when none runs.
  bool Signal(int signal);
  // Waits until the child blocks or catches `signal`, as a program does once its own first code
  // runs (the loader has mapped and linked it by then); false when it ended or the time is over.
  bool WaitUntilSignalTaken(int signal, std::chrono::milliseconds limit);
  // Sends the signal every `every` until the child ends; its exit code as WaitExit gives it.
  int SignalUntilExit(int signal, std::chrono::milliseconds every, std::chrono::milliseconds limit);
  // Waits for the exit; -1 when it did not end in time (then it is killed, its threads' stacks
  // appended to the output first when gdb is there, to show where it hung).
  int WaitExit(std::chrono::milliseconds limit);

  // Full path of a program found in PATH, empty when there is none.
  static std::string FindProgram(const std::string& name);

 private:
  void ReadAvailable(int timeoutMs);
  // The exit code once the child has ended (it is reaped then), else -1.
  int Reaped();
  void AppendStacks();

  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int outFd_ = -1;
  std::string output_;
};

}  // namespace Network::tls_testing
