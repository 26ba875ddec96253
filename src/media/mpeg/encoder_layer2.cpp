/*
 * Encodes PCM as MPEG Layer II through twolame. Init checks and clamps the settings in place and
 * opens the library handle; without a handle the direct encode calls and the flush return
 * kCodeError. Float and 16-bit samples go to twolame directly, while double and 32-bit samples
 * first pass through the base class's conversion helpers. The direct calls and the flush share one
 * wrapper that checks the output size beforehand and translates the result.
 */
#include <twolame.h>

#include <algorithm>
#include <iterator>
#include <cstdint>

#include "mpeg_encoder_base.h"

namespace MPEG {

namespace {
constexpr size_t kFrameSamples = 1152;
// twolame takes int sizes, so a larger buffer is offered as INT32_MAX bytes.
int Cap(size_t size) { return static_cast<int>(std::min<size_t>(size, INT32_MAX)); }
constexpr float kIntScale = 1.0f / 32768.0f;
}  // namespace

// Layer II over twolame.
class implEncoderLayer2 final : public EncoderBase {
 public:
  explicit implEncoderLayer2(const MpegEncoderParams& params) : EncoderBase(params) {}
  ~implEncoderLayer2() override { Close(); }

  int Init() override {
    // Lets Init run again without losing the earlier handle.
    Close();
    auto& p = params_;
    // No resampling here: the output rate must be 0 or equal to the input rate.
    if (p.OutputSampleRate && p.OutputSampleRate != p.InputSampleRate) return kCodeError;
    static constexpr int kRates[] = {16000, 22050, 24000, 32000, 44100, 48000};
    if (std::find(std::begin(kRates), std::end(kRates), p.InputSampleRate) == std::end(kRates))
      return kCodeError;
    if (p.Scale < 0) return kCodeError;
    // Bitrates outside the range for the sample rate are pulled into it rather than refused, and
    // the result stays in params_, where MaxFrameBytes reads it: 500 becomes 384 at 44100 Hz and
    // 160 at 24000 Hz.
    if (p.InputSampleRate < 32000)
      p.Bitrate = std::clamp(p.Bitrate, 8, 160);
    else
      p.Bitrate = std::clamp(p.Bitrate, 32, 384);
    if (p.Flags & MpegEncoderParams::kVbr) p.VbrMaxBitrate = std::max(p.VbrMaxBitrate, p.Bitrate);
    // A maximum bitrate without VBR is refused, so past this point VbrMaxBitrate is nonzero only
    // in VBR.
    if ((p.Flags & MpegEncoderParams::kAbr) || (!(p.Flags & MpegEncoderParams::kVbr) && p.VbrMaxBitrate) ||
        p.Channels > 2)
      return kCodeError;
    p.Quality = std::min(p.Quality, 100);
    p.VbrQuality = std::min(p.VbrQuality, 20);

    opts_ = twolame_init();
    if (!opts_) return kCodeError;
    twolame_set_in_samplerate(opts_, p.InputSampleRate);
    twolame_set_out_samplerate(opts_, p.OutputSampleRate ? p.OutputSampleRate : p.InputSampleRate);
    static constexpr TWOLAME_MPEG_mode kModes[] = {TWOLAME_STEREO, TWOLAME_JOINT_STEREO, TWOLAME_DUAL_CHANNEL,
                                                   TWOLAME_MONO};
    const unsigned mode = std::min<unsigned>(p.Mode, 3);
    // A given channel count wins; without one, mode 3 means one channel and the other modes two.
    twolame_set_num_channels(opts_, p.Channels ? p.Channels : (mode == 3 ? 1 : 2));
    twolame_set_mode(opts_, kModes[mode]);
    twolame_set_bitrate(opts_, p.Bitrate);
    twolame_set_psymodel(opts_, 3);
    if (p.Quality > 0) {
      twolame_set_quick_mode(opts_, 1);
      // Quality 1 gives a quick count of 2.
      twolame_set_quick_count(opts_, p.Quality + 1);
    } else {
      twolame_set_quick_mode(opts_, 0);
    }
    twolame_set_padding(opts_, TWOLAME_PAD_NO);
    if (p.Flags & MpegEncoderParams::kVbr) {
      twolame_set_VBR(opts_, 1);
      if (p.VbrMaxBitrate) twolame_set_VBR_max_bitrate_kbps(opts_, p.VbrMaxBitrate);
      twolame_set_VBR_level(opts_, static_cast<float>(p.VbrQuality));
    } else {
      twolame_set_VBR(opts_, 0);
    }
    twolame_set_copyright(opts_, (p.Flags & MpegEncoderParams::kCopyright) ? 1 : 0);
    twolame_set_original(opts_, (p.Flags & MpegEncoderParams::kOriginal) ? 1 : 0);
    if (p.Flags & MpegEncoderParams::kCrc) twolame_set_error_protection(opts_, 1);
    twolame_set_scale(opts_, static_cast<float>(p.Scale));
    twolame_set_emphasis(opts_, TWOLAME_EMPHASIS_N);
    // The settings have to be in place before this call. Closing on failure leaves opts_ null,
    // which Run reports as kCodeError.
    if (twolame_init_params(opts_) != 0) {
      Close();
      return kCodeError;
    }
    frame_bytes_ = static_cast<size_t>(twolame_get_framelength(opts_));
    AllocateScratch();
    return kCodeOk;
  }

