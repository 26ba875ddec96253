/*
 * Packs PCM sound into frames that leave out silent channels, and unpacks them again. A noise gate
 * per channel decides which samples count as silent; the encoder then sends all channels, the
 * active ones behind a bit mask, or a bare count of silent sample frames. The first byte holds the
 * frame kind in its two low bits and the sample kind in the next three, and the second byte holds
 * the channel count. The encoder works on interleaved 32-bit float and passes each finished frame
 * to a callback. Both sides need a successful Init before they process sound.
 */
#include "media/audio_codec_sync_compressed_pcm.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/compressed_pcm_parameters.h"
#include "media/noise_gate_detector.h"
#include "media/sample_format_convert.h"
#include "media/sample_kernels.h"

namespace media {

namespace {

// Values of the two low header bits. A 16-bit frame with all channels starts with 1 | 1 << 2 = 5.
constexpr uint8_t kKindAll = 1, kKindMask = 2, kKindSilence = 3;
// A silence frame counts its frames in 16 bits.
constexpr int64_t kMaxFramesPerFrame = 65535;
constexpr double kGateAttackMs = 0.016927;
constexpr double kGateReleaseMs = 28.912;

struct WireSample {
  int bits = 0;
  int bytes = 0;
  bool isFloat = false;
};

// Sample kind of the frame header (0 when the type has none).
uint8_t SampleKindOf(AudioCodecType type) {
  switch (type) {
    case PCM16Fixed:
      return 1;
    case PCM24Fixed:
      return 2;
    case PCM32Fixed:
      return 3;
    case PCM32Float:
      return 4;
    default:
      return 0;
  }
}

// Reverse of SampleKindOf. Kinds without a format give 0 bytes, which callers must test before
// dividing by the sample size. The decoder can pass any value from 0 to 7.
WireSample WireSampleOf(uint8_t sampleKind) {
  switch (sampleKind) {
    case 1:
      return {16, 2, false};
    case 2:
      return {24, 3, false};
    case 3:
      return {32, 4, false};
    case 4:
      return {32, 4, true};
    default:
      return {};
  }
}

int PopCount(const uint8_t* mask, int bytes) {
  int count = 0;
  for (int i = 0; i < bytes; ++i) count += __builtin_popcount(mask[i]);
  return count;
}

// Sample frames in a period, rounded down; the 64-bit product avoids overflow. 44100 Hz and 10 ms
// give 441.
int64_t FrameLengthOf(uint32_t rate, uint32_t ms) { return int64_t{rate} * ms / 1000; }

}  // namespace

// Encoder state built by Init. The mask has one bit per channel, lowest bit first, set once the
// channel's gate has opened within the current frame; savedMask holds its value from before the
// latest row.
struct CompressedPcmEncoderCore {
  std::shared_ptr<AudioFormat> wireFormat;
  WireSample sample;
  uint8_t sampleKind = 0;
  int64_t frameLength = 0;
  uint64_t maxFrameBytes = 0;
  int maskHeaderBytes = 0;
  std::vector<NoiseGateDetector> gates;
  std::vector<uint8_t> mask;
  std::vector<uint8_t> savedMask;
  uint32_t channels = 0;
};

struct CompressedPcmDecoderCore {
  uint32_t rate = 0;
  int64_t frameLength = 0;
};

AudioEncoderSyncCompressedPcm::AudioEncoderSyncCompressedPcm() = default;
AudioEncoderSyncCompressedPcm::~AudioEncoderSyncCompressedPcm() = default;

void AudioEncoderSyncCompressedPcm::Deinit() {
  Close();
  inputType_ = AudioCodecUndefined;
}

// Starts a new stream with the same settings: the gates and mask are cleared but the core stays,
// so no new Init is needed. Close drops the core as well.
void AudioEncoderSyncCompressedPcm::Reset() {
  ResetCodecState();
  position_ = 0;
  conversion_ = AudioBufferHandle();
}

void AudioEncoderSyncCompressedPcm::Close() {
  core_.reset();
  frameLength_ = 0;
  inputType_ = AudioCodecUndefined;
  position_ = 0;
  conversion_ = AudioBufferHandle();
}

bool AudioEncoderSyncCompressedPcm::Init(const AudioFormat& format) {
  if (!format.IsValid() || format.GetCodecType() != CompressedPCM) return false;
  auto base = format.GetCodecParameters();
  const auto* params = base ? base->AsCompressedPcm() : nullptr;
  if (!params || !params->IsValid(format)) return false;
  // Happens after the format checks, so a rejected format leaves the previous setup working.
  Close();
  channels_ = format.GetNumChans();
  frameLength_ = FrameLengthOf(format.GetSampleFreq(), params->FrameLengthMs);
  wireType_ = params->PcmCodecType;

  auto core = std::make_unique<CompressedPcmEncoderCore>();
  core->wireFormat = std::make_shared<AudioFormat>(format);
  core->wireFormat->SetCodecType(wireType_);
  core->wireFormat->SetCodecParameters(nullptr);
  core->sampleKind = SampleKindOf(wireType_);
  core->sample = WireSampleOf(core->sampleKind);
  if (core->sample.bytes == 0) return false;
  core->frameLength = frameLength_;
  core->maxFrameBytes = params->MaxEncodedLength;
  core->channels = channels_;
  // One bit per channel, rounded up to whole bytes: 9 channels take 2 bytes.
  core->mask.assign((channels_ + 7) / 8, 0);
  core->savedMask = core->mask;
  core->maskHeaderBytes = static_cast<int>(core->mask.size()) + 2;
  core->gates.resize(channels_);
  NoiseGateDetector::Params gate;
  gate.rate = format.GetSampleFreq();
  gate.thresholdDb = params->ThresholdDb;
  gate.holdMs = params->DelayMs;
  gate.attackMs = kGateAttackMs;
  gate.releaseMs = kGateReleaseMs;
  for (auto& g : core->gates) {
    if (!g.SetParams(gate)) return false;
    g.Reset();
  }
  // Installed last, so a failure above leaves no core and PrepareEncode refuses to run.
  core_ = std::move(core);
  return true;
}

void AudioEncoderSyncCompressedPcm::ResetCodecState() {
  if (!core_) return;
  std::fill(core_->mask.begin(), core_->mask.end(), 0);
  for (auto& g : core_->gates) g.Reset();
}

// Checks the input, brings it to interleaved 32-bit float and reserves output space. Input that is
// already in that format is used directly, without a conversion buffer. Fewer sample frames than
// one codec frame after the offset are refused.
bool AudioEncoderSyncCompressedPcm::PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>& output,
                                                  const AudioBuffer& input, SampleCounter offset) {
  if (!core_ || frameLength_ <= 0 || !output || offset < 0 || !input.IsPcm() || !input.GetFormat())
    return false;
  const int64_t n = input.GetFrameCount() - offset;
  if (n < frameLength_) return false;
  if (input.GetCodecType() == PCM32Float) {
    // Encode takes a set conversion buffer as its source, so one left from an earlier call has to
    // go.
    conversion_ = AudioBufferHandle();
  } else {
    if (!conversion_ || conversion_->GetFrameCount() != n) {
      AudioFormat floatFormat(*input.GetFormat());
      floatFormat.SetCodecType(PCM32Float);
      conversion_ = AudioBuffer::CreateWithFrames(floatFormat, n);
      if (!conversion_) return false;
    }
    if (conversion_->ConvertFrom(input, 0, offset, n) != n) return false;
  }
  inputType_ = PCM32Float;
  const uint64_t frames = static_cast<uint64_t>(n / frameLength_);
  return output->Reserve(std::max<uint64_t>(frames * core_->maxFrameBytes, core_->maxFrameBytes));
}

