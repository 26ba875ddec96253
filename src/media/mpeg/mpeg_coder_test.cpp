/*
 * Tests the MPEG Layer II and III encoder and decoder mostly by round trip: a sine is encoded,
 * decoded again and judged by frame count, peak and the share of energy left at its frequency.
 * Sine, Recorder, EncodeFloat and DecodeAll form that path, and ToneShare measures its result.
 * Other tests walk the raw stream with ParseFrameHeader, compare runs on several threads with a
 * single run, or feed damaged streams. In the calls tested here code 3 is success, and code 2
 * means that the input or the output buffer was not enough.
 */
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <pthread.h>
#include <vector>

#include "media/mpeg_decoder.h"
#include "media/mpeg_encoder.h"
#include "mpeg/frame_header.h"

namespace {

using MPEG::Decoder;
using MPEG::Encoder;

// Each row gives the parameters, the expected result of Normalize and the bit rate it leaves
// behind. A rate between two table entries moves to a standard one, as 50 becomes 56 in Layer II,
// and one beyond the table goes to its end, as 500 becomes 320 in Layer III. The first row shows
// that the rate is rounded even when Normalize then fails.
TEST(MpegEncoderParams, Normalize) {
  const struct {
    int layer, rate, mode, channels, bitrate;
    bool ok;
    int expected_bitrate;
  } cases[] = {
      {2, 48000, 1, 0, 50, false, 56},  // 56 kbit/s is not allowed for two channels at 32 kHz and up
      {2, 24000, 1, 0, 50, true, 56},    {2, 48000, 1, 0, 0, true, 192},    {2, 48000, 3, 0, 224, false, 224},
      {2, 48000, 3, 0, 64, true, 64},    {2, 44000, 1, 0, 128, false, 128}, {3, 44100, 1, 0, 500, true, 320},
      {3, 22050, 1, 0, 150, true, 160},  {3, 44100, 1, 1, 128, false, 128}, {3, 44100, 3, 1, 128, true, 128},
      {3, 44100, 2, 0, 128, false, 128}, {3, 44100, 1, 3, 128, false, 128}, {3, 8000, 3, 0, 1, true, 8},
  };
  for (const auto& c : cases) {
    MpegEncoderParams p(c.layer);
    p.InputSampleRate = c.rate;
    p.Mode = static_cast<uint16_t>(c.mode);
    p.Channels = c.channels;
    p.Bitrate = c.bitrate;
    EXPECT_EQ(p.Normalize(), c.ok) << c.layer << " " << c.rate << " " << c.bitrate;
    // Two rows are left out here, the one with 3 channels and the Layer II one at 44000 Hz: for
    // them only the failure is checked, not the bit rate left behind.
    if (c.channels <= 2 && (c.layer == 3 || c.rate != 44000)) {
      EXPECT_EQ(p.Bitrate, c.expected_bitrate) << c.bitrate;
    }
  }
  MpegEncoderParams vbr2(2);
  vbr2.Flags = MpegEncoderParams::kVbr;
  EXPECT_FALSE(vbr2.Normalize());
  MpegEncoderParams flags2(2);
  // For Layer II Normalize succeeds but drops the VBR tag flag, keeps CRC and adds the
  // constant-rate flag, since no rate mode was requested.
  flags2.Flags = MpegEncoderParams::kVbrTag | MpegEncoderParams::kCrc;
  ASSERT_TRUE(flags2.Normalize());
  EXPECT_EQ(flags2.Flags, MpegEncoderParams::kCrc | MpegEncoderParams::kCbr);
  MpegEncoderParams bad_scale(3);
  bad_scale.Scale = 0;
  EXPECT_FALSE(bad_scale.Normalize());
  MpegEncoderParams bad_layer(3);
  bad_layer.Layer = 1;
  EXPECT_FALSE(bad_layer.Normalize());
  EXPECT_EQ(bad_layer.RoundToStandardBitrate(500), 448);
  bad_layer.Layer = 4;
  EXPECT_EQ(bad_layer.RoundToStandardBitrate(64), 0);
}

// Returns interleaved samples with the same value in every channel of a frame, so the phase
// depends on the frame index i and not on the position in the vector.
std::vector<float> Sine(int rate, int channels, int frames, double freq, double amplitude) {
  std::vector<float> v(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      v[static_cast<size_t>(i) * channels + c] =
          static_cast<float>(amplitude * std::sin(2 * M_PI * freq * i / rate));
  return v;
}

// Encodes interleaved float in blocks of 1024 frames, then flushes.
std::vector<uint8_t> EncodeFloat(Encoder& e, const std::vector<float>& pcm, int channels) {
  std::vector<uint8_t> out;
  const size_t frames = pcm.size() / channels;
  // The last block may be shorter: 44100 frames make 43 blocks of 1024 and one of 68. Each block
  // gets a fresh buffer of the size the encoder asks for, and only the written bytes are appended.
  for (size_t k = 0; k < frames; k += 1024) {
    const size_t n = std::min<size_t>(1024, frames - k);
    std::vector<uint8_t> buf(e.GetMaxOutputBytes(n));
    size_t written = 0;
    EXPECT_EQ(e.EncodeFloatInterleaved(pcm.data() + k * channels, n, buf.data(), buf.size(), &written), 3);
    out.insert(out.end(), buf.begin(), buf.begin() + written);
  }
  // Flush takes no new samples but still emits what the encoder held back, so its buffer is sized
  // for an input of 0 frames.
  std::vector<uint8_t> buf(e.GetMaxOutputBytes(0));
  size_t written = 0;
  EXPECT_EQ(e.Flush(buf.data(), buf.size(), &written), 3);
  out.insert(out.end(), buf.begin(), buf.begin() + written);
  return out;
}

// Makes a Layer III encoder of quality 5, with mode 3 for one channel and mode 1 otherwise. A
// failed Normalize is only recorded, so callers that must stop check the result for null.
std::unique_ptr<Encoder> Recorder(int rate, int channels, int bitrate) {
  MpegEncoderParams p(3);
  p.InputSampleRate = rate;
  p.Bitrate = bitrate;
  p.Quality = 5;
  p.Mode = channels == 1 ? 3 : 1;
  EXPECT_TRUE(p.Normalize());
  return std::unique_ptr<Encoder>(Encoder::Create(p));
}

// Decodes a whole stream in calls of `capacity` output units, feeding it in pieces of `piece` bytes.
template <class T>
std::vector<T> DecodeAll(Decoder& d, const std::vector<uint8_t>& stream, size_t capacity, size_t piece,
                         std::vector<int>* codes = nullptr) {
  std::vector<T> out;
  std::vector<T> buf(capacity * 2);
  size_t pos = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    // Once the input is used up n is 0 and the call passes a null pointer, which drains the output
    // still waiting in the decoder. The guard count ends the loop if a decoder never stops
    // returning 3.
    const size_t n = std::min(piece, stream.size() - pos);
    size_t written = 0, clipped = 0;
    int code;
    if constexpr (std::is_same_v<T, float>)
      code = d.DecodeFloat(n ? stream.data() + pos : nullptr, n, buf.data(), capacity, &written);
    else
      code = d.DecodeInt16(n ? stream.data() + pos : nullptr, n, buf.data(), capacity, &written, &clipped);
    pos += n;
    if (codes) codes->push_back(code);
    out.insert(out.end(), buf.begin(), buf.begin() + written);
    // A code other than 3 ends the run only when no input is left. Before that, 1 and 2 let the
    // next piece be fed, and any other code stops at once.
    if (code != 3 && pos == stream.size()) break;
    if (code != 3 && code != 2 && code != 1) break;
  }
  return out;
}

double ToneShare(const std::vector<float>& x, int channels, size_t from, size_t to, double freq,
                 double rate) {
  // Correlates the first channel with a cosine and a sine, so the phase shift added by the codec
  // delay does not matter.
  double re = 0, im = 0, total = 0;
  for (size_t k = from; k < to; ++k) {
    const double v = x[k * channels];
    re += v * std::cos(2 * M_PI * freq * k / rate);
    im += v * std::sin(2 * M_PI * freq * k / rate);
    total += v * v;
  }
  // A pure tone of amplitude A over N samples gives re * re + im * im = (A * N / 2)^2, so the
  // numerator is A * A * N / 2, the same as total, and the share is 1. Noise and distortion raise
  // only total and lower the share.
  return (2 * (re * re + im * im) / static_cast<double>(to - from)) / total;
}

TEST(MpegCoder, Layer3RoundTripKeepsTheTone) {
  auto e = Recorder(44100, 2, 128);
  ASSERT_NE(e, nullptr);
  const auto stream = EncodeFloat(*e, Sine(44100, 2, 44100, 1000, 0.5), 2);
  ASSERT_GT(stream.size(), 10000u);
  std::unique_ptr<Decoder> d(Decoder::Create());
  const auto pcm = DecodeAll<float>(*d, stream, 1000, 700);
  const auto* info = d->GetFrameInfo();
  EXPECT_EQ(info->SampleRate, 44100);
  EXPECT_EQ(info->Version, 1);
  EXPECT_EQ(info->Layer, 3);
  EXPECT_EQ(info->SamplesPerFrame, 1152);
  EXPECT_EQ(info->Channels, 2);
  EXPECT_EQ(info->Bitrate, 128);
  EXPECT_EQ(info->FirstFramePosition, 0);
  // After the last call the info describes the last frame, which must end exactly at the end of
  // the stream.
  EXPECT_EQ(info->FramePosition + info->FrameSize, static_cast<int64_t>(stream.size()));
  const size_t frames = pcm.size() / 2;
  // The decoder gives whole frames of 1152 samples, so the output is longer than the input:
  // encoder delay and final padding may add up to three frames.
  EXPECT_EQ(frames % 1152, 0u);
  EXPECT_GE(frames, 44100u);
  EXPECT_LE(frames, 44100u + 3 * 1152);
  // Frames 4000 to 40000 leave out the codec delay at the start and the fading end, which would
  // lower the share of the tone.
  EXPECT_GT(ToneShare(pcm, 2, 4000, 40000, 1000, 44100), 0.99);
  double peak = 0;
  for (size_t k = 4000; k < 40000; ++k) peak = std::max(peak, std::fabs(double{pcm[2 * k]}));
  EXPECT_NEAR(peak, 0.5, 0.05);

  // After a reset the same stream decodes to the same samples.
  EXPECT_EQ(d->Reset(false), 3);
  EXPECT_EQ(d->GetFrameInfo()->SampleRate, 0);
  // The capacity and piece size also differ from the first run, so equality shows that neither
  // changes the samples.
  EXPECT_EQ(DecodeAll<float>(*d, stream, 4096, stream.size()), pcm);
}

TEST(MpegCoder, Layer2FramesAndBitrateClamp) {
  MpegEncoderParams p(2);
  p.InputSampleRate = 48000;
  p.Bitrate = 192;
  ASSERT_TRUE(p.Normalize());
  std::unique_ptr<Encoder> e(Encoder::Create(p));
  ASSERT_NE(e, nullptr);
  const auto stream = EncodeFloat(*e, Sine(48000, 2, 48000, 440, 0.3), 2);
  // At 192 kbit/s and 48000 Hz a frame has 144 * 192000 / 48000 = 576 bytes with no remainder, so
  // no frame needs padding. One second of input fills 48000 / 1152 = 41.7 frames.
  ASSERT_GE(stream.size(), 576u * 40);
  MPEG::FrameHeader h;
  size_t frames = 0;
  // Steps from header to header by frame_size, so one wrong size makes the next parse fail. The
  // bound leaves room for the four bytes that ParseFrameHeader reads.
  for (size_t pos = 0; pos + 4 <= stream.size(); pos += h.frame_size, ++frames) {
    ASSERT_TRUE(MPEG::ParseFrameHeader(stream.data() + pos, &h)) << pos;
    EXPECT_EQ(h.frame_size, 576);
    EXPECT_EQ(h.samples, 1152);
    EXPECT_EQ(h.layer, 2);
  }
  std::unique_ptr<Decoder> d(Decoder::Create());
  const auto pcm = DecodeAll<float>(*d, stream, 4096, 100000);
  // Layer II frames do not depend on earlier ones here, and each one counted gives its full 1152
  // samples from the first on.
  EXPECT_EQ(pcm.size() / 2, frames * 1152);
  EXPECT_GT(ToneShare(pcm, 2, 4000, 40000, 440, 48000), 0.99);

  // Layer II runs only at its own rates; a bit rate above the low-rate range is clamped.
  MpegEncoderParams low(2);
  low.InputSampleRate = 12000;
  // Normalize was not called on these parameters, so Create itself has to refuse the rate.
  EXPECT_EQ(Encoder::Create(low), nullptr);
  low.InputSampleRate = 16000;
  low.Bitrate = 200;
  std::unique_ptr<Encoder> e16(Encoder::Create(low));
  ASSERT_NE(e16, nullptr);
  const auto s16 = EncodeFloat(*e16, Sine(16000, 2, 8000, 440, 0.3), 2);
  ASSERT_TRUE(MPEG::ParseFrameHeader(s16.data(), &h));
  // The requested 200 comes down to 160, the highest Layer II rate of MPEG-2, which is the version
  // of a 16000 Hz stream.
  EXPECT_EQ(h.bitrate, 160);
  EXPECT_EQ(h.sample_rate, 16000);
}

TEST(MpegCoder, OutputSizes) {
  MpegEncoderParams p2(2);
  p2.InputSampleRate = 48000;
  std::unique_ptr<Encoder> e2(Encoder::Create(p2));
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e2->GetMaxOutputBytes(0), 576u * 5);
  // 1153 samples raise the bound by one 576-byte frame, from 2880 to 3456 bytes.
  EXPECT_EQ(e2->GetMaxOutputBytes(1153), 576u * 6);
  e2->Close();
  EXPECT_EQ(e2->GetMaxOutputBytes(0), 10240u);  // before initialisation: 2048-byte frames

