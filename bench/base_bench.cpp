/*
 * Times reads of a performance counter and the conversions between wide strings and UTF-8.
 * SampleWide builds the same mixed text for both conversions and for the plain memcpy loop, at 64
 * and 4096 characters. The three byte rates count UTF-8 bytes, so they can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "base/string_utils.h"
#include "base/time_utils.h"

namespace {

void BM_GetPerfCounter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cmn::GetPerfCounter());
}
BENCHMARK(BM_GetPerfCounter);

// Mixed text: ASCII with two-, three- and four-byte characters, like log lines with names.
std::wstring SampleWide(size_t chars) {
  // Needs a 32-bit wchar_t, as 0x1F600 takes a single element. The 16 characters come to 23 bytes
  // of UTF-8, so 64 characters give 92 bytes and 4096 give 5888.
  static const wchar_t kPattern[] = {L'L', L'o',    L'g', L' ', 0xE9, L'=', 0x444, 0x20AC,
                                     L'x', 0x1F600, L'a', L'b', L'c', L'd', L' ',  L'1'};
  std::wstring text;
  text.reserve(chars);
  for (size_t i = 0; i < chars; ++i) text.push_back(kPattern[i % (sizeof(kPattern) / sizeof(kPattern[0]))]);
  return text;
}

void BM_WideToUtf8(benchmark::State& state) {
  const std::wstring wide = SampleWide(static_cast<size_t>(state.range(0)));
  // Converted once outside the timed loop, just to learn the output size for the byte rate.
  const size_t bytes = cmn::WideToUtf8(wide).size();
  for (auto _ : state) benchmark::DoNotOptimize(cmn::WideToUtf8(wide));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WideToUtf8)->Arg(64)->Arg(4096);

void BM_Utf8ToWide(benchmark::State& state) {
  const std::string utf8 = cmn::WideToUtf8(SampleWide(static_cast<size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(cmn::Utf8ToWide(utf8));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_Utf8ToWide)->Arg(64)->Arg(4096);

// The ceiling: copying the same UTF-8 bytes into a new string.
void BM_MemcpyCeiling(benchmark::State& state) {
  const std::string utf8 = cmn::WideToUtf8(SampleWide(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    // The allocation and the zero fill are timed along with the copy.
    std::string copy(utf8.size(), '\0');
    std::memcpy(copy.data(), utf8.data(), utf8.size());
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_MemcpyCeiling)->Arg(64)->Arg(4096);

}  // namespace
