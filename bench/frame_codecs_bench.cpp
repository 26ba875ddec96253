/*
 * Times encoding and decoding of single audio frames, each codec loop next to a cheaper reference
 * loop. Sine supplies the input for the codec loops. In the loops over our coders, decoding hangs
 * on the encoder's OnEncoded callback, which copies the encoded bytes into a reused buffer and
 * decodes them from there, so the callback has to be set before the first Encode.
 */
#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/audio_codec_sync_compressed_pcm.h"
#include "media/audio_codec_sync_opus.h"
#include "media/compressed_pcm_parameters.h"
#include "media/library_init.h"
#include "media/opus_parameters.h"

// One 20 ms Opus frame through our coder pair and through a bare libopus loop with the same settings,
// and one 1 ms compressed-PCM frame against a memcpy of the same PCM; the ratios show our overhead.
namespace {

// Fills interleaved float samples with a tone of about 382 Hz (0.05 radians a frame at 48000 Hz)
// and a peak of 0.4. Each channel runs 7 frames ahead of the one before, so the channels differ:
// at frame 0, channel 0 is 0 and channel 1 is 0.4 * sin(0.35), about 0.137.
media::AudioBufferHandle Sine(uint32_t channels, int64_t frames) {
  auto b =
      media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, channels), frames);
  auto* s = reinterpret_cast<float*>(b->GetData());
  for (int64_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c) s[i * channels + c] = 0.4f * std::sin(0.05f * (i + 7 * c));
  return b;
}

void BM_OpusFrameOurs(benchmark::State& state) {
  // Declared first so that it is destroyed last, after the coders and buffers below.
  media::impl::LibraryInitTerm library;
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  params->FrameSize = media::OpusFrame20;
  params->Bitrate = 96000;
  const media::AudioFormat format(media::OPUS, 48000, 2, params);
  media::AudioEncoderSyncOpus encoder;
  media::AudioDecoderSyncOpus decoder;
  encoder.Init(format);
  decoder.Init(format);
  // 20 ms at 48000 Hz are 960 frames, which has to agree with the FrameSize set above.
  auto pcm = Sine(2, 960);
  auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 960);
  auto memory = std::make_shared<media::AlignedMemoryBuffer>();
  auto packet = std::make_shared<media::AlignedMemoryBuffer>();
  // At 96000 bit/s a 20 ms frame averages 240 bytes, so the reserve leaves ample room for larger
  // packets.
  packet->Reserve(1500);
  encoder.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const media::SampleCounter&) {
    packet->PutDataToBuffer(0, data, bytes);
    // Gives the output its full 960 frames again before each decode.
    out->ResizeFrames(960);
    benchmark::DoNotOptimize(decoder.Decode(packet, *out, 0));
  };
  for (auto _ : state) benchmark::DoNotOptimize(encoder.Encode(memory, *pcm, 0));
}
BENCHMARK(BM_OpusFrameOurs)->Unit(benchmark::kMicrosecond);

void BM_OpusFrameBare(benchmark::State& state) {
  int error = 0;
  OpusEncoder* enc = opus_encoder_create(48000, 2, OPUS_APPLICATION_VOIP, &error);
  OpusDecoder* dec = opus_decoder_create(48000, 2, &error);
  // Complexity and the VBR modes are not set in BM_OpusFrameOurs, so these values have to follow
  // what our encoder uses; otherwise the ratio would compare different work.
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(9));
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(96000));
  opus_encoder_ctl(enc, OPUS_SET_VBR(1));
  opus_encoder_ctl(enc, OPUS_SET_VBR_CONSTRAINT(0));
  auto pcm = Sine(2, 960);
  std::vector<float> out(960 * 2);
  unsigned char packet[1472];
  for (auto _ : state) {
    const int bytes =
        opus_encode_float(enc, reinterpret_cast<const float*>(pcm->GetData()), 960, packet, 1472);
    benchmark::DoNotOptimize(opus_decode_float(dec, packet, bytes, out.data(), 5760, 0));
  }
  opus_encoder_destroy(enc);
  opus_decoder_destroy(dec);
}
BENCHMARK(BM_OpusFrameBare)->Unit(benchmark::kMicrosecond);

void BM_CompressedPcmFrame(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  const auto channels = static_cast<uint32_t>(state.range(0));
  auto params = std::make_shared<media::CompressedPcmAudioCodecParameters>();
  params->MaxEncodedLength = 65000;
  const media::AudioFormat format(media::CompressedPCM, 48000, channels, params);
  media::AudioEncoderSyncCompressedPcm encoder;
  media::AudioDecoderSyncCompressedPcm decoder;
  encoder.Init(format);
  decoder.Init(format);
  // Two equal buffers: source stays untouched, while pcm is the working copy the encoder may
  // change. 48 frames are 1 ms.
  auto source = Sine(channels, 48);
  auto pcm = Sine(channels, 48);
  auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM16Fixed, 48000, channels), 48);
  auto memory = std::make_shared<media::AlignedMemoryBuffer>();
  auto frame = std::make_shared<media::AlignedMemoryBuffer>();
  // Matches MaxEncodedLength, so a frame of the greatest allowed length fits. The raw float input
  // at 32 channels is 6144 bytes.
  frame->Reserve(65000);
  encoder.OnEncoded = [&](const uint8_t* data, uint64_t bytes, const media::SampleCounter&) {
    frame->PutDataToBuffer(0, data, bytes);
    benchmark::DoNotOptimize(decoder.Decode(frame, *out, 0));
  };
  for (auto _ : state) {
    // The encoder zeroes gated samples in place; start each pass from the same signal.
    std::memcpy(pcm->GetData(), source->GetData(), source->GetDataSize());
    benchmark::DoNotOptimize(encoder.Encode(memory, *pcm, 0));
  }
}
BENCHMARK(BM_CompressedPcmFrame)->Arg(2)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_CompressedPcmMemcpy(benchmark::State& state) {
  // Channels times 48 frames times 4 bytes a float sample: 384 bytes for 2 channels, 6144 for 32.
  const auto bytes = static_cast<size_t>(state.range(0)) * 48 * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    // Exposing the pointer and then clobbering memory makes the compiler treat the copied bytes as
    // read; without both it could drop the memcpy.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CompressedPcmMemcpy)->Arg(2)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