  MpegEncoderParams p3(3);
  p3.Bitrate = 128;
  ASSERT_TRUE(p3.Normalize());
  std::unique_ptr<Encoder> e3(Encoder::Create(p3));
  ASSERT_NE(e3, nullptr);
  EXPECT_EQ(e3->GetMaxOutputBytes(0), 7200u);
  // 1152 samples at 128 kbit/s need 1152 * 128000 / 44100 / 8 = 417 bytes in whole numbers, on top
  // of the fixed 7200.
  EXPECT_EQ(e3->GetMaxOutputBytes(1152), 7617u);
  // Computed in 64 bits: no wrap for long inputs.
  EXPECT_EQ(e3->GetMaxOutputBytes(size_t{1} << 32), (uint64_t{1} << 32) * 128000 / 44100 / 8 + 7200);
}

TEST(MpegCoder, SmallOutputBuffersAreReported) {
  const auto pcm = Sine(48000, 2, 4608, 440, 0.3);
  uint8_t small[16];
  // Starts at a value other than 0, so the check below shows that the refused call sets it.
  size_t written = 99;
  MpegEncoderParams p2(2);
  p2.InputSampleRate = 48000;
  std::unique_ptr<Encoder> e2(Encoder::Create(p2));
  EXPECT_EQ(e2->EncodeFloatInterleaved(pcm.data(), 4608, small, sizeof small, &written), 2);
  EXPECT_EQ(written, 0u);
  // Nothing was lost: the same input still encodes into a large enough buffer.
  std::vector<uint8_t> big(e2->GetMaxOutputBytes(4608));
  EXPECT_EQ(e2->EncodeFloatInterleaved(pcm.data(), 4608, big.data(), big.size(), &written), 3);
  // 4608 samples are exactly four Layer II frames, and all of them come out of this one call
  // without a flush.
  EXPECT_EQ(written, 576u * 4);

  MpegEncoderParams p3(3);
  p3.InputSampleRate = 48000;
  std::unique_ptr<Encoder> e3(Encoder::Create(p3));
  int code = 3;
  // Layer III may take in samples before it has bytes to give, so the first calls can succeed even
  // with 16 bytes of room. The loop stops at the first other code, which must be 2.
  for (int k = 0; k < 10 && code == 3; ++k)
    code = e3->EncodeFloatInterleaved(pcm.data(), 4608, small, sizeof small, &written);
  EXPECT_EQ(code, 2);
}

