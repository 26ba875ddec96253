/*
 * Measures three jobs, layer 3 encoding, layer 2 encoding and layer 3 decoding, each once through
 * the MPEG classes and once through LAME or TwoLAME directly. Pcm supplies the same cached
 * two-tone signal to both sides of an encoding pair. EncodeOurs is the timed body of the wrapped
 * encoders and also produces the stream that Layer3File keeps for both decoders. The bare loops
 * repeat the settings of RecorderParams by hand, so a change to one has to be made in the other.
 * The x_realtime counter is seconds of audio per second of CPU time: 40 iterations in 8 s give 60
 * * 40 / 8 = 300.
 */
#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <twolame.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/mpeg_decoder.h"
#include "media/mpeg_encoder.h"

// 60 s of stereo at the recorder's settings, through our coders and through bare library loops over
// the same samples, so the overhead of our layer shows as the ratio of the two.
namespace {

constexpr int kSeconds = 60;
// Stereo frames per call. It is not the codecs' own 1152-sample frame, so the encoders buffer
// between calls and some calls return no bytes.
constexpr size_t kBlock = 1024;

// Built on first use and kept for the process. Only 44100 and 48000 are valid: any other rate
// would share the 48000 buffer and get whatever was generated there first.
const std::vector<float>& Pcm(int rate) {
  static std::vector<float> pcm44, pcm48;
  auto& v = rate == 44100 ? pcm44 : pcm48;
  if (v.empty()) {
    v.resize(static_cast<size_t>(rate) * kSeconds * 2);
    for (size_t i = 0; i < v.size() / 2; ++i) {
      // The channels carry different tones, so joint stereo has a real difference signal to code,
      // and both stay well below full scale.
      v[2 * i] = 0.4f * std::sin(2.0f * 3.14159265f * 440.0f * i / rate);
      v[2 * i + 1] = 0.3f * std::sin(2.0f * 3.14159265f * 660.0f * i / rate);
    }
  }
  return v;
}

// Layer 2 keeps the constructor's Quality, since only layer 3 sets one. Normalize() comes last so
// that it sees every field set here.
MpegEncoderParams RecorderParams(int layer, int rate) {
  MpegEncoderParams p(layer);
  p.InputSampleRate = rate;
  p.Bitrate = layer == 3 ? 128 : 192;
  if (layer == 3) p.Quality = 5;
  p.Mode = 1;
  p.Normalize();
  return p;
}

std::vector<uint8_t> EncodeOurs(int layer, int rate) {
  std::unique_ptr<MPEG::Encoder> e(MPEG::Encoder::Create(RecorderParams(layer, rate)));
  const auto& pcm = Pcm(rate);
  std::vector<uint8_t> out, buf(e->GetMaxOutputBytes(kBlock));
  size_t written = 0;
  for (size_t k = 0; k < pcm.size() / 2; k += kBlock) {
    // The count is in stereo frames while the pointer advances in floats, hence 2 * k. The last
    // block is short: at 44100 Hz there are 2646000 frames, which is 2583 full blocks and one of
    // 1008.
    e->EncodeFloatInterleaved(pcm.data() + 2 * k, std::min(kBlock, pcm.size() / 2 - k), buf.data(),
                              buf.size(), &written);
    out.insert(out.end(), buf.begin(), buf.begin() + written);
  }
  // The encoder still holds samples that did not fill a frame, so without the flush the end of the
  // audio would be lost.
  e->Flush(buf.data(), buf.size(), &written);
  out.insert(out.end(), buf.begin(), buf.begin() + written);
  return out;
}

// Creating the encoder and growing the output vector are timed too, as they are in the bare loop.
void BM_Layer3EncodeOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeOurs(3, 44100).size());
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Layer3EncodeOurs)->Unit(benchmark::kMillisecond);

void BM_Layer3EncodeBare(benchmark::State& state) {
  const auto& pcm = Pcm(44100);
  for (auto _ : state) {
    lame_t gf = lame_init();
    lame_set_in_samplerate(gf, 44100);
    lame_set_out_samplerate(gf, 44100);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_brate(gf, 128);
    lame_set_quality(gf, 5);
    // Constant bitrate, and below no Xing/Info frame and no ID3 tags, so the output is audio
    // frames alone. All settings must precede lame_init_params, which applies them.
    lame_set_VBR(gf, vbr_off);
    lame_set_error_protection(gf, 1);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    lame_init_params(gf);
    // LAME's documented worst case is 1.25 * samples + 7200 bytes, here 8480 for a block of 1024,
    // so 16384 leaves room.
    std::vector<uint8_t> out, buf(16384);
    for (size_t k = 0; k < pcm.size() / 2; k += kBlock) {
      const int n = lame_encode_buffer_interleaved_ieee_float(
          gf, pcm.data() + 2 * k, static_cast<int>(std::min(kBlock, pcm.size() / 2 - k)), buf.data(),
          static_cast<int>(buf.size()));
      out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    const int n = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    out.insert(out.end(), buf.begin(), buf.begin() + n);
    lame_close(gf);
    benchmark::DoNotOptimize(out.size());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Layer3EncodeBare)->Unit(benchmark::kMillisecond);

void BM_Layer2EncodeOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeOurs(2, 48000).size());
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Layer2EncodeOurs)->Unit(benchmark::kMillisecond);

