#pragma once
// Per-channel level gate: a 5 Hz DC blocker, an attack/release envelope, a linear threshold and a
// hold count of samples at or below it.
#include <cstdint>

class NoiseGateDetector {
 public:
  struct Params {
    uint32_t rate = 48000;
    double thresholdDb = -50.0;
    double holdMs = 1000.0;
    double attackMs = 0.016927;
    double releaseMs = 28.953;
  };

  NoiseGateDetector();

  // Refuses (false, nothing changed) a zero rate, non-positive attack or release, a negative hold,
  // a threshold outside -130..-6 dB and any non-finite value. State is not reset.
  bool SetParams(const Params& params);
  void SetTimeConstants(double attackMs, double releaseMs, uint32_t rate);
  // The gate state after the sample (full scale 1.0).
  bool Process(double x);
  void Reset();

  bool IsOpen() const { return open_; }
  double GetEnvelope() const { return envelope_; }
  double GetThreshold() const { return threshold_; }
  uint32_t GetHold() const { return hold_; }

 private:
  uint32_t rate_ = 48000;
  double attack_ = 0;
  double release_ = 0;
  double pole_ = 0;
  double x1_ = 0;
  double y1_ = 0;
  double envelope_ = 0;
  double threshold_ = 0;
  uint32_t hold_ = 48000;
  int64_t holdCounter_ = 0;
  bool open_ = false;
};
