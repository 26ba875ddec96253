#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "media/audio_resampler_sox.h"
#include "media/library_init.h"
#include "media/mpeg_decoder.h"
#include "mediafile/riff_wave_audio_file.h"
#include "mediafile/wave_header.h"
#include "mediafile_testing/media_file_kit.h"
#include "mediafile_testing/scripted_file.h"

// Media file reading: raw reads of a 16-bit stereo WAVE file, 4096 frames each, against plain
// reads of the same sizes (page cache); an MP3 file streamed as 16-bit 48 kHz mono through the file
// and its chain against a bare loop of the same decoder and resampler calls; GetMediaData with one
// stream exhausted beside a live one against both live.
namespace {

using namespace mediafile_testing;

constexpr uint32_t kFrames = 44100 * 20;
constexpr uint32_t kChunk = 4096;

struct WaveFile {
  WaveFile() {
    WaveHeader h;
    BuildWaveHeader(h, 44 + kFrames * 4, 2, 44100, 2, kWaveTagPcm);
    std::string bytes(reinterpret_cast<const char*>(h.bytes), WaveHeader::kWriterSize);
    bytes.resize(44 + size_t{kFrames} * 4, '\x11');
    WriteFile(path(), bytes);
  }
  std::string path() const { return folder.File("bench.wav"); }
  testing_support::TempFolder folder;
};

void BM_WaveRawReads(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  WaveFile wave;
  std::unique_ptr<fs::IFile> file = OpenRead(wave.path());
  WaveHeader header;
  ParseWaveHeader(header, file.get());
  media::RiffWaveAudioFile reader(std::move(file), L"bench.wav", 0, header);
  if (!reader.IsOpened()) state.SkipWithError("not opened");
  int64_t bytes = 0;
  for (auto _ : state) {
    reader.SeekAudio(media::SampleTime(0, 44100));
    for (media::AudioBufferHandle b = reader.ReadAudioBuffer(0); b; b = reader.ReadAudioBuffer(0)) {
      bytes += static_cast<int64_t>(b->GetDataSize());
      benchmark::DoNotOptimize(b->GetData());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WaveRawReads)->Unit(benchmark::kMillisecond);

void BM_PlainReads(benchmark::State& state) {
  WaveFile wave;
  std::unique_ptr<fs::IFile> file = OpenRead(wave.path());
  std::vector<uint8_t> buffer(kChunk * 4);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (uint64_t offset = 44; offset < 44 + uint64_t{kFrames} * 4; offset += buffer.size()) {
      uint32_t got = 0;
      file->Seek(static_cast<int64_t>(offset), 0);
      file->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got);
      bytes += got;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);

// Ten seconds of a 1 kHz tone, MP3 44.1 kHz stereo.
struct Mp3File {
  Mp3File() : bytes(EncodeMpeg(3, 44100, 2, 128, 383)) { WriteFile(path(), bytes); }
  std::string path() const { return folder.File("bench.mp3"); }
  testing_support::TempFolder folder;
  std::string bytes;
};

void BM_Mp3ThroughFileAndChain(benchmark::State& state) {
  Mp3File mp3;
  auto f = OpenMediaFile(mp3.path());
  if (!f || !f->SetupAudioStreaming(0, std::make_shared<media::AudioFormat>(media::PCM16Fixed, 48000, 1), L"b")) {
    state.SkipWithError("no stream");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    f->SetPosition(0.0);
    for (media::MediaBuffer b = f->GetMediaData(); !b.IsEmpty(); b = f->GetMediaData()) frames += b.audio->GetFrameCount();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Mp3ThroughFileAndChain)->Unit(benchmark::kMillisecond);

// The same work without the file and the graph: feed each frame, decode to doubles, average to
// mono, resample, convert to 16-bit.
void BM_Mp3BareDecoderAndResampler(benchmark::State& state) {
  Mp3File mp3;
  media::impl::LibraryInitTerm library;
  std::unique_ptr<MPEG::Decoder> decoder(MPEG::Decoder::Create());
  auto resampler = dsp::AudioResamplerSoX::Create();
  std::vector<double> stereo(4608 * 2), mono(4608);
  std::vector<int16_t> out(1024);
  int64_t frames = 0;
  for (auto _ : state) {
    decoder->Reset(false);
    resampler->Clear();
    resampler->SetInputFormat(44100, 1, 64, true, false);
    resampler->SetOutputFormat(48000, 1, 64, true, false);
    resampler->Init(0, false, 2.0);
    const auto* data = reinterpret_cast<const uint8_t*>(mp3.bytes.data());
    for (size_t at = 0; at < mp3.bytes.size(); at += 418) {
      decoder->Feed(data + at, std::min<size_t>(418, mp3.bytes.size() - at));
      size_t written = 0;
      while (decoder->DecodeDouble(nullptr, 0, stereo.data(), stereo.size(), &written) > 1 && written > 0) {
        const size_t n = written / 2;
        for (size_t i = 0; i < n; ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 2;
        resampler->Process(mono.data(), n);
        while (resampler->GetAvailableFrames() >= 1024) {
          const auto* r = static_cast<const double*>(resampler->Peek(1024));
          for (size_t i = 0; i < 1024; ++i) out[i] = static_cast<int16_t>(std::lround(r[i] * 32767.0));
          resampler->Consume(1024);
          frames += 1024;
          benchmark::DoNotOptimize(out.data());
        }
      }
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Mp3BareDecoderAndResampler)->Unit(benchmark::kMillisecond);

// Per GetMediaData call: two stereo streams of 4096-frame buffers converted to float; arg 0 both
// live, arg 1 the first one exhausted at once.
void BM_GetMediaDataMerge(benchmark::State& state) {
  WaveFile any;
  const int64_t exhausted = state.range(0) ? 4096 : int64_t{1} << 40;
  ScriptedFile f(OpenRead(any.path()), {{48000, 4096, exhausted, 2}, {48000, 4096, int64_t{1} << 40, 2}});
  f.recordReads = false;
  f.queueBound = 2;
  for (uint64_t i = 0; i < 2; ++i)
    f.SetupAudioStreaming(i, std::make_shared<media::AudioFormat>(media::PCM32Float, 48000, 2), i ? L"b" : L"a");
  for (int i = 0; i < 4; ++i) f.GetMediaData();
  for (auto _ : state) benchmark::DoNotOptimize(f.GetMediaData().audio.get());
}
BENCHMARK(BM_GetMediaDataMerge)->Arg(0)->Arg(1);

}  // namespace
