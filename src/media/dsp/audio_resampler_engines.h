/*
 * Supplies interpolation engines that hold one channel's recent samples and compute a value at a
 * fraction f between the two central ones. Push shifts a sample into the shared History,
 * Interpolate reads the window and Reset zeroes it. The Bezier engines derive their control points
 * on the first Interpolate after a Push and reuse them until the next one, so Push and Reset both
 * have to clear valid_. The linear and Lagrange engines keep no such cache.
 */
#pragma once

#include <cstddef>

namespace dsp {

namespace resampler_detail {

// One sixth rounded to single precision, as the Catmull-Rom control points use it.
inline constexpr double kSixth = 0.1666666716337204;

// History of the last H input samples, h[0] oldest.
template <size_t H>
struct History {
  // Index of the earlier central sample, the one that f = 0 returns: 0, 1 and 2 for H of 2, 4 and
  // 6.
  static constexpr size_t kCentre = H / 2 - 1;
  // AudioResamplerT takes in one frame per whole step of its position. H = 4 starts at 3.0, so
  // three frames are pushed before the first output and h[1] then holds the first input sample.
  static constexpr double kInitialPosition = H / 2 + 1.0;
  static constexpr size_t kTailLength = H - 1;
  // First frame of the saved tail that has not been output yet: for H = 4 the tail has 3 frames,
  // and frames 1 and 2 are still owed.
  static constexpr size_t kOwedStart = H / 2 - 1;
  static constexpr bool kNoBulkCopy = false;

  void PushSample(float v) {
    for (size_t k = 0; k + 1 < H; ++k) h[k] = h[k + 1];
    h[H - 1] = v;
  }
  void ResetHistory() {
    for (auto& v : h) v = 0.0f;
  }
  float PassThroughOutput() const { return h[kCentre]; }

  float h[H] = {};
};

// Repeated linear blending (de Casteljau): f = 0 gives p0 and f = 1 gives p3, while p1 and p2 only
// shape the curve between.
inline double CubicBezier(double p0, double p1, double p2, double p3, double f) {
  const double a = p0 + (p1 - p0) * f, b = p1 + (p2 - p1) * f, e = p2 + (p3 - p2) * f;
  const double ab = a + (b - a) * f, be = b + (e - b) * f;
  return ab + (be - ab) * f;
}

}  // namespace resampler_detail

// Linear interpolation between two samples; delay 1 frame.
class AudioResamplerEngineLin : public resampler_detail::History<2> {
 public:
  void Push(float v) { PushSample(v); }
  float Interpolate(double f) const {
    return static_cast<float>(h[0] + static_cast<double>(h[1] - h[0]) * f);
  }
  void Reset() { ResetHistory(); }
};

// Two quadratic Bezier halves through the midpoint of the control points; delay 2 frames.
class AudioResamplerEngineBez2 : public resampler_detail::History<4> {
 public:
  void Push(float v) {
    PushSample(v);
    valid_ = false;
  }
  float Interpolate(double f) {
    if (!valid_) {
      // An eighth of the neighbour difference makes the slope at h[1] equal (h[2] - h[0]) / 2. For
      // h = 0, 1, 2, 3 the control points are 1.25 and 1.75 and the midpoint is 1.5.
      const float c1 = h[1] + (h[2] - h[0]) * 0.125f;
      const float c2 = h[2] + (h[1] - h[3]) * 0.125f;
      c1_ = c1;
      c2_ = c2;
      m_ = c1 + (c2 - c1) * 0.5f;
      valid_ = true;
    }
    double p0, p1, p2, u;
    if (f <= 0.5) {
      p0 = h[1], p1 = c1_, p2 = m_, u = 2.0 * f;
    } else {
      p0 = m_, p1 = c2_, p2 = h[2], u = 2.0 * (f - 0.5);
    }
    const double a = p0 + (p1 - p0) * u, b = p1 + (p2 - p1) * u;
    return static_cast<float>(a + (b - a) * u);
  }
  void Reset() {
    ResetHistory();
    valid_ = false;
  }

 private:
  bool valid_ = false;
  double c1_ = 0.0, c2_ = 0.0, m_ = 0.0;
};

// Cubic Bezier with Catmull-Rom control points; delay 2 frames.
class AudioResamplerEngineBez3 : public resampler_detail::History<4> {
 public:
  void Push(float v) {
    PushSample(v);
    valid_ = false;
  }
  float Interpolate(double f) {
    using resampler_detail::kSixth;
    if (!valid_) {
      c1_ = h[1] + static_cast<double>(h[2] - h[0]) * kSixth;
      c2_ = h[2] + static_cast<double>(h[1] - h[3]) * kSixth;
      valid_ = true;
    }
    return static_cast<float>(resampler_detail::CubicBezier(h[1], c1_, c2_, h[2], f));
  }
  void Reset() {
    ResetHistory();
    valid_ = false;
  }

 private:
  bool valid_ = false;
  double c1_ = 0.0, c2_ = 0.0;
};

// Cubic Bezier over the central pair with slopes taken from six points; delay 3 frames.
class AudioResamplerEngineBez6 : public resampler_detail::History<6> {
 public:
  void Push(float v) {
    PushSample(v);
    valid_ = false;
  }
  float Interpolate(double f) {
    using resampler_detail::kSixth;
    if (!valid_) {
      const double d1 = h[3] - h[1], d2 = h[4] - h[2];
      const double e0 = h[2] - h[0], e5 = h[5] - h[3];
      // The 0.45 term bends the slope by its difference from the neighbouring slopes. On a
      // straight line it vanishes, leaving the same control points as Bez3.
      c1_ = h[2] + kSixth * (d1 + 0.45 * ((d1 - e0) + (d1 - d2)));
      c2_ = h[3] - kSixth * (d2 + 0.45 * ((d2 - e5) + (d2 - d1)));
      valid_ = true;
    }
    return static_cast<float>(resampler_detail::CubicBezier(h[2], c1_, c2_, h[3], f));
  }
  void Reset() {
    ResetHistory();
    valid_ = false;
  }

 private:
  bool valid_ = false;
  double c1_ = 0.0, c2_ = 0.0;
};

// Six-point Lagrange interpolation over the nodes -2 .. 3; delay 3 frames.
class AudioResamplerEngineLg6 : public resampler_detail::History<6> {
 public:
  AudioResamplerEngineLg6() {
    for (int i = 0; i < 6; ++i) {
      node_[i] = i - 2.0;
      // Nodes are one apart, so index differences equal node differences. The diagonal would
      // divide by zero; Interpolate skips it.
      for (int k = 0; k < 6; ++k) inv_[i][k] = i == k ? 0.0 : 1.0 / static_cast<double>(i - k);
    }
  }
  void Push(float v) { PushSample(v); }
  float Interpolate(double f) const {
    double y = 0.0;
    for (int i = 0; i < 6; ++i) {
      double w = h[i];
      for (int k = 0; k < 6; ++k)
        if (k != i) w *= (f - node_[k]) * inv_[i][k];
      y += w;
    }
    return static_cast<float>(y);
  }
  void Reset() { ResetHistory(); }

 private:
  double node_[6];
  double inv_[6][6];
};

}  // namespace dsp
