#pragma once

#include <cstddef>
#include <cstdint>

#include "media/mpeg_decoder.h"

namespace MPEG {

// One MPEG audio frame header. Free-format frames (bit-rate index 0) are not accepted.
struct FrameHeader {
  int version = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int layer = 0;
  bool crc = false;
  int bitrate_index = 0;
  int bitrate = 0;     // kbit/s
  int rate_index = 0;  // 0..8
  int sample_rate = 0;
  int padding = 0;  // bytes
  int private_bit = 0;
  int mode = 0;
  int mode_extension = 0;
  int copyright = 0;
  int original = 0;
  int emphasis = 0;
  int frame_size = 0;
  int samples = 0;

  int Channels() const { return mode == 3 ? 1 : 2; }
  // Layer III side information bytes.
  int SideInfoSize() const;
  // Same stream format: version, layer, rate and channel count.
  bool SameFormat(const FrameHeader& other) const;
  void FillInfo(FrameInfo& info) const;
};

// Parses the four header bytes at p; false when they are no valid header.
bool ParseFrameHeader(const uint8_t* p, FrameHeader* header);

// Reads the VBR information tag of a complete first frame; false when it holds none.
bool ParseVbrTag(const uint8_t* frame, const FrameHeader& header, VbrTag* tag);

}  // namespace MPEG