// Every entry point at its full scale gives the same decoded amplitude.
TEST(MpegCoder, EntryPointFullScales) {
  constexpr int kFrames = 11520;
  for (int layer : {2, 3}) {
    // The full scale of 32-bit input depends on the layer, 2^15 for Layer II and 2^23 for Layer
    // III: a sample of 0.5 is passed as 16384 or as 4194304.
    const double int32_scale = layer == 2 ? 32768.0 : 8388608.0;
    for (int entry = 0; entry < 8; ++entry) {
      MpegEncoderParams p(layer);
      p.InputSampleRate = 48000;
      p.Mode = 0;
      ASSERT_TRUE(p.Normalize());
      std::unique_ptr<Encoder> e(Encoder::Create(p));
      ASSERT_NE(e, nullptr);
      // The left channel peaks at 0.5 and the right at 0.25, so swapped or mixed channels show up
      // in the peaks and not only a wrong scale.
      std::vector<double> l(kFrames), r(kFrames), inter(2 * kFrames);
      for (int i = 0; i < kFrames; ++i) {
        l[i] = 0.5 * std::sin(2 * M_PI * 1000 * i / 48000);
        r[i] = 0.25 * std::sin(2 * M_PI * 1000 * i / 48000);
        inter[2 * i] = l[i];
        inter[2 * i + 1] = r[i];
      }
      // Converts the samples to the type of zero, whose value is not used. Integer types get the
      // scaled and rounded value, 0.5 * 32768 = 16384, while floating types are then overwritten
      // with the unscaled sample.
      const auto as = [&](const std::vector<double>& v, double scale, auto zero) {
        std::vector<decltype(zero)> o(v.size());
        for (size_t k = 0; k < v.size(); ++k) o[k] = static_cast<decltype(zero)>(std::lround(v[k] * scale));
        if constexpr (std::is_floating_point_v<decltype(zero)>)
          for (size_t k = 0; k < v.size(); ++k) o[k] = static_cast<decltype(zero)>(v[k]);
        return o;
      };
      std::vector<uint8_t> out(e->GetMaxOutputBytes(kFrames));
      size_t w = 0;
      int code = 0;
      // The vectors returned by as are temporaries that live until the end of the full expression,
      // so their data pointers hold for the call. Moving data() into a variable first would leave
      // it dangling.
      switch (entry) {
        case 0:
          code = e->EncodeDoubleInterleaved(inter.data(), kFrames, out.data(), out.size(), &w);
          break;
        case 1:
          code = e->EncodeFloatInterleaved(as(inter, 1, 0.0f).data(), kFrames, out.data(), out.size(), &w);
          break;
        case 2:
          code = e->EncodeInt32Interleaved(as(inter, int32_scale, int32_t{}).data(), kFrames, out.data(),
                                           out.size(), &w);
          break;
        case 3:
          code = e->EncodeInt16Interleaved(as(inter, 32768, int16_t{}).data(), kFrames, out.data(),
                                           out.size(), &w);
          break;
        case 4:
          code = e->EncodeDoublePlanar(l.data(), r.data(), kFrames, out.data(), out.size(), &w);
          break;
        case 5:
          code = e->EncodeFloatPlanar(as(l, 1, 0.0f).data(), as(r, 1, 0.0f).data(), kFrames, out.data(),
                                      out.size(), &w);
          break;
        case 6:
          code =
              e->EncodeInt32Planar(as(l, int32_scale, int32_t{}).data(), as(r, int32_scale, int32_t{}).data(),
                                   kFrames, out.data(), out.size(), &w);
          break;
        case 7:
          code = e->EncodeInt16Planar(as(l, 32768, int16_t{}).data(), as(r, 32768, int16_t{}).data(), kFrames,
                                      out.data(), out.size(), &w);
          break;
      }
      ASSERT_EQ(code, 3) << layer << "/" << entry;
      // No flush is made, so the stream holds only what this one call gave. That is why the size
      // check below asks for 6000 of the 11520 frames.
      std::vector<uint8_t> stream(out.begin(), out.begin() + w);
      std::unique_ptr<Decoder> d(Decoder::Create());
      const auto pcm = DecodeAll<float>(*d, stream, 4096, stream.size());
      ASSERT_GT(pcm.size(), 2u * 6000) << layer << "/" << entry;
      double peak_l = 0, peak_r = 0;
      // Skips the onset and the last 100 frames, where the level is not steady.
      for (size_t k = 3000; k < pcm.size() / 2 - 100; ++k) {
        peak_l = std::max(peak_l, std::fabs(double{pcm[2 * k]}));
        peak_r = std::max(peak_r, std::fabs(double{pcm[2 * k + 1]}));
      }
      EXPECT_NEAR(peak_l, 0.5, 0.05) << layer << "/" << entry;
      EXPECT_NEAR(peak_r, 0.25, 0.05) << layer << "/" << entry;
    }
  }
}

