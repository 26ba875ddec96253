/*
 * Decodes the four-byte MPEG audio frame header into plain numbers and reads the Xing or Info tag
 * of a Layer III frame. ParseFrameHeader comes first: its version, layer and mode give the side
 * information size, and its frame_size bounds each read in ParseVbrTag. Both parsers fill a local
 * record and copy it out only on success, so a false return leaves the caller's record untouched.
 * FillInfo then copies a parsed header into a FrameInfo.
 */
#include "frame_header.h"

namespace MPEG {

namespace {

// Bit-rate indexes 0..15 (0 free format, 15 invalid).
constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr int kRates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};

int32_t ReadBe32(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
}

}  // namespace

bool ParseFrameHeader(const uint8_t* p, FrameHeader* h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version_bits = (p[1] >> 3) & 3;
  const int layer_bits = (p[1] >> 1) & 3;
  const int bitrate_index = p[2] >> 4;
  const int rate_bits = (p[2] >> 2) & 3;
  // Some of these values would break the lookups below: layer bits 0 give table row 3 of 0..2, and
  // rate bits 3 with MPEG-2.5 give rate index 9 of 0..8.
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_bits == 3)
    return false;
  FrameHeader r;
  r.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 3;
  r.layer = 4 - layer_bits;
  r.crc = !(p[1] & 1);
  r.bitrate_index = bitrate_index;
  r.bitrate = kBitrates[r.version == 1 ? 0 : 1][r.layer - 1][bitrate_index];
  // Three rates per version: MPEG-2 with rate bits 1 gives (2 - 1) * 3 + 1 = 4, so 24000 Hz.
  r.rate_index = (r.version - 1) * 3 + rate_bits;
  r.sample_rate = kRates[r.rate_index];
  const int pad = (p[2] >> 1) & 1;
  r.private_bit = p[2] & 1;
  r.mode = p[3] >> 6;
  r.mode_extension = (p[3] >> 4) & 3;
  r.copyright = (p[3] >> 3) & 1;
  r.original = (p[3] >> 2) & 1;
  r.emphasis = p[3] & 3;
  const int bps = r.bitrate * 1000;
  if (r.layer == 1) {
    r.padding = pad * 4;
    r.frame_size = (12 * bps / r.sample_rate + pad) * 4;
    r.samples = 384;
  } else {
    r.padding = pad;
    const int factor = (r.layer == 3 && r.version != 1) ? 72 : 144;
    // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417 bytes, 418 with
    // padding.
    r.frame_size = factor * bps / r.sample_rate + pad;
    r.samples = (r.layer == 3 && r.version != 1) ? 576 : 1152;
  }
  *h = r;
  return true;
}

int FrameHeader::SideInfoSize() const {
  if (layer != 3) return 0;
  if (version == 1) return mode == 3 ? 17 : 32;
  return mode == 3 ? 9 : 17;
}

bool FrameHeader::SameFormat(const FrameHeader& o) const {
  // Bit rate is left out, so frames of a variable-rate stream still match.
  return version == o.version && layer == o.layer && rate_index == o.rate_index && Channels() == o.Channels();
}

void FrameHeader::FillInfo(FrameInfo& info) const {
  info.SampleRate = sample_rate;
  info.SampleRateIndex = rate_index;
  info.Channels = Channels();
  info.FrameSize = frame_size;
  info.SamplesPerFrame = samples;
  info.Version = static_cast<uint16_t>(version);
  info.Layer = static_cast<uint16_t>(layer);
  info.Mode = static_cast<uint16_t>(mode);
  info.ModeExtension = static_cast<uint16_t>(mode_extension);
  info.Flags = copyright | (original << 1) | ((crc ? 1 : 0) << 2);
  info.Bitrate = bitrate;
  info.BitrateIndex = bitrate_index;
  info.PrivateBit = private_bit;
  info.Emphasis = static_cast<uint16_t>(emphasis);
  info.Padding = static_cast<uint16_t>(padding);
}

bool ParseVbrTag(const uint8_t* frame, const FrameHeader& h, VbrTag* tag) {
  if (h.layer != 3) return false;
  const int size = h.frame_size;
  int pos = 4 + h.SideInfoSize();
  if (pos + 8 > size) return false;
  const uint8_t* id = frame + pos;
  const bool xing = id[0] == 'X' && id[1] == 'i' && id[2] == 'n' && id[3] == 'g';
  const bool info = id[0] == 'I' && id[1] == 'n' && id[2] == 'f' && id[3] == 'o';
  if (!xing && !info) return false;
  VbrTag t;
  t.TagId = h.version == 1 ? 1 : 0;
  t.SampleRate = h.sample_rate;
  t.Flags = ReadBe32(frame + pos + 4);
  pos += 8;
  if (t.Flags & 1) {
    if (pos + 4 > size) return false;
    t.Frames = ReadBe32(frame + pos);
    pos += 4;
  }
  if (t.Flags & 2) {
    if (pos + 4 > size) return false;
    t.Bytes = ReadBe32(frame + pos);
    pos += 4;
  }
  if (t.Flags & 4) {
    if (pos + 100 > size) return false;
    for (int i = 0; i < 100; ++i) t.Toc[i] = frame[pos + i];
    pos += 100;
  }
  if (t.Flags & 8) {
    if (pos + 4 > size) return false;
    t.VbrScale = ReadBe32(frame + pos);
    pos += 4;
  }
  t.HeaderSize = size;
  // The encoder's delay and padding follow the encoder tag, 21 bytes on, as 12-bit values.
  pos += 21;
  // -1 means not known and stays when the frame is too short or either value exceeds 3000.
  t.EncoderDelay = -1;
  t.EncoderPadding = -1;
  if (pos + 3 <= size) {
    // Bytes 24 05 4C split into 0x240 = 576 and 0x54C = 1356.
    const int delay = (frame[pos] << 4) | (frame[pos + 1] >> 4);
    const int padding = ((frame[pos + 1] & 0x0F) << 8) | frame[pos + 2];
    if (delay <= 3000 && padding <= 3000) {
      t.EncoderDelay = delay;
      t.EncoderPadding = padding;
    }
  }
  *tag = t;
  return true;
}

}  // namespace MPEG
