/*
 * Encodes PCM as MPEG Layer III through LAME, and holds the factory that picks between the Layer
 * II and Layer III encoders. Init clamps the settings in place and opens the handle; the encode
 * and flush calls then hand samples to LAME and turn its return value into a result code. Double,
 * float and 16-bit samples have LAME entry points of their own, whereas 32-bit ones go through the
 * base class's conversion helpers. The factory runs Init itself, so its callers receive an
 * initialised encoder or null.
 */
#include <lame/lame.h>

#include <algorithm>
#include <cstdint>

#include "mpeg_encoder_base.h"

namespace MPEG {

namespace {
constexpr float kInt32Scale = 1.0f / 8388608.0f;
int Cap(size_t size) { return static_cast<int>(std::min<size_t>(size, INT32_MAX)); }
}  // namespace

// Layer III over LAME.
class implEncoderLayer3 final : public EncoderBase {
 public:
  explicit implEncoderLayer3(const MpegEncoderParams& params) : EncoderBase(params) {}
  ~implEncoderLayer3() override { Close(); }

  int Init() override {
    Close();
    auto& p = params_;
    const bool vbr = p.Flags & MpegEncoderParams::kVbr;
    // A maximum bitrate is refused without VBR, whereas out-of-range bitrate and too high quality
    // values are clamped below.
    if (p.Channels > 2 || (!vbr && p.VbrMaxBitrate) || p.Scale < 0) return kCodeError;
    p.Bitrate = std::clamp(p.Bitrate, 8, 320);
    if (vbr) p.VbrMaxBitrate = std::max(p.VbrMaxBitrate, p.Bitrate);
    p.Quality = std::min(p.Quality, 9);
    p.VbrQuality = std::min(p.VbrQuality, 9);

    gf_ = lame_init();
    if (!gf_) return kCodeError;
    lame_set_in_samplerate(gf_, p.InputSampleRate);
    // A differing output rate is accepted and LAME resamples; naming the input rate in place of 0
    // keeps LAME from choosing a rate itself.
    lame_set_out_samplerate(gf_, p.OutputSampleRate ? p.OutputSampleRate : p.InputSampleRate);
    switch (p.Mode) {
      case 0:
        lame_set_mode(gf_, STEREO);
        break;
      case 2:
        lame_set_mode(gf_, STEREO);
        lame_set_force_ms(gf_, 1);
        break;
      case 3:
        lame_set_mode(gf_, MONO);
        break;
      // Mode 1 and unknown values end up here.
      default:
        lame_set_mode(gf_, JOINT_STEREO);
        break;
    }
    lame_set_num_channels(gf_, static_cast<int>(InputChannels()));
    lame_set_brate(gf_, p.Bitrate);
    lame_set_quality(gf_, p.Quality);
    // VBR is tested first, so it wins when the ABR flag is set too.
    if (vbr) {
      lame_set_VBR(gf_, (p.Flags & MpegEncoderParams::kVbrMethodRh) ? vbr_rh : vbr_mtrh);
      lame_set_VBR_q(gf_, p.VbrQuality);
      if (p.VbrMaxBitrate) lame_set_VBR_max_bitrate_kbps(gf_, p.VbrMaxBitrate);
      // In VBR the configured bitrate is the floor; the maximum was raised to at least this value
      // above.
      lame_set_VBR_min_bitrate_kbps(gf_, p.Bitrate);
      lame_set_disable_reservoir(gf_, (p.Flags & MpegEncoderParams::kNoReservoir) ? 1 : 0);
      lame_set_VBR_hard_min(gf_, (p.Flags & MpegEncoderParams::kVbrHardMin) ? 1 : 0);
    } else if (p.Flags & MpegEncoderParams::kAbr) {
      lame_set_VBR(gf_, vbr_abr);
      lame_set_VBR_mean_bitrate_kbps(gf_, p.Bitrate);
    } else {
      lame_set_VBR(gf_, vbr_off);
    }
    lame_set_strict_ISO(gf_, (p.Flags & MpegEncoderParams::kStrictIso) ? 1 : 0);
    lame_set_copyright(gf_, (p.Flags & MpegEncoderParams::kCopyright) ? 1 : 0);
    lame_set_original(gf_, (p.Flags & MpegEncoderParams::kOriginal) ? 1 : 0);
    lame_set_extension(gf_, (p.Flags & MpegEncoderParams::kPrivate) ? 1 : 0);
    lame_set_error_protection(gf_, (p.Flags & MpegEncoderParams::kCrc) ? 1 : 0);
    lame_set_bWriteVbrTag(gf_, (p.Flags & MpegEncoderParams::kVbrTag) ? 1 : 0);
    lame_set_write_id3tag_automatic(gf_, (p.Flags & MpegEncoderParams::kId3Auto) ? 1 : 0);
    lame_set_scale(gf_, static_cast<float>(p.Scale));
    lame_set_emphasis(gf_, 0);
    // LAME settles its configuration from the options here, so the setters come first. Closing on
    // failure leaves gf_ null, and the calls that use it then return kCodeError.
    if (lame_init_params(gf_) < 0) {
      Close();
      return kCodeError;
    }
    AllocateScratch();
    return kCodeOk;
  }

  void Close() override {
    if (gf_) lame_close(gf_);
    gf_ = nullptr;
  }