TEST(MpegDecoder, MonoStreamsAndOutputTypes) {
  auto e = Recorder(22050, 1, 64);
  ASSERT_NE(e, nullptr);
  const auto stream = EncodeFloat(*e, Sine(22050, 1, 22050, 500, 0.4), 1);
  std::unique_ptr<Decoder> plain(Decoder::Create());
  const auto mono = DecodeAll<int16_t>(*plain, stream, 333, 500);
  EXPECT_EQ(plain->GetFrameInfo()->SamplesPerFrame, 576);
  EXPECT_EQ(plain->GetFrameInfo()->Version, 2);
  EXPECT_EQ(plain->GetFrameInfo()->Channels, 1);
  ASSERT_GT(mono.size(), 20000u);

  std::unique_ptr<Decoder> d(Decoder::Create());
  // The extra 2000 pairs are spare room, so the whole stream can be decoded in a single call.
  std::vector<int16_t> stereo(2 * (mono.size() + 2000));
  size_t written = 0, clipped = 0;
  ASSERT_EQ(d->DecodeInt16Stereo(stream.data(), stream.size(), stereo.data(), stereo.size() / 2, &written,
                                 &clipped),
            3);
  // The capacity and written count sample pairs in the stereo calls, so a mono stream gives the
  // same count as the mono decode although twice as many values are stored.
  ASSERT_EQ(written, mono.size());
  for (size_t k = 0; k < written; ++k) {
    ASSERT_EQ(stereo[2 * k], mono[k]) << k;
    ASSERT_EQ(stereo[2 * k + 1], mono[k]) << k;
  }
  EXPECT_EQ(clipped, 0u);
  // The first call fixed the output type: another one is refused and decodes nothing.
  float f[64];
  EXPECT_EQ(d->DecodeFloat(nullptr, 0, f, 64, &written), 0);
  EXPECT_EQ(written, 0u);
  // Same samples at the other scales.
  std::unique_ptr<Decoder> d32(Decoder::Create());
  std::vector<int32_t> s32(mono.size() + 2000);
  ASSERT_EQ(d32->DecodeInt32(stream.data(), stream.size(), s32.data(), s32.size(), &written, &clipped), 3);
  ASSERT_EQ(written, mono.size());
  // Equality is exact: each 32-bit sample is the 16-bit one times 65536, so its low 16 bits are
  // zero. The lowest sample, -32768, becomes -2^31 and still fits.
  for (size_t k = 0; k < written; ++k) ASSERT_EQ(s32[k], mono[k] * 65536) << k;
  std::unique_ptr<Decoder> dd(Decoder::Create());
  std::vector<double> sd(2 * (mono.size() + 2000));
  ASSERT_EQ(dd->DecodeDoubleStereo(stream.data(), stream.size(), sd.data(), sd.size() / 2, &written), 3);
  ASSERT_EQ(written, mono.size());
  for (size_t k = 0; k < written; ++k) ASSERT_EQ(sd[2 * k + 1], mono[k] / 32768.0) << k;
}