// Builds one frame from the start of source and reports in frames how many sample frames it
// covers. Rows are added until the frame length, the input or the byte limit ends it, and the kind
// is chosen from the channels that were active. Gated samples are set to zero in source itself.
// Returns 0 bytes when not even the first row fits.
uint64_t AudioEncoderSyncCompressedPcm::BuildFrame(float* source, int64_t available, uint8_t* dst,
                                                   int64_t& frames) {
  CompressedPcmEncoderCore& core = *core_;
  const uint32_t c = core.channels;
  const int64_t b = core.sample.bytes;
  const int64_t maskBytes = static_cast<int64_t>(core.mask.size());
  const int64_t max = static_cast<int64_t>(core.maxFrameBytes);
  const int64_t limit = std::min({core.frameLength, available, kMaxFramesPerFrame});
  int present = PopCount(core.mask.data(), static_cast<int>(maskBytes));
  frames = 0;
  for (int64_t g = 1; g <= limit; ++g) {
    // Lets a row that does not fit be undone, so the mask never names a channel that opened only
    // in a row left out of the frame.
    std::copy(core.mask.begin(), core.mask.end(), core.savedMask.begin());
    const int savedPresent = present;
    float* row = source + (g - 1) * c;
    for (uint32_t i = 0; i < c; ++i) {
      if (core.gates[i].Process(row[i])) {
        // Once set, the bit stays for the whole frame. A channel that opens at a later row is
        // therefore sent from the first one, with the zeros the gate wrote there, and one that
        // closes again goes on as zeros.
        uint8_t& byte = core.mask[i / 8];
        const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
        if (!(byte & bit)) {
          byte |= bit;
          ++present;
        }
      } else {
        row[i] = 0.0f;
      }
    }
    bool fits;
    // The size is worked out anew for each row because an opening channel can change the frame
    // kind. Stereo 16-bit sound with a limit of 1002 bytes fits 250 rows, as 2 + 2 * 2 * 250 =
    // 1002.
    if (present == static_cast<int>(c))
      fits = 2 + int64_t{c} * b * g <= max;
    else if (present > 0)
      fits = maskBytes + 2 + present * b * g <= max - 2;
    else
      fits = 4 < max;
    if (!fits) {
      std::copy(core.savedMask.begin(), core.savedMask.end(), core.mask.begin());
      present = savedPresent;
      break;
    }
    frames = g;
  }
  if (frames == 0) return 0;

  uint64_t size;
  const int bits = core.sample.bits;
  const bool isFloat = core.sample.isFloat;
  dst[1] = static_cast<uint8_t>(c);
  if (present == static_cast<int>(c)) {
    dst[0] = static_cast<uint8_t>(kKindAll | core.sampleKind << 2);
    SampleFormatConvert::ConvertBlockFromF32(dst + 2, bits, isFloat, source, static_cast<uint64_t>(frames),
                                             c);
    size = 2 + static_cast<uint64_t>(frames) * c * b;
  } else if (present > 0) {
    dst[0] = static_cast<uint8_t>(kKindMask | core.sampleKind << 2);
    std::memcpy(dst + 2, core.mask.data(), core.mask.size());
    uint8_t* out = dst + 2 + maskBytes;
    // Samples stay in row order with inactive channels skipped, so the decoder needs the mask to
    // find out which channel each one belongs to.
    for (int64_t s = 0; s < frames; ++s) {
      const float* row = source + s * c;
      for (uint32_t i = 0; i < c; ++i) {
        if (!(core.mask[i / 8] & (1u << (i % 8)))) continue;
        SampleFormatConvert::ConvertBlockFromF32(out, bits, isFloat, row + i, 1, 1);
        out += b;
      }
    }
    size = static_cast<uint64_t>(out - dst);
  } else {
    dst[0] = static_cast<uint8_t>(kKindSilence | core.sampleKind << 2);
    // The count is stored high byte first: 480 becomes 0x01, 0xE0.
    dst[2] = static_cast<uint8_t>(frames >> 8);
    dst[3] = static_cast<uint8_t>(frames & 0xFF);
    size = 4;
  }
  // Activity is judged per frame, so the next frame starts without any channel marked.
  std::fill(core.mask.begin(), core.mask.end(), 0);
  return size;
}

