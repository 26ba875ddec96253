#pragma once
// A program run as a child process whose stdout and stderr go to a file, so that however much it
// prints it never waits for a reader; the file stays as a record of the run.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace app_testing {

class SpawnedProgram {
 public:
  SpawnedProgram() = default;
  ~SpawnedProgram();  // kills and reaps the child if it still runs
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  // argv[0] is looked up in PATH unless it holds a '/'; env entries ("NAME=value") are added to
  // (or replace those of) this process's environment. False when it could not be started.
  bool Start(const std::vector<std::string>& argv, const std::string& outputFile,
             const std::vector<std::string>& env = {});
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Signal(int signal);
  // The exit code (128 + signal when killed by one); -1 when it did not end in time (then it is
  // killed).
  int WaitExit(std::chrono::milliseconds limit);
  // Everything printed so far.
  std::string Output() const;
  // Waits until the output from `from` on holds `part`; its position after `part`, or npos.
  size_t WaitForOutput(const std::string& part, std::chrono::milliseconds limit, size_t from = 0) const;
  const std::string& OutputFile() const { return outputFile_; }

 private:
  pid_t pid_ = -1;
  std::string outputFile_;
};

}  // namespace app_testing
