// The MPEG audio parser over a large CBR stream held in memory: Open in the estimating and the
// indexing mode (time and bytes read), and sequential frame reads against plain 16 KiB reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/mpeg_encoder.h"
#include "media/mpeg_encoder_params.h"
#include "mediafile/mpeg1_audio_stream_parser.h"

namespace {

// The frames of one short encode repeated up to the size asked for.
class RepeatingReader : public media::IAbstractFileReader {
 public:
  // Keeps a pointer to the unit, not a copy, so the vector must outlive the reader. It must not be
  // empty either, since Read divides by its size.
  RepeatingReader(const std::vector<uint8_t>* unit, uint64_t size) : unit_(unit), size_(size) {}
  void BeginRead() override {}
  void EndRead() override {}
  bool IsOpen() override { return true; }
  // Takes absolute offsets only. An offset past the end is accepted, and the next Read then
  // delivers 0 bytes.
  bool Seek(int64_t offset, int origin, int64_t* pos) override {
    if (origin != 0 || offset < 0) return false;
    pos_ = static_cast<uint64_t>(offset);
    if (pos) *pos = offset;
    return true;
  }
  int64_t Tell() override { return static_cast<int64_t>(pos_); }
  // Returns true at the end of the stream too, so callers have to look at *got, where 0 means
  // nothing is left.
  bool Read(void* buffer, uint32_t size, uint32_t* got) override {
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t n = 0;
    while (n < size && pos_ < size_) {
      const uint64_t at = pos_ % unit_->size();
      // Each piece stops at the nearest of three limits: the request, the end of the unit, the end
      // of the stream. With a unit of 160000 bytes, a 16384-byte read at position 159000 copies
      // 1000 bytes, then 15384 from the unit's start.
      const uint64_t take = std::min<uint64_t>({size - n, unit_->size() - at, size_ - pos_});
      std::memcpy(out + n, unit_->data() + at, take);
      n += static_cast<uint32_t>(take);
      pos_ += take;
    }
    *got = n;
    // Bytes read again after a seek back count again.
    bytesRead += n;
    return true;
  }
  uint64_t bytesRead = 0;

 private:
  const std::vector<uint8_t>* unit_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

// About ten seconds of 44.1 kHz stereo at 128 kbit/s, cut to whole frames.
const std::vector<uint8_t>& Unit() {
  static const std::vector<uint8_t> unit = [] {
    MpegEncoderParams p(3);
    p.InputSampleRate = 44100;
    p.Mode = 1;
    p.Bitrate = 128;
    p.Flags = MpegEncoderParams::kCbr;
    std::unique_ptr<MPEG::Encoder> e(MPEG::Encoder::Create(p));
    std::vector<uint8_t> out;
    std::vector<float> pcm(2 * 1152);
    // 400 frames of 1152 samples are about 10.4 s. The sine's phase runs on f * 1152 + i, so it
    // has no jump between frames.
    for (int f = 0; f < 400; ++f) {
      for (int i = 0; i < 1152; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<float>(0.3 * std::sin((f * 1152 + i) * 0.0627));
      std::vector<uint8_t> buf(e->GetMaxOutputBytes(1152));
      size_t written = 0;
      e->EncodeFloatInterleaved(pcm.data(), 1152, buf.data(), buf.size(), &written);
      out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(written));
    }
    // Whole frames only: walk the headers (MPEG-1 layer III at 44.1 kHz).
    static const int kRates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    size_t p0 = 0;
    while (p0 + 4 <= out.size() && out[p0] == 0xFF) {
      // At 128 kbit/s the rate index is 9, and 144 * 128 * 1000 / 44100 gives 417 bytes, or 418
      // with the padding bit set.
      const size_t len = 144 * kRates[out[p0 + 2] >> 4] * 1000 / 44100 + ((out[p0 + 2] >> 1) & 1);
      // A length of 0 would keep the walk in place forever; a frame reaching past the data ends
      // it.
      if (len == 0 || p0 + len > out.size()) break;
      p0 += len;
    }
    // Without the cut tail, each repeat of the unit would break off inside a frame instead of
    // meeting the next header.
    out.resize(p0);
    return out;
  }();
  return unit;
}

void BM_Open(benchmark::State& state) {
  const uint64_t size = static_cast<uint64_t>(state.range(1)) << 20;
  uint64_t bytes = 0;
  for (auto _ : state) {
    RepeatingReader reader(&Unit(), size);
    auto parser = media::Mpeg1AudioStreamParser::Create(&reader, 0, size);
    if (!parser->Open(static_cast<int32_t>(state.range(0)))) state.SkipWithError("Open failed");
    // Overwritten in each pass, so the counter shows the bytes of one Open, not a sum.
    bytes = reader.bytesRead;
  }
  state.counters["bytes_read"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Open)->Args({1, 10})->Args({1, 100})->Args({2, 10})->Args({2, 100})->Unit(
    benchmark::kMillisecond);

void BM_SequentialReadFrame(benchmark::State& state) {
  const uint64_t size = 100ull << 20;
  for (auto _ : state) {
    // Creating the parser and opening it stay outside the measured time.
    state.PauseTiming();
    RepeatingReader reader(&Unit(), size);
    auto parser = media::Mpeg1AudioStreamParser::Create(&reader, 0, size);
    parser->Open(1);
    state.ResumeTiming();
    uint64_t frames = 0;
    while (parser->ReadFrame()) ++frames;
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SequentialReadFrame)->Unit(benchmark::kMillisecond);

void BM_PlainChunkReads(benchmark::State& state) {
  const uint64_t size = 100ull << 20;
  std::vector<uint8_t> chunk(16384);
  // One pass makes 6400 full reads of 16 KiB, then an empty one that ends the loop.
  for (auto _ : state) {
    RepeatingReader reader(&Unit(), size);
    reader.Seek(0, 0, nullptr);
    uint32_t got = 0;
    while (reader.Read(chunk.data(), 16384, &got) && got > 0) benchmark::DoNotOptimize(chunk.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PlainChunkReads)->Unit(benchmark::kMillisecond);

}  // namespace