  void Close() override {
    if (opts_) twolame_close(&opts_);
    opts_ = nullptr;
  }

  size_t GetMaxOutputBytes(size_t frames) const override {
    const uint64_t per_frame = opts_ ? frame_bytes_ : 2048;
    // Partial frames round up and 0 counts as one, then four frames are added: 1153 samples give 2
    // + 4 = 6 frames.
    const uint64_t n = frames ? (frames + kFrameSamples - 1) / kFrameSamples : 1;
    return static_cast<size_t>(per_frame * (n + 4));
  }

  int EncodeDoubleInterleaved(const double* pcm, size_t frames, uint8_t* out, size_t size,
                              size_t* written) override {
    return ConvertInterleaved(pcm, frames, 1.0f, out, size, written);
  }
  int EncodeFloatInterleaved(const float* pcm, size_t frames, uint8_t* out, size_t size,
                             size_t* written) override {
    // Run tests opts_ before calling the lambda, so twolame is not reached with a null handle.
    return Run(frames, size, written, [&] {
      return twolame_encode_buffer_float32_interleaved(opts_, pcm, static_cast<int>(frames), out, Cap(size));
    });
  }
  int EncodeInt32Interleaved(const int32_t* pcm, size_t frames, uint8_t* out, size_t size,
                             size_t* written) override {
    return ConvertInterleaved(pcm, frames, kIntScale, out, size, written);
  }
  int EncodeInt16Interleaved(const int16_t* pcm, size_t frames, uint8_t* out, size_t size,
                             size_t* written) override {
    return Run(frames, size, written, [&] {
      return twolame_encode_buffer_interleaved(opts_, pcm, static_cast<int>(frames), out, Cap(size));
    });
  }
  int EncodeDoublePlanar(const double* left, const double* right, size_t frames, uint8_t* out, size_t size,
                         size_t* written) override {
    return ConvertPlanar(left, right, frames, 1.0f, out, size, written);
  }
  int EncodeFloatPlanar(const float* left, const float* right, size_t frames, uint8_t* out, size_t size,
                        size_t* written) override {
    return Run(frames, size, written, [&] {
      // Without a right channel the left one is passed twice.
      return twolame_encode_buffer_float32(opts_, left, right ? right : left, static_cast<int>(frames), out,
                                           Cap(size));
    });
  }
  int EncodeInt32Planar(const int32_t* left, const int32_t* right, size_t frames, uint8_t* out, size_t size,
                        size_t* written) override {
    return ConvertPlanar(left, right, frames, kIntScale, out, size, written);
  }
  int EncodeInt16Planar(const int16_t* left, const int16_t* right, size_t frames, uint8_t* out, size_t size,
                        size_t* written) override {
    return Run(frames, size, written, [&] {
      return twolame_encode_buffer(opts_, left, right ? right : left, static_cast<int>(frames), out,
                                   Cap(size));
    });
  }
  int Flush(uint8_t* out, size_t size, size_t* written) override {
    // Flushing completes at most one buffered frame, so room for one is required.
    return Run(kFrameSamples, size, written, [&] { return twolame_encode_flush(opts_, out, Cap(size)); });
  }

 private:
  // Largest frame the settings can produce.
  size_t MaxFrameBytes() const {
    int kbps = std::max(params_.Bitrate, params_.VbrMaxBitrate);
    if (params_.Flags & MpegEncoderParams::kVbr)
      kbps = std::max(kbps, params_.InputSampleRate < 32000 ? 160 : 384);
    // A Layer II frame spans 1152 samples, hence 1152 / 8 = 144: 192 kbps at 44100 Hz gives 144 *
    // 192000 / 44100 = 626, plus 1 for the dropped fraction, 627. Init has already ruled out a
    // rate of 0.
    return static_cast<size_t>(144ull * static_cast<unsigned>(kbps) * 1000 / params_.InputSampleRate + 1);
  }

  // twolame drops what does not fit and reports 0 bytes, so a buffer that could be too small for the
  // frames this call may complete is refused before the call.
  template <class F>
  int Run(size_t frames, size_t size, size_t* written, F call) {
    *written = 0;
    if (!opts_) return kCodeError;
    // Rounding up also covers the samples twolame still holds, at most 1151: 1000 held plus 1000
    // new complete one frame, and 1000 rounds up to one.
    const size_t frames_out = (frames + kFrameSamples - 1) / kFrameSamples;
    if (size < frames_out * MaxFrameBytes()) return kCodeMore;
    const int ret = call();
    if (ret >= 0) {
      *written = static_cast<size_t>(ret);
      return kCodeOk;
    }
    return ret == -2 ? kCodeMore : kCodeError;
  }

  twolame_options* opts_ = nullptr;
  size_t frame_bytes_ = 0;
};

Encoder* CreateEncoderLayer2(const MpegEncoderParams& params) { return new implEncoderLayer2(params); }

}  // namespace MPEG
