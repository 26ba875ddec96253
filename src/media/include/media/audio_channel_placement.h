#pragma once

namespace dsp {

// How samples lie in caller memory.
enum class AudioChannelPlacement : int {
  Plane = 0,        // the samples of one channel, back to back
  Interleaved = 1,  // frames of all channels
};

}  // namespace dsp
