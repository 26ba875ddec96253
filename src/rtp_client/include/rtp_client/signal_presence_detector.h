#pragma once
// Decides between signal and silence on one channel from one peak per block: on above the
// on-threshold, off after a number of quiet blocks at or below the off-threshold.
#include <cstdint>
#include <functional>
#include <string>

namespace Media {

class SignalPresenceDetector {
 public:
  using StateCallback = std::function<void(const std::wstring& name, bool silent)>;
  struct Params {
    std::wstring name;
    uint32_t holdCount = 3000;
    float onThresholdDb = -45.0f;
    float offThresholdDb = -52.0f;
    StateCallback stateCallback;
  };

  explicit SignalPresenceDetector(Params params);
  // One block's peak (linear); a NaN is never above a threshold. Reports the first state and then
  // every change.
  void Update(float peak);
  bool IsSilent() const { return silent_; }
  uint32_t QuietBlocks() const { return quietBlocks_; }

 private:
  std::wstring name_;
  uint32_t holdCount_;
  float onLevel_;
  float offLevel_;
  StateCallback stateCallback_;
  uint32_t quietBlocks_ = 0;
  bool silent_ = true;
  bool reported_ = false;
};

}  // namespace Media
