#pragma once
// The 4-byte head of a compressed-PCM frame; as a silence frame it is the whole frame.
#include <cstdint>
#include <string>

namespace Network {

struct CompressedPcmFrameHeader {
  static constexpr uint8_t kSilenceFrame = 3;

  uint8_t FrameKind = kSilenceFrame;  // bits 0-1 of byte 0
  uint8_t SampleKind = 0;             // bits 2-4: 1 PCM16Fixed, 2 PCM24Fixed, 3 PCM32Fixed, 4 PCM32Float
  uint8_t Channels = 0;
  uint16_t Frames = 0;  // big-endian in bytes 2-3

  // The sample kind of a PCM codec type; 0 for any other.
  static uint8_t SampleKindOf(int32_t pcmCodecType);
  std::string ToBytes() const;
};

}  // namespace Network
