/*
 * Runs code in a child process and reports how it ended, so a test can check crashes and hangs
 * without dying itself. A child is made either by forking or by starting the same executable
 * again, and both ways end in Wait, which polls until exit or the time limit. A default ChildEnd
 * means that no child was started.
 */
#include "base_testing/child_crash.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace testing_support {
namespace {

ChildEnd Wait(pid_t pid, std::chrono::milliseconds limit) {
  ChildEnd end;
  end.Started = true;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // waitpid failed, so the child's end is unknown and is reported like a failed start.
    if (r < 0) {
      end.Started = false;
      return end;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // ExitCode and Signal keep their defaults here, so the SIGKILL sent above is not mistaken
      // for a crash of the child's own.
      end.Hung = true;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) end.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
  return end;
}

// "NAME=" of a "NAME=value" entry.
std::string NameOf(const std::string& entry) {
  // An entry without '=' is returned whole, so "A" and "A=1" count as different names.
  const size_t eq = entry.find('=');
  return eq == std::string::npos ? entry : entry.substr(0, eq + 1);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ChildEnd& end) {
  if (!end.Started) return out << "child not started";
  if (end.Hung) return out << "child hung";
  if (end.Signal != 0) return out << "child ended by signal " << end.Signal;
  return out << "child exited with " << end.ExitCode;
}

ChildEnd RunInChild(const std::function<void()>& body, std::chrono::milliseconds limit) {
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    // The child must not return into the test runner, hence _exit after the body, which also skips
    // the exit handlers inherited from the parent.
    body();
    ::_exit(0);
  }
  return Wait(pid, limit);
}

ChildEnd RunSelf(const std::string& gtestFilter, const std::vector<std::string>& env,
                 std::chrono::milliseconds limit) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    bool replaced = false;
    for (const std::string& own : env) replaced = replaced || NameOf(own) == NameOf(v);
    if (!replaced) vars.push_back(v);
  }
  vars.insert(vars.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // These pointers refer into the strings of vars, which must not change until the spawn is done.
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=" + gtestFilter;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return {};
  return Wait(pid, limit);
}

}  // namespace testing_support