TEST(MpegDecoder, VbrInformationTag) {
  // A stream whose first frame carries the tag that LAME writes at the end of encoding.
  lame_t gf = lame_init();
  lame_set_in_samplerate(gf, 44100);
  lame_set_num_channels(gf, 2);
  lame_set_VBR(gf, vbr_mtrh);
  lame_set_bWriteVbrTag(gf, 1);
  ASSERT_GE(lame_init_params(gf), 0);
  const auto pcm = Sine(44100, 2, 44100, 1000, 0.5);
  std::vector<uint8_t> stream(200000);
  int n = lame_encode_buffer_interleaved_ieee_float(gf, pcm.data(), 44100, stream.data(),
                                                    static_cast<int>(stream.size()));
  ASSERT_GT(n, 0);
  // The flushed bytes go behind the encoded ones, and both count toward the total that the tag
  // reports.
  n += lame_encode_flush(gf, stream.data() + n, static_cast<int>(stream.size()) - n);
  stream.resize(static_cast<size_t>(n));
  std::vector<uint8_t> tag(4096);
  const size_t tag_size = lame_get_lametag_frame(gf, tag.data(), tag.size());
  ASSERT_GT(tag_size, 0u);
  // LAME reserves the first frame for the tag and knows the final totals only after the flush, so
  // the finished tag frame is copied over the start here. It must be fetched, like the delay
  // below, before lame_close frees the encoder.
  std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tag_size), stream.begin());
  const int encoder_delay = lame_get_encoder_delay(gf);
  lame_close(gf);

  std::unique_ptr<Decoder> d(Decoder::Create());
  // The tag frame is reported by code 4 and not 3, so the loop below counts audio frames only.
  ASSERT_EQ(d->ParseFrame(stream.data(), stream.size()), 4);
  const auto* vbr = d->GetVbrTag();
  const auto* info = d->GetFrameInfo();
  int frames = 0;
  while (d->ParseFrame(nullptr, 0) == 3) ++frames;
  // Frames counts the audio frames without the tag frame, while Bytes covers the whole stream
  // including it.
  EXPECT_EQ(vbr->Frames, frames);
  EXPECT_EQ(info->TotalFrames, frames);
  EXPECT_EQ(vbr->Bytes, static_cast<int32_t>(stream.size()));
  EXPECT_EQ(info->EncoderDelay, encoder_delay);
  EXPECT_EQ(vbr->TagId, 1);
  EXPECT_EQ(vbr->HeaderSize, static_cast<int32_t>(tag_size));

  // Decoding skips the tag frame and gives the audio of the other frames.
  std::unique_ptr<Decoder> dec(Decoder::Create());
  std::vector<int> codes;
  const auto out = DecodeAll<float>(*dec, stream, 5000, stream.size(), &codes);
  // Each audio frame gives 1152 samples per channel, and the tag frame adds no silence to the
  // output.
  EXPECT_EQ(out.size() / 2, static_cast<size_t>(frames) * 1152);
  EXPECT_EQ(dec->GetFrameInfo()->TotalFrames, frames);
}

