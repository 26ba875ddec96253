// Started by the tests from a copy in a temporary folder: makes the process environment, writes
// one record and exits, so the settings file, log folder and log file can be inspected.
#include <cstring>

#include "base_log/environment.h"

int main(int argc, char** argv) {
  EnvironmentRef env;
  std::shared_ptr<IDebugLog> log = env.Get()->GetDebugLog();
  if (!log) return 1;
  log->Write(L"probe record", 0);
  if (argc > 1 && std::strcmp(argv[1], "--stream") == 0) log->IsLogEnabled(L"ProbeStream");
  return 0;
}
