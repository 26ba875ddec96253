/*
 * Decides for each sample whether a noise gate is open. Process removes DC with a one-pole filter,
 * tracks the magnitude with separate attack and release speeds and compares that envelope with the
 * threshold. SetParams checks every value before it stores any, so a refused set leaves the
 * previous one in force.
 */
#include "media/noise_gate_detector.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kEpsilon = 2.220446049250313e-15;

double Coefficient(double ms, uint32_t rate) {
  if (ms <= kEpsilon || rate == 0) return 1.0;
  // The share of the gap closed per sample: 0.016927 ms at 48000 Hz is about 0.81 samples and
  // gives about 0.71.
  return 1.0 - std::max(kEpsilon, std::exp(-1.0 / (ms * 0.001 * rate)));
}
}  // namespace

NoiseGateDetector::NoiseGateDetector() {
  SetTimeConstants(0.016927, 28.953, 48000);
  threshold_ = std::pow(10.0, -50.0 * 0.05);
}

void NoiseGateDetector::SetTimeConstants(double attackMs, double releaseMs, uint32_t rate) {
  attack_ = Coefficient(attackMs, rate);
  release_ = Coefficient(releaseMs, rate);
  pole_ = 1.0 - std::max(kEpsilon, rate == 0 ? 1.0 : 31.41592653589793 / rate);
}

bool NoiseGateDetector::SetParams(const Params& p) {
  if (!std::isfinite(p.thresholdDb) || !std::isfinite(p.holdMs) || !std::isfinite(p.attackMs) ||
      !std::isfinite(p.releaseMs))
    return false;
  if (p.rate == 0 || p.releaseMs <= 0 || p.attackMs <= 0 || p.holdMs < 0 || p.thresholdDb < -130.0 ||
      p.thresholdDb > -6.0)
    return false;
  rate_ = p.rate;
  SetTimeConstants(p.attackMs, p.releaseMs, p.rate);
  threshold_ = std::pow(10.0, p.thresholdDb * 0.05);
  const double h = static_cast<double>(p.rate) * p.holdMs / 1000.0;
  // Capped before the cast, as converting a double beyond the 32-bit range is undefined.
  hold_ = h >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(h);
  if (hold_ == 0) hold_ = 1;
  return true;
}

bool NoiseGateDetector::Process(double x) {
  const double y = pole_ * y1_ + x - x1_;
  x1_ = x;
  y1_ = y;
  const double d = std::fabs(y) - envelope_;
  envelope_ += (d >= 0 ? attack_ : release_) * d;
  if (envelope_ < 0 || envelope_ != envelope_) envelope_ = 0;
  if (envelope_ > threshold_) {
    if (!open_) {
      open_ = true;
      // Loaded only on opening. Later loud samples do not refill it, so quiet samples add up even
      // when scattered.
      holdCounter_ = hold_;
    }
  } else if (open_ && --holdCounter_ <= 0) {
    open_ = false;
  }
  return open_;
}

void NoiseGateDetector::Reset() {
  x1_ = y1_ = envelope_ = 0;
  holdCounter_ = 0;
  open_ = false;
}
