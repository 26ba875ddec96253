#pragma once
// A network unit's capture and playback devices running through the audio system against a fake
// unit on loopback, with the session's tick callable directly (no datagram reaches its receive
// ports, so the caller's calls are the only ticks).
#include <memory>
#include <string>

#include "base/err_info.h"

namespace audiodev_testing {

class DravlinkTickRig {
 public:
  // A unit with 2 inputs and 1 output; the capture object takes input 0, the playback object the
  // output, both 2 channels of 32-bit float at 48000 Hz.
  DravlinkTickRig();
  ~DravlinkTickRig();
  DravlinkTickRig(const DravlinkTickRig&) = delete;
  DravlinkTickRig& operator=(const DravlinkTickRig&) = delete;

  // Finds the unit, opens and starts both devices; the error of the first step that failed.
  ErrInfo Open();
  // One tick as the session runs it: receive, the devices' exchange, send.
  void Tick();
  uint64_t CapturedFrames() const;
  uint64_t PlayedFrames() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace audiodev_testing
