/*
 * Runs a program with posix_spawn, its output appended to a file, then signals, awaits and reads
 * it through the kept pid and file name. pid_ is positive from a successful Start until WaitExit
 * has reaped the child, and the code that kills or waits checks it first. Reading the output only
 * rereads the file, so it works during the run and after the exit alike.
 */
#include "spawned_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "base_testing/wait_until.h"
#include "net_testing/child_process.h"

extern char** environ;

namespace app_testing {

namespace {
// Reading the output file is not free: a coarser poll than a flag's.
constexpr std::chrono::milliseconds kPoll(20);
}  // namespace

SpawnedProgram::~SpawnedProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool SpawnedProgram::Start(const std::vector<std::string>& argv, const std::string& outputFile,
                           const std::vector<std::string>& env) {
  const std::string program = argv.at(0).find('/') != std::string::npos
                                  ? argv.at(0)
                                  : Network::tls_testing::ChildProcess::FindProgram(argv.at(0));
  if (program.empty() || pid_ > 0) return false;
  outputFile_ = outputFile;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_APPEND adds to an existing file instead of emptying it, so Output can also return an earlier
  // run's text. Descriptor 2 then duplicates 1, which keeps both streams in the order they were
  // written.
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The comparison includes the '=': "DISPLAY=:5" replaces an entry by its first 8 characters,
    // so "DISPLAY_X=1" stays.
    for (const auto& add : env) replaced = replaced || entry.compare(0, add.find('=') + 1, add, 0, add.find('=') + 1) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // These pointers lead into the strings of `environment`, which must not change until the spawn.
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

bool SpawnedProgram::Signal(int signal) { return pid_ > 0 && ::kill(pid_, signal) == 0; }

int SpawnedProgram::WaitExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  int status = 0;
  const bool ended =
      testing_support::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit, kPoll);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  // The child is reaped by now and the system may reuse its number; -1 keeps Signal and the
  // destructor off a stranger.
  pid_ = -1;
  if (!ended) return -1;
  // A child ended by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string SpawnedProgram::Output() const {
  std::ifstream in(outputFile_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t SpawnedProgram::WaitForOutput(const std::string& part, std::chrono::milliseconds limit, size_t from) const {
  size_t at = std::string::npos;
  testing_support::WaitUntil(
      [&] {
        const std::string out = Output();
        at = from < out.size() ? out.find(part, from) : std::string::npos;
        return at != std::string::npos;
      },
      limit, kPoll);
  // A 5-character part found at 10 gives 15, which can serve as the next call's `from`.
  return at == std::string::npos ? at : at + part.size();
}

}  // namespace app_testing
