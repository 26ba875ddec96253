/*
 * Each conversion runs over buffers filled before the timed loop and is registered next to a
 * memcpy of as many bytes as its source holds. Both report the same number of samples per
 * iteration, so their item rates compare directly even where the sample widths differ.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "media/sample_format_convert.h"

// Row conversions over 1 M samples against a plain copy of the same bytes, in the same run.
namespace {

constexpr size_t kSamples = 1 << 20;

template <class Dst, class Src>
void BM_ConvertRow(benchmark::State& state) {
  std::vector<uint8_t> src(kSamples * Src::kBytes), dst(kSamples * Dst::kBytes);
  // The factor is odd, so the bytes pass through all 256 values before repeating: 7, 138, 13 and
  // so on.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 131 + 7);
  if constexpr (Src::kFloat) {
    // Samples in the full-scale range.
    for (size_t i = 0; i < kSamples; ++i)
      Src::Store(&src[i * Src::kBytes], static_cast<float>((i % 2001) - 1000) / 1000);
  }
  for (auto _ : state) {
    SampleFormatConvert::ConvertRow<Dst, Src>(dst.data(), src.data(), kSamples);
    // Together with the clobber below this makes the written buffer count as used, so the compiler
    // can't drop the work.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
  // Bytes read and written both count: 2 + 4 = 6 per sample for S16 to F32.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSamples * (Src::kBytes + Dst::kBytes)));
}

// The same bytes as the source and destination of the conversion, copied.
void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> src(bytes, 1), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
}

using namespace SampleFormatConvert;
BENCHMARK(BM_ConvertRow<F32, S16>)->Name("ConvertRow/F32<-S16");
// The argument is the source size in bytes, samples times sample width.
BENCHMARK(BM_Memcpy)->Name("memcpy/S16 bytes (2 MiB)")->Arg(kSamples * 2);
BENCHMARK(BM_ConvertRow<S16, F32>)->Name("ConvertRow/S16<-F32");
BENCHMARK(BM_Memcpy)->Name("memcpy/F32 bytes (4 MiB)")->Arg(kSamples * 4);
BENCHMARK(BM_ConvertRow<F32, S24>)->Name("ConvertRow/F32<-S24");
BENCHMARK(BM_Memcpy)->Name("memcpy/S24 bytes (3 MiB)")->Arg(kSamples * 3);

}  // namespace
