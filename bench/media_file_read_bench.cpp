#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "media/library_init.h"
#include "mediafile/riff_wave_audio_file.h"
#include "mediafile/wave_header.h"

// Raw reads of a 16-bit stereo WAVE file through the reader, 4096 frames each, against plain
// reads of the same sizes from the same file (in the page cache after the first pass).
namespace {

constexpr uint32_t kFrames = 44100 * 20;
constexpr uint32_t kChunk = 4096;

struct WaveFile {
  WaveFile() {
    WaveHeader h;
    BuildWaveHeader(h, 44 + kFrames * 4, 2, 44100, 2, kWaveTagPcm);
    std::string bytes(reinterpret_cast<const char*>(h.bytes), WaveHeader::kWriterSize);
    bytes.resize(44 + size_t{kFrames} * 4, '\x11');
    std::ofstream(path(), std::ios::binary) << bytes;
  }
  std::string path() const { return folder.File("bench.wav"); }
  std::unique_ptr<fs::IFile> Open() const {
    return std::unique_ptr<fs::IFile>(fs::FSRef()->OpenFile(cmn::Utf8ToWide(path()).c_str(), fs::OpenRead, 0));
  }
  testing_support::TempFolder folder;
};

void BM_WaveRawReads(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  WaveFile wave;
  std::unique_ptr<fs::IFile> file = wave.Open();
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
  std::unique_ptr<fs::IFile> file = wave.Open();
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

}  // namespace