// Cuts the input into frames and returns the number of sample frames encoded. A codec frame above
// the byte limit is split: 480 rows with room for 250 become frames of 250 and 230. Input left at
// the end goes out as a shorter frame.
SampleCounter AudioEncoderSyncCompressedPcm::Encode(const std::shared_ptr<AlignedMemoryBuffer>& output,
                                                    const AudioBuffer& input, SampleCounter offset) {
  if (!PrepareEncode(output, input, offset)) return 0;
  const int64_t n = input.GetFrameCount() - offset;
  const AudioBuffer& source = conversion_ ? *conversion_ : input;
  // The converted copy already begins at the offset, so applying the offset again would skip
  // input.
  const int64_t start = conversion_ ? 0 : offset.Get();
  if (source.GetCodecType() != PCM32Float || source.GetChannelCount() != channels_) return 0;
  auto* samples = reinterpret_cast<float*>(source.GetFramePointer(start));
  if (!samples) return 0;
  output->Resize(0);
  position_ = 0;
  int64_t encoded = 0;
  while (position_ < n) {
    int64_t frames = 0;
    const uint64_t bytes =
        BuildFrame(samples + position_ * channels_, n - position_, output->GetData(), frames);
    if (frames == 0) break;
    // Every frame is written to the start of the same buffer, so the callback must use or copy the
    // bytes before it returns.
    if (OnEncoded) OnEncoded(output->GetData(), bytes, SampleCounter(frames));
    encoded += frames;
    position_ = position_ + frames;
  }
  return encoded;
}