TEST(MpegDecoder, FindStreamStartAndPositions) {
  auto e = Recorder(44100, 2, 128);
  const auto stream = EncodeFloat(*e, Sine(44100, 2, 11025, 1000, 0.5), 2);
  std::vector<uint8_t> data(100);
  std::mt19937 rng(3);
  for (auto& b : data) b = static_cast<uint8_t>(rng() & 0x7F);  // no sync byte in the garbage
  data.insert(data.end(), stream.begin(), stream.end());

  std::unique_ptr<Decoder> d(Decoder::Create());
  size_t offset = 7;
  // The offset variable is shared by the rows and holds 100 after a success, so the 0 in the
  // failing rows shows that the call also writes it then. The 50-byte row ends inside the garbage,
  // and the last row passes no bytes at all.
  const struct {
    size_t bytes;
    int frames, code;
    size_t offset;
  } cases[] = {
      {data.size(), 3, 3, 100},
      {data.size(), 0, 3, 100},
      {data.size(), 1, 3, 100},
      {100 + 417 * 2 + 10, 2, 3, 100},  // two whole frames are enough when two are asked
      {100 + 417 * 2 + 10, 1, 2, 0},    // below 2 counts as 3
      {50, 3, 2, 0},
      {0, 3, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d->FindStreamStart(data.data(), c.bytes, &offset, c.frames), c.code)
        << c.bytes << "/" << c.frames;
    EXPECT_EQ(offset, c.offset) << c.bytes << "/" << c.frames;
  }
  // A false sync inside the garbage is passed over.
  std::vector<uint8_t> fake = data;
  // These bytes form a valid header: MPEG-1 Layer III, 128 kbit/s, 44100 Hz, so a frame of 417
  // bytes. It would end at 40 + 417 = 457, inside the first real frame that starts at 100, so no
  // header follows there.
  fake[40] = 0xFF;
  fake[41] = 0xFB;
  fake[42] = 0x90;
  fake[43] = 0x64;
  EXPECT_EQ(d->FindStreamStart(fake.data(), fake.size(), &offset, 3), 3);
  EXPECT_EQ(offset, 100u);

  // The decoder passes over it too.
  EXPECT_EQ(d->ParseFrame(fake.data(), fake.size()), 3);
  EXPECT_EQ(d->GetFrameInfo()->FirstFramePosition, 100);
  d->Reset(false);

  // Positions count the bytes fed since the reset; garbage in front is skipped.
  EXPECT_EQ(d->ParseFrame(data.data(), data.size()), 3);
  EXPECT_EQ(d->GetFrameInfo()->FirstFramePosition, 100);
  // From here each frame must begin where the one before it ended. The null calls go on through
  // the data already handed over.
  int64_t expected = 100 + d->GetFrameInfo()->FrameSize;
  int reservoir_seen = 0;
  while (d->ParseFrame(nullptr, 0) == 3) {
    EXPECT_EQ(d->GetFrameInfo()->FramePosition, expected);
    expected += d->GetFrameInfo()->FrameSize;
    reservoir_seen = std::max(reservoir_seen, d->GetReservoirFrames());
  }
  EXPECT_EQ(expected, static_cast<int64_t>(data.size()));
  // Layer III frames can take main data from earlier frames, so a run of them has to show at least
  // one reservoir frame, and at most two here.
  EXPECT_GE(reservoir_seen, 1);
  EXPECT_LE(reservoir_seen, 2);

  // Reset keeping the format refuses frames of another format; without it, the record is cleared.
  d->Reset(true);
  EXPECT_EQ(d->GetFrameInfo()->SampleRate, 44100);
  auto other = Recorder(22050, 2, 64);
  const auto other_stream = EncodeFloat(*other, Sine(22050, 2, 4410, 1000, 0.5), 2);
  // The stream is valid but differs in version and rate from the kept format, so its frames are
  // passed over and the decoder asks for more data.
  EXPECT_EQ(d->ParseFrame(other_stream.data(), other_stream.size()), 2);
  d->Reset(false);
  EXPECT_EQ(d->GetFrameInfo()->SampleRate, 0);
  EXPECT_EQ(d->ParseFrame(other_stream.data(), other_stream.size()), 3);
  EXPECT_EQ(d->GetFrameInfo()->SampleRate, 22050);
}

