#pragma once
// Process statistics: CPU share between samples and the split of the resident memory.

#include "base_log/error_state.h"

#include <cstdint>
#include <functional>

#include "base/clock.h"
#include <memory>
#include <string>

class IHardwareComputation {
 public:
  virtual ~IHardwareComputation() = default;
  virtual void Update() = 0;
  virtual double GetCpuCurrent() = 0;
  virtual double GetCpuMin() = 0;
  virtual double GetCpuAvg() = 0;
  virtual double GetCpuMax() = 0;
  virtual int GetMemoryTotal() = 0;
  virtual int GetMemoryShared() = 0;
  virtual int GetMemoryPrivate() = 0;
  virtual std::wstring GetMemoryText() = 0;
  virtual void UpdateCpuUsage() = 0;
  // Returns the shared kB.
  virtual int UpdateMemoryUsage() = 0;
  // Fills the process id and the open descriptor count for GetProcessText.
  virtual void UpdateProcessInfo() = 0;
  virtual std::wstring GetCpuText() = 0;
  virtual void ResetCpuStats() = 0;
  virtual std::wstring GetProcessText() = 0;
};

// Sources of the samples; empty members use the system (system clock, getrusage, /proc/self).
struct HardwareSources {
  // Wall time between the samples; null: the system clock. Must outlive the computation.
  const cmn::Clock* clock = nullptr;
  // Accumulated kernel and user time of the process in 100-ns units.
  std::function<void(int64_t& kernel, int64_t& user)> processTimes;
  // Resident and shared pages of 4 kB; false on failure.
  std::function<bool(uint64_t& residentPages, uint64_t& sharedPages)> memoryPages;
};

class HardwareComputation final : public IHardwareComputation {
 public:
  static std::shared_ptr<HardwareComputation> Create(HardwareSources sources = {});
  explicit HardwareComputation(HardwareSources sources);

  void Update() override;
  double GetCpuCurrent() override { return _cpuCurrent; }
  double GetCpuMin() override { return _cpuMin; }
  double GetCpuAvg() override { return _cpuAvg; }
  double GetCpuMax() override { return _cpuMax; }
  int GetMemoryTotal() override { return _total; }
  int GetMemoryShared() override { return _shared; }
  int GetMemoryPrivate() override { return _private; }
  std::wstring GetMemoryText() override;
  void UpdateCpuUsage() override;
  int UpdateMemoryUsage() override;
  void UpdateProcessInfo() override;
  std::wstring GetCpuText() override;
  void ResetCpuStats() override;
  std::wstring GetProcessText() override;

 private:
  // UTC time of the clock in 100-ns units since 1970.
  int64_t WallTime100ns() const;

  HardwareSources _sources;
  ErrorState _errorState{L"HardwareComputation: "};
  std::string _processIdText;
  uint32_t _processorCount = 0;
  int64_t _lastWallTime = 0;
  int64_t _lastKernelTime = 0;
  int64_t _lastUserTime = 0;
  double _cpuCurrent = 0;
  int _total = 0;
  int _shared = 0;
  int _private = 0;
  uint32_t _handleCount = 0;
  double _cpuSum = 0;
  double _cpuMin = 0;
  double _cpuAvg = 0;
  double _cpuMax = 0;
  uint32_t _sampleCount = 0;
};