// Size of a full frame with all channels, capped by the configured limit. 480 stereo 16-bit sample
// frames need 1922 bytes, so a limit of 1002 gives 1002.
uint64_t AudioEncoderSyncCompressedPcm::GetMaxFrameBytes() const {
  if (!core_) return 0;
  const uint64_t full =
      uint64_t{channels_} * core_->sample.bytes * static_cast<uint64_t>(frameLength_.Get()) + 2;
  return std::min(full, core_->maxFrameBytes);
}

// ---- decoder ----

AudioDecoderSyncCompressedPcm::AudioDecoderSyncCompressedPcm() = default;
AudioDecoderSyncCompressedPcm::~AudioDecoderSyncCompressedPcm() = default;

bool AudioDecoderSyncCompressedPcm::Init(const AudioFormat& format) {
  if (!format.IsValid() || format.GetCodecType() != CompressedPCM) return false;
  auto base = format.GetCodecParameters();
  const auto* params = base ? base->AsCompressedPcm() : nullptr;
  if (!params || !params->IsValid(format)) return false;
  format_ = format;
  core_ = std::make_unique<CompressedPcmDecoderCore>();
  core_->rate = format.GetSampleFreq();
  core_->frameLength = FrameLengthOf(core_->rate, params->FrameLengthMs);
  return true;
}

namespace {

// Present channels of a mask frame; -1 when a bit names a channel the stream lacks.
int PresentChannels(const uint8_t* mask, uint32_t channels) {
  const uint32_t bytes = (channels + 7) / 8;
  // Checks the unused bits of the last mask byte; with 3 channels these are bits 3 to 7.
  for (uint32_t k = channels; k < bytes * 8; ++k)
    if (mask[k / 8] & (1u << (k % 8))) return -1;
  return PopCount(mask, static_cast<int>(bytes));
}

}  // namespace

// Works out the length from the header and byte count without decoding, and returns 0 for a frame
// that does not add up. It needs no Init. A stereo 16-bit frame of 1922 bytes holds (1922 - 2) / 4
// = 480.
SampleCounter AudioDecoderSyncCompressedPcm::GetFrameSamples(const uint8_t* data, uint64_t bytes) const {
  if (!data || bytes < 2) return 0;
  const uint8_t kind = data[0] & 3;
  const uint64_t b = static_cast<uint64_t>(WireSampleOf((data[0] >> 2) & 7).bytes);
  if (b == 0) return 0;
  const uint32_t c = data[1];
  if (kind == kKindAll) {
    if (bytes < 3 || c == 0 || (bytes - 2) % (c * b) != 0) return 0;
    return static_cast<int64_t>((bytes - 2) / (c * b));
  }
  if (kind == kKindMask) {
    const uint64_t header = (c + 7) / 8 + 2;
    // The whole mask must lie within the data, with at least one byte after it, before its bits
    // are read.
    if (c == 0 || bytes <= header) return 0;
    const int present = PresentChannels(data + 2, c);
    // Rejects both a bad mask and an empty one, which would make the divisor 0.
    if (present <= 0 || (bytes - header) % (present * b) != 0) return 0;
    return static_cast<int64_t>((bytes - header) / (present * b));
  }
  if (kind == kKindSilence) return bytes < 4 ? 0 : (int64_t{data[2]} << 8 | data[3]);
  return 0;
}

int AudioDecoderSyncCompressedPcm::GetFrameChannels(const uint8_t* data, uint64_t bytes) const {
  if (!core_ || !data || bytes < 2 || (data[0] & 3) == 0) return 0;
  return data[1];
}