// Decoders started on several threads at once decode the same stream to the same samples.
TEST(MpegDecoder, ConcurrentDecoders) {
  auto e = Recorder(44100, 2, 128);
  const auto stream = EncodeFloat(*e, Sine(44100, 2, 22050, 1000, 0.5), 2);
  std::unique_ptr<Decoder> ref(Decoder::Create());
  const auto expected = DecodeAll<int16_t>(*ref, stream, 4096, stream.size());
  {
    // Feeding in pieces is first checked on one thread, so a later mismatch points to the threads
    // and not to the piece size.
    std::unique_ptr<Decoder> one(Decoder::Create());
    const auto pieces = DecodeAll<int16_t>(*one, stream, 4096, 1000);
    ASSERT_EQ(pieces.size(), expected.size());
    size_t diff = 0;
    for (size_t k = 0; k < pieces.size(); ++k) diff += pieces[k] != expected[k];
    ASSERT_EQ(diff, 0u);
  }
  std::vector<std::vector<int16_t>> results(4);
  std::vector<std::thread> threads;
  // Each thread gets its own copy of t, as the loop changes the variable, and writes only its own
  // element of results. The vector has its full size beforehand, so no element moves while threads
  // run.
  for (size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      pthread_setname_np(pthread_self(), "mpeg-dec-test");
      for (int k = 0; k < 5; ++k) {
        std::unique_ptr<Decoder> d(Decoder::Create());
        results[t] = DecodeAll<int16_t>(*d, stream, 4096, 1000);
      }
    });
  // All threads must be joined before results is read, and before the locals they hold by
  // reference go out of scope.
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}

// Encoders of both layers running on several threads give the bytes of one encoder alone.
TEST(MpegEncoder, ConcurrentEncoders) {
  for (int layer : {2, 3}) {
    MpegEncoderParams p(layer);
    p.InputSampleRate = 48000;
    ASSERT_TRUE(p.Normalize());
    const auto pcm = Sine(48000, 2, 24000, 1000, 0.5);
    std::unique_ptr<Encoder> ref(Encoder::Create(p));
    const auto expected = EncodeFloat(*ref, pcm, 2);
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
      threads.emplace_back([&, t] {
        pthread_setname_np(pthread_self(), "mpeg-enc-test");
        for (int k = 0; k < 3; ++k) {
          std::unique_ptr<Encoder> e(Encoder::Create(p));
          results[t] = EncodeFloat(*e, pcm, 2);
        }
      });
    for (auto& t : threads) t.join();
    // Compares inside EXPECT_TRUE, so a failure prints the layer and not the bytes of two streams.
    for (const auto& r : results) EXPECT_TRUE(r == expected) << layer;
  }
}

