#pragma once
#include <chrono>
#include <memory>
#include <thread>

#include "base_testing/fake_process_log.h"

namespace Network::net_testing {

// The recording log as the socket layer's tests read it: lines end in "\r\n", every optional
// stream on or off, lines up to `level` kept.
inline std::shared_ptr<testing_support::FakeProcessLog> MakeLog(
    bool streamsOn, int level = testing_support::FakeProcessLog::kAllLevels) {
  auto log = std::make_shared<testing_support::FakeProcessLog>(level);
  log->streamsOn = streamsOn;
  log->separator = L"\r\n";
  return log;
}

}  // namespace Network::net_testing
