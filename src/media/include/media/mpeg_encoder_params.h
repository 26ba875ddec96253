#pragma once

#include <cstdint>

// Settings of an MPEG audio encoder (layer II or III).
struct MpegEncoderParams {
  enum Flag : int {
    kCopyright = 0x01,
    kOriginal = 0x02,
    kCrc = 0x04,
    kPrivate = 0x08,  // layer III
    kCbr = 0x10,
    kVbr = 0x20,
    kAbr = 0x40,           // layer III
    kVbrMethodRh = 0x100,  // layer III: the library's VBR mode 2 instead of 4
    kNoReservoir = 0x200,
    kStrictIso = 0x400,
    kVbrTag = 0x800,
    kId3Auto = 0x1000,
    kVbrHardMin = 0x2000,
    kLayer3Only = 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000,
  };

  // Defaults of a layer; any layer other than 3 becomes 2.
  explicit MpegEncoderParams(int layer = 3);

  double Scale = 1.0;  // input gain, above 0
  int InputSampleRate = 44100;
  int OutputSampleRate = 0;  // 0: the input rate
  int Channels = 0;          // 0: from Mode
  uint16_t Mode = 1;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  uint16_t Layer = 3;
  int Flags = kCrc | kCbr;
  int Bitrate = 192;  // kbit/s
  int VbrMaxBitrate = 0;
  int Quality = 3;     // layer III: 0 best .. 9; layer II: psychoacoustic quick-mode count
  int VbrQuality = 4;  // layer III: 0 .. 9; layer II: VBR level

  bool IsStandardSampleRate() const;
  // First standard bit rate of the layer at or above the given one (the last one above them all);
  // the lower-sampling-frequency table below 30000 Hz; 0 for a layer outside 1..3.
  int RoundToStandardBitrate(int kbps) const;
  // Validates and completes the record; false when an encoder cannot run with it.
  bool Normalize();

  int EffectiveSampleRate() const { return OutputSampleRate ? OutputSampleRate : InputSampleRate; }
};