// Damaged streams: every call returns a code, nothing is read outside the data or the buffers.
TEST(MpegDecoder, RandomMutationsAreSurvived) {
  std::vector<std::vector<uint8_t>> streams;
  {
    auto e = Recorder(44100, 2, 128);
    streams.push_back(EncodeFloat(*e, Sine(44100, 2, 22050, 1000, 0.5), 2));
    MpegEncoderParams p(2);
    p.InputSampleRate = 32000;
    p.Mode = 3;
    p.Bitrate = 64;
    ASSERT_TRUE(p.Normalize());
    std::unique_ptr<Encoder> e2(Encoder::Create(p));
    streams.push_back(EncodeFloat(*e2, Sine(32000, 1, 16000, 700, 0.5), 1));
    auto e3 = Recorder(16000, 1, 32);
    streams.push_back(EncodeFloat(*e3, Sine(16000, 1, 16000, 300, 0.5), 1));
  }
  // A broken VBR tag: "Xing" with every field announced in a first frame too small to hold them.
  {
    std::vector<uint8_t> s = streams[0];
    const uint8_t xing[] = {'X', 'i', 'n', 'g', 0, 0, 0, 0x0F};
    // The tag lies behind the 4 header bytes and the 32 bytes of side information of an MPEG-1
    // two-channel frame, at 36.
    std::copy(std::begin(xing), std::end(xing), s.begin() + 36);
    // With all four fields announced, the table of 100 bytes would start at 36 + 8 + 4 + 4 = 52
    // and end at 152, beyond the 104 bytes of the frame, so ParseVbrTag gives up there.
    s[2] = static_cast<uint8_t>((s[2] & 0x0F) | 0x10);  // 32 kbit/s: a 104-byte first frame
    streams.push_back(s);
  }
  // The fixed seed makes every run use the same damage, so a failing round can be repeated.
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> s = streams[static_cast<size_t>(round) % streams.size()];
    const int kind = round % 4;
    std::uniform_int_distribution<size_t> at(0, s.size() - 1);
    if (kind == 0) {
      for (int k = 0; k < 40; ++k) s[at(rng)] = static_cast<uint8_t>(rng());
    } else if (kind == 1) {
      // Free-format and invalid headers at frame starts.
      for (size_t pos = 0; pos + 4 < s.size(); pos += 300 + rng() % 200)
        if (s[pos] == 0xFF) s[pos + 2] = static_cast<uint8_t>(s[pos + 2] & 0x0F);
      for (int k = 0; k < 10; ++k) {
        const size_t p = at(rng);
        // Plants the 11 set sync bits with random version, layer and CRC bits behind them. The
        // test on p leaves room for a whole four-byte header.
        if (p + 3 < s.size()) s[p] = 0xFF, s[p + 1] = static_cast<uint8_t>(0xE0 | (rng() & 0x1F));
      }
    } else if (kind == 2) {
      s.resize(at(rng));  // truncated in the middle of a frame
    } else {
      for (int k = 0; k < 5; ++k) {
        const size_t p = at(rng);
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(p),
                s.begin() + static_cast<std::ptrdiff_t>(std::min(s.size(), p + rng() % 50)));
      }
    }
    // Exact-size heap copies, so any read past the data is caught.
    const size_t piece = 1 + rng() % 2000;
    // Pieces go down to 1 byte and the capacity to 1 output unit, so headers are split across
    // calls and a frame may need many calls to be delivered.
    const size_t capacity = 1 + rng() % 5000;
    std::unique_ptr<Decoder> d(Decoder::Create());
    size_t pos = 0;
    for (int call = 0; call < 5000; ++call) {
      const size_t n = std::min(piece, s.size() - pos);
      std::unique_ptr<uint8_t[]> chunk(n ? new uint8_t[n] : nullptr);
      if (n)
        std::copy(s.begin() + static_cast<std::ptrdiff_t>(pos),
                  s.begin() + static_cast<std::ptrdiff_t>(pos + n), chunk.get());
      pos += n;
      // A new block of exactly capacity values for each call, so a write past the end leaves the
      // allocation instead of landing in spare room.
      std::unique_ptr<float[]> out(new float[capacity]);
      size_t written = 0;
      const int code = d->DecodeFloat(chunk.get(), n, out.get(), capacity, &written);
      ASSERT_TRUE(code >= 0 && code <= 5) << code;
      ASSERT_LE(written, capacity);
      // Ends when all input was fed and nothing more comes out. With tiny pieces the limit of 5000
      // calls may end the run first.
      if (code != 3 && pos == s.size()) break;
    }
    size_t offset = 0;
    // The extra byte gives the array some storage even when truncation left s empty. The calls
    // below are passed only s.size().
    std::unique_ptr<uint8_t[]> whole(new uint8_t[s.size() + 1]);
    std::copy(s.begin(), s.end(), whole.get());
    const int found = d->FindStreamStart(whole.get(), s.size(), &offset, 3);
    ASSERT_TRUE(found == 2 || found == 3);
    ASSERT_LE(offset, s.size());
    std::unique_ptr<Decoder> parser(Decoder::Create());
    int code = parser->ParseFrame(whole.get(), s.size());
    // A tag frame, code 4, is passed like an audio frame. Each null call moves on through the
    // buffered data until the parser asks for more with 2, which must happen within 10000 calls.
    for (int k = 0; k < 10000 && (code == 3 || code == 4); ++k) code = parser->ParseFrame(nullptr, 0);
    ASSERT_EQ(code, 2);
  }
}

}  // namespace