SampleCounter AudioDecoderSyncCompressedPcm::GetFrameSize() const { return core_ ? core_->frameLength : 0; }

bool AudioDecoderSyncCompressedPcm::PrepareDecode(const std::shared_ptr<AlignedMemoryBuffer>& frame,
                                                  AudioBuffer& output, SampleCounter offset) {
  return frame && core_ && offset >= 0 && output.IsValid() && output.IsPcm();
}

// Writes the decoded sound at the offset and returns its length in sample frames. Planar output is
// accepted only for frames with all channels. A frame that cannot be decoded gives 0.
SampleCounter AudioDecoderSyncCompressedPcm::Decode(const std::shared_ptr<AlignedMemoryBuffer>& frame,
                                                    AudioBuffer& output, SampleCounter offset) {
  if (!PrepareDecode(frame, output, offset)) return 0;
  const uint8_t* data = frame->GetData();
  const uint64_t length = frame->GetSize();
  int64_t result = 0;
  // Enlarges the output only when it is too short, keeping what lies before the offset; the final
  // resize sets the exact length.
  auto grow = [&](int64_t n) {
    return output.GetFrameCount() >= offset + n || output.ResizeFrames(offset + n);
  };
  if (data && length >= 2) {
    const uint8_t kind = data[0] & 3;
    const WireSample wire = WireSampleOf((data[0] >> 2) & 7);
    const uint32_t c = data[1];
    const uint64_t b = static_cast<uint64_t>(wire.bytes);
    const SampleTypeInfo& out = GetSampleTypeInfo(output.GetCodecType());
    const bool channelsMatch = c != 0 && c == output.GetChannelCount();
    if (kind == kKindAll && channelsMatch && b != 0 && (length - 2) % (c * b) == 0) {
      const int64_t n = static_cast<int64_t>((length - 2) / (c * b));
      if (n > 0 && grow(n)) {
        // Read after grow, which may have changed the frame count that locates the planes.
        const uint64_t planeFrames = static_cast<uint64_t>(output.GetFrameCount());
        result = static_cast<int64_t>(SampleFormatConvert::ConvertAudioSamples(
            output.GetData(), out.bitsPerSample, out.isFloat, static_cast<uint64_t>(offset.Get()),
            planeFrames, c, output.IsPlanar() ? 0 : 1, data + 2, wire.bits, wire.isFloat, 0,
            static_cast<uint64_t>(n), c, 1, static_cast<uint64_t>(n)));
      }
    } else if (kind == kKindMask && channelsMatch && b != 0 && !output.IsPlanar() && length >= 3 &&
               length > (c + 7) / 8 + 2) {
      const uint8_t* mask = data + 2;
      const uint64_t header = (c + 7) / 8 + 2;
      const int present = PresentChannels(mask, c);
      if (present > 0 && (length - header) % (present * b) == 0) {
        const int64_t n = static_cast<int64_t>((length - header) / (present * b));
        if (grow(n)) {
          const uint32_t outBytes = static_cast<uint32_t>(out.bytesPerSample);
          // Fetched after grow because resizing can move the samples. A null pointer skips the
          // loop and makes the result 0.
          uint8_t* dst = output.GetFramePointer(offset);
          const uint8_t* src = data + header;
          for (int64_t s = 0; dst && s < n; ++s) {
            for (uint32_t i = 0; i < c; ++i, dst += outBytes) {
              if (mask[i / 8] & (1u << (i % 8))) {
                SampleFormatConvert::ConvertBlock(dst, out.bitsPerSample, out.isFloat, src, wire.bits,
                                                  wire.isFloat, 1, 1);
                // The source moves on only for active channels, while the destination advances for
                // every one.
                src += b;
              } else {
                std::memset(dst, 0, outBytes);
              }
            }
          }
          result = dst ? n : 0;
        }
      }
    } else if (kind == kKindSilence && length == 4 && c != 0 && b != 0 && !output.IsPlanar()) {
      const int64_t n = int64_t{data[2]} << 8 | data[3];
      if (n > 0 && grow(n)) {
        output.SilenceRange(offset, n);
        result = n;
      }
    }
  }
  // Ends the output right after the decoded sound. When nothing was decoded, it ends at the offset
  // and anything beyond is dropped.
  output.ResizeFrames(offset + result);
  return result;
}

}  // namespace media
