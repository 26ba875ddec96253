/*
 * Runs another program as a child, feeds its standard input through a pipe and gathers its
 * standard output and error as one text. No thread reads in the background: output moves from the
 * pipe to output_ only inside calls such as WaitForOutput and WaitExit. A positive pid_ means a
 * child not yet reaped, and outFd_ drops to -1 once its output has ended. Reaping sets pid_ to -1,
 * so later calls cannot signal a process that reuses the number.
 */
#include "testing/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace Network::tls_testing {

// A child still running is killed and then waited for, so neither a process nor a zombie outlives
// the object.
ChildProcess::~ChildProcess() {
  CloseStdin();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
}

std::string ChildProcess::FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string full = dir + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

// A name with a slash is used as a path, any other is looked up in PATH. argv must not be empty,
// since at(0) throws.
bool ChildProcess::Start(const std::vector<std::string>& argv) {
  const std::string program =
      argv.at(0).find('/') != std::string::npos ? argv.at(0) : FindProgram(argv.at(0));
  if (program.empty()) return false;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipes are close-on-exec, but dup2 copies are not: the child keeps just descriptors 0, 1
  // and 2, and a leftover write end cannot hold back the end of input.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  stdinFd_ = in[1];
  outFd_ = out[0];
  // After a failed spawn the value of pid_ is unspecified, so it is set to a value that the other
  // methods take as no child.
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

bool ChildProcess::WriteStdin(const std::string& text) {
  if (stdinFd_ < 0) return false;
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::write(stdinFd_, text.data() + off, text.size() - off);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

void ChildProcess::CloseStdin() {
  if (stdinFd_ >= 0) ::close(stdinFd_);
  stdinFd_ = -1;
}

bool ChildProcess::Signal(int signal) { return pid_ > 0 && ::kill(pid_, signal) == 0; }

// Does at most one read of up to 4096 bytes. A timeout changes nothing; end of stream or a read
// error closes the pipe for good.
void ChildProcess::ReadAvailable(int timeoutMs) {
  if (outFd_ < 0) return;
  pollfd p{outFd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return;
  char buf[4096];
  ssize_t n = ::read(outFd_, buf, sizeof(buf));
  if (n > 0) {
    output_.append(buf, static_cast<size_t>(n));
  } else {
    ::close(outFd_);
    outFd_ = -1;
  }
}

// Searches all output gathered so far, so text printed before the call counts too.
bool ChildProcess::WaitForOutput(const std::string& part, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (output_.find(part) == std::string::npos) {
    if (outFd_ < 0 || std::chrono::steady_clock::now() >= end) return false;
    ReadAvailable(50);
  }
  return true;
}

// Gives -1 while the child runs, else its exit code, or 128 plus the signal number: SIGKILL (9)
// gives 137. Callers check pid_ first, because waitpid(-1) would take any child. What is left in
// the pipe is read to its end before returning.
int ChildProcess::Reaped() {
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return -1;
  pid_ = -1;
  while (outFd_ >= 0) ReadAvailable(50);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::WaitUntilSignalTaken(int signal, std::chrono::milliseconds limit) {
  if (pid_ <= 0) return false;
  const std::string status = "/proc/" + std::to_string(pid_) + "/status";
  // Signal n is bit n - 1 of the hexadecimal masks: SIGTERM (15) gives 0x4000. Blocked counts as
  // taken because a blocked signal stays pending instead of ending the child.
  const unsigned long long bit = 1ull << (signal - 1);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(status);
    unsigned long long taken = 0;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0)
        taken |= std::stoull(line.substr(7), nullptr, 16);
    if (taken & bit) return true;
    siginfo_t ended{};
    // WNOWAIT leaves an ended child unreaped, so its exit code is still there for Reaped.
    if (::waitid(P_PID, id_t(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid_)
      return false;
    // A program that holds the signal, then catches it, keeps it taken: a pause between looks misses nothing.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

int ChildProcess::SignalUntilExit(int signal, std::chrono::milliseconds every,
                                  std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Not yet reaped, the pid is still the child's, as a zombie too.
    ::kill(pid_, signal);
    // The read doubles as the pause between signals and keeps the child from blocking on a full
    // pipe; arriving output shortens it.
    if (outFd_ >= 0)
      ReadAvailable(static_cast<int>(every.count()));
    else
      std::this_thread::sleep_for(every);
    if (const int code = Reaped(); code >= 0) return code;
  }
  // With a limit of zero the wait loop is skipped: stacks are taken, the child is killed and the
  // result is -1.
  return WaitExit(std::chrono::milliseconds(0));  // as a hung child
}

int ChildProcess::WaitExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    ReadAvailable(20);
    if (const int code = Reaped(); code >= 0) return code;
  }
  // The stacks must be taken before the kill, while the process still exists.
  AppendStacks();
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

void ChildProcess::AppendStacks() {
  const std::string gdb = FindProgram("gdb");
  if (gdb.empty() || pid_ <= 0) return;
  ChildProcess dump;
  if (!dump.Start({gdb, "-batch", "-nx", "-p", std::to_string(pid_), "-ex", "thread apply all bt 25"})) return;
  dump.WaitExit(std::chrono::seconds(120));
  output_ += "\n--- stacks of the hung child ---\n" + dump.Output();
}

}  // namespace Network::tls_testing
