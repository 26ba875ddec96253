/*
 * Turns a series of block peaks into silent or active states with hysteresis: one peak above
 * onLevel_ ends silence at once, while only holdCount_ consecutive peaks at or below offLevel_
 * bring it back.
 */
#include "rtp_client/signal_presence_detector.h"

#include <cmath>

namespace Media {

SignalPresenceDetector::SignalPresenceDetector(Params params)
    : name_(std::move(params.name)),
      holdCount_(params.holdCount),
      onLevel_(std::pow(10.0f, params.onThresholdDb / 20.0f)),
      offLevel_(std::pow(10.0f, params.offThresholdDb / 20.0f)),
      stateCallback_(std::move(params.stateCallback)) {}

void SignalPresenceDetector::Update(float peak) {
  const bool wasSilent = silent_;
  if (silent_) {
    if (peak > onLevel_) {
      silent_ = false;
      quietBlocks_ = 0;
    }
  } else if (peak > offLevel_) {
    quietBlocks_ = 0;
  } else if (++quietBlocks_ >= holdCount_) {
    silent_ = true;
  }
  // The first update reports even an unchanged state.
  if (silent_ == wasSilent && reported_) return;
  reported_ = true;
  if (stateCallback_) stateCallback_(name_, silent_);
}

}  // namespace Media