void BM_Layer2EncodeBare(benchmark::State& state) {
  const auto& pcm = Pcm(48000);
  for (auto _ : state) {
    twolame_options* opts = twolame_init();
    twolame_set_in_samplerate(opts, 48000);
    twolame_set_out_samplerate(opts, 48000);
    twolame_set_num_channels(opts, 2);
    twolame_set_mode(opts, TWOLAME_JOINT_STEREO);
    twolame_set_bitrate(opts, 192);
    twolame_set_psymodel(opts, 3);
    // Quick mode would reuse psychoacoustic results across frames; with it off they are computed
    // for each one.
    twolame_set_quick_mode(opts, 0);
    twolame_set_error_protection(opts, 1);
    twolame_init_params(opts);
    std::vector<uint8_t> out, buf(16384);
    for (size_t k = 0; k < pcm.size() / 2; k += kBlock) {
      // A call completes at most one frame, 144 * 192000 / 48000 = 576 bytes, and returns 0 while
      // the samples so far do not fill one.
      const int n = twolame_encode_buffer_float32_interleaved(
          opts, pcm.data() + 2 * k, static_cast<int>(std::min(kBlock, pcm.size() / 2 - k)), buf.data(),
          static_cast<int>(buf.size()));
      out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    const int n = twolame_encode_flush(opts, buf.data(), static_cast<int>(buf.size()));
    out.insert(out.end(), buf.begin(), buf.begin() + n);
    twolame_close(&opts);
    benchmark::DoNotOptimize(out.size());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Layer2EncodeBare)->Unit(benchmark::kMillisecond);

// Encoded on the first call and shared, so both decoders read identical bytes. They fetch it
// before their loops, which keeps the encoding out of the timing.
const std::vector<uint8_t>& Layer3File() {
  static const std::vector<uint8_t> file = EncodeOurs(3, 44100);
  return file;
}

void BM_Layer3DecodeOurs(benchmark::State& state) {
  const auto& file = Layer3File();
  std::vector<int16_t> out(2 * 4096);
  for (auto _ : state) {
    std::unique_ptr<MPEG::Decoder> d(MPEG::Decoder::Create());
    size_t total = 0, pos = 0;
    for (;;) {
      const size_t n = std::min<size_t>(4096, file.size() - pos);
      size_t written = 0, clipped = 0;
      // Once the file is used up, n is 0 and the call passes a null pointer, only drawing
      // remaining output. Code 3 keeps that going; any other code ends the loop, but only after
      // all input has been fed.
      const int code =
          d->DecodeInt16(n ? file.data() + pos : nullptr, n, out.data(), out.size(), &written, &clipped);
      pos += n;
      total += written;
      if (code != 3 && pos == file.size()) break;
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Layer3DecodeOurs)->Unit(benchmark::kMillisecond);

void BM_Layer3DecodeBare(benchmark::State& state) {
  const auto& file = Layer3File();
  // hip_decode decodes every whole frame it holds: room for many.
  std::vector<short> left(1152 * 64), right(1152 * 64);
  for (auto _ : state) {
    hip_t hip = hip_decode_init();
    size_t total = 0;
    for (size_t pos = 0; pos < file.size(); pos += 4096) {
      const size_t n = std::min<size_t>(4096, file.size() - pos);
      // Returns samples per channel, 0 when it needs more data and a negative value on error, so
      // only positive results are added. A 4096-byte chunk holds about ten frames of roughly 418
      // bytes, or some 11520 samples per channel, well within the buffers.
      const int got = hip_decode(hip, const_cast<uint8_t*>(file.data() + pos), n, left.data(), right.data());
      if (got > 0) total += static_cast<size_t>(got);
    }
    hip_decode_exit(hip);
    benchmark::DoNotOptimize(total);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Layer3DecodeBare)->Unit(benchmark::kMillisecond);

}  // namespace