  size_t GetMaxOutputBytes(size_t frames) const override {
    if (frames == 0) return 7200;
    const auto& p = params_;
    uint64_t rate = p.Bitrate;
    if (p.Flags & MpegEncoderParams::kVbr)
      rate = p.VbrMaxBitrate;
    else if (p.Flags & MpegEncoderParams::kAbr)
      rate = 2ull * p.Bitrate;
    const uint64_t r = p.OutputSampleRate ? p.OutputSampleRate : p.InputSampleRate ? p.InputSampleRate : 8000;
    // A successful Init leaves no zero rate behind, so this covers settings that have not been
    // clamped yet.
    if (rate == 0) rate = r <= 24000 ? 160 : 320;
    // Bits become bytes and the fixed 7200 is added: 1152 samples at a constant 128 kbps and 44100
    // Hz give 3343 / 8 = 417, so 7617. ABR was counted at twice its mean above, because single
    // frames may exceed the mean.
    return static_cast<size_t>(frames * rate * 1000 / r / 8 + 7200);
  }

  int EncodeDoubleInterleaved(const double* pcm, size_t frames, uint8_t* out, size_t size,
                              size_t* written) override {
    // LAME's interleaved calls step over two samples per frame, so one-channel input takes the
    // planar call with the same pointer for both sides.
    if (InputChannels() == 1) return EncodeDoublePlanar(pcm, pcm, frames, out, size, written);
    // Going through Map with -3 makes a missing handle set written to 0 and yield kCodeError.
    if (!gf_) return Map(written, -3);
    return Map(written, lame_encode_buffer_interleaved_ieee_double(gf_, pcm, Frames(frames), out, Cap(size)));
  }
  int EncodeFloatInterleaved(const float* pcm, size_t frames, uint8_t* out, size_t size,
                             size_t* written) override {
    if (InputChannels() == 1) return EncodeFloatPlanar(pcm, pcm, frames, out, size, written);
    if (!gf_) return Map(written, -3);
    return Map(written, lame_encode_buffer_interleaved_ieee_float(gf_, pcm, Frames(frames), out, Cap(size)));
  }
  int EncodeInt32Interleaved(const int32_t* pcm, size_t frames, uint8_t* out, size_t size,
                             size_t* written) override {
    return ConvertInterleaved(pcm, frames, kInt32Scale, out, size, written);
  }
  int EncodeInt16Interleaved(const int16_t* pcm, size_t frames, uint8_t* out, size_t size,
                             size_t* written) override {
    if (InputChannels() == 1) return EncodeInt16Planar(pcm, pcm, frames, out, size, written);
    // LAME takes a non-const buffer but only reads it.
    if (!gf_) return Map(written, -3);
    return Map(written, lame_encode_buffer_interleaved(gf_, const_cast<int16_t*>(pcm), Frames(frames), out,
                                                       Cap(size)));
  }
  int EncodeDoublePlanar(const double* left, const double* right, size_t frames, uint8_t* out, size_t size,
                         size_t* written) override {
    if (!gf_) return Map(written, -3);
    // Without a right channel the left one serves for both.
    return Map(written, lame_encode_buffer_ieee_double(gf_, left, right ? right : left, Frames(frames), out,
                                                       Cap(size)));
  }
  int EncodeFloatPlanar(const float* left, const float* right, size_t frames, uint8_t* out, size_t size,
                        size_t* written) override {
    if (!gf_) return Map(written, -3);
    return Map(written, lame_encode_buffer_ieee_float(gf_, left, right ? right : left, Frames(frames), out,
                                                      Cap(size)));
  }
  int EncodeInt32Planar(const int32_t* left, const int32_t* right, size_t frames, uint8_t* out, size_t size,
                        size_t* written) override {
    return ConvertPlanar(left, right, frames, kInt32Scale, out, size, written);
  }
  int EncodeInt16Planar(const int16_t* left, const int16_t* right, size_t frames, uint8_t* out, size_t size,
                        size_t* written) override {
    if (!gf_) return Map(written, -3);
    return Map(written, lame_encode_buffer(gf_, left, right ? right : left, Frames(frames), out, Cap(size)));
  }
  int Flush(uint8_t* out, size_t size, size_t* written) override {
    if (!gf_) return Map(written, -3);
    // Emits what LAME still buffers, so it belongs after the last encode call.
    return Map(written, lame_encode_flush(gf_, out, Cap(size)));
  }

 private:
  static int Frames(size_t frames) { return static_cast<int>(std::min<size_t>(frames, INT32_MAX)); }

  int Map(size_t* written, int ret) const {
    *written = 0;
    if (ret >= 0) {
      *written = static_cast<size_t>(ret);
      return kCodeOk;
    }
    // LAME returns -1 when the output buffer is too small and -2 when an allocation fails; the
    // other negative values become kCodeError.
    if (ret == -1) return kCodeMore;
    if (ret == -2) return kCodeRefused;
    return kCodeError;
  }

  lame_global_flags* gf_ = nullptr;
};

// Init has not run on the returned object; Create does that.
Encoder* CreateEncoderLayer3(const MpegEncoderParams& params) { return new implEncoderLayer3(params); }

Encoder* Encoder::Create(const MpegEncoderParams& params) {
  Encoder* encoder = nullptr;
  // Layer II needs a standard rate of at least 16000 Hz; a layer other than 2 or 3 leaves encoder
  // null.
  if (params.Layer == 2 && params.IsStandardSampleRate() && params.InputSampleRate >= 16000)
    encoder = CreateEncoderLayer2(params);
  else if (params.Layer == 3)
    encoder = CreateEncoderLayer3(params);
  // Init reports failure by code, which is turned into null here after deleting the object; on
  // success the caller owns the encoder.
  if (encoder && encoder->Init() != kCodeOk) {
    delete encoder;
    encoder = nullptr;
  }
  return encoder;
}

}  // namespace MPEG
