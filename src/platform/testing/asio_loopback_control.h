#pragma once
// A handle on the loop-back test driver's switches (asio_loopback_driver.h, beside the driver in
// src/platform/tools).
#include <string>

#include "asio_loopback_driver.h"

namespace platform_testing {

// The driver file as the test tree builds it.
std::string AsioLoopbackDriverPath();
// Its folder and file name, the driver's name.
std::string AsioLoopbackDriverFolder();
std::string AsioLoopbackDriverName();
// Builds of the same driver that the loader must refuse: another interface version, no entry.
std::string AsioLoopbackWrongVersionPath();
std::string AsioLoopbackNoEntryPath();

// Opens the driver itself (the same loaded object as the host's, which dlopen shares by file), so
// that a test reaches its switches before and while the host uses it.
class AsioLoopback {
 public:
  explicit AsioLoopback(const std::string& path = AsioLoopbackDriverPath());
  ~AsioLoopback();
  AsioLoopback(const AsioLoopback&) = delete;
  AsioLoopback& operator=(const AsioLoopback&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // The defaults: 44100 Hz, 2 in, 2 out, sizes 32..4096 (preferred 256), Int32LSB, loop-back on.
  AsioLoopbackConfig Defaults() const;
  void Configure(const AsioLoopbackConfig& config);
  // Runs n buffer switches on the driver thread and waits for them; false when the driver is not
  // started or runs in real time.
  bool Step(int n = 1);
  AsioLoopbackCounters Counters() const;
  // One half of a created channel buffer; null when none.
  void* Buffer(bool input, int channel, int half) const;
  // The half the next switch hands to the host.
  int NextHalf() const { return static_cast<int>(Counters().switches % 2); }

 private:
  void* handle_ = nullptr;
  void (*configure_)(const AsioLoopbackConfig*) = nullptr;
  void (*defaults_)(AsioLoopbackConfig*) = nullptr;
  int (*step_)(int) = nullptr;
  void (*counters_)(AsioLoopbackCounters*) = nullptr;
  void* (*buffer_)(int, int, int) = nullptr;
};

}  // namespace platform_testing
