// The JSON library beside RapidJSON (DOM, default flags) and nlohmann::json on three generated
// UTF-8 inputs: 2 MB of numbers, 2 MB of strings with escapes and a conversation list of 500
// conversations written by the message classes. Parse is UTF-8 text to tree; print is tree to
// UTF-8 text. Each benchmark times the three libraries alternately in rounds and reports the
// medians and the ratios "vs_rapidjson" and "vs_nlohmann" (our time over theirs: below 1 is
// faster). Run it on one pinned core (taskset -c N).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "intercom_testing/conversation_list_sample.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "json_testing/sample_documents.h"

namespace {

enum Input { Numbers, Strings, Conversations };

const std::string& Text(Input input) {
  static const std::string numbers = JsonTest::NumbersDocument(2u << 20);
  static const std::string strings = JsonTest::EscapedStringsDocument(2u << 20);
  static const std::string conversations = cmn::WideToUtf8(IntercomTest::ConversationListText(500));
  return input == Numbers ? numbers : input == Strings ? strings : conversations;
}

std::string OurUtf8Text(const JSON::Value& v) { return v.ToUtf8String(); }

constexpr int kRounds = 9;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seconds per call of each function: the median of kRounds rounds, in each of which the three
// run one after the other, reps times each, so all see the same conditions.
template <class A, class B, class C>
void TimeSideBySide(benchmark::State& state, int reps, A ours, B rapid, C nlohmann) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> t[3];
  for (int round = 0; round < kRounds; ++round) {
    const auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) ours();
    const auto t1 = Clock::now();
    for (int i = 0; i < reps; ++i) rapid();
    const auto t2 = Clock::now();
    for (int i = 0; i < reps; ++i) nlohmann();
    const auto t3 = Clock::now();
    t[0].push_back(std::chrono::duration<double>(t1 - t0).count() / reps);
    t[1].push_back(std::chrono::duration<double>(t2 - t1).count() / reps);
    t[2].push_back(std::chrono::duration<double>(t3 - t2).count() / reps);
  }
  const double o = Median(t[0]), r = Median(t[1]), n = Median(t[2]);
  state.counters["ours_ms"] = o * 1e3;
  state.counters["rapidjson_ms"] = r * 1e3;
  state.counters["nlohmann_ms"] = n * 1e3;
  state.counters["vs_rapidjson"] = o / r;
  state.counters["vs_nlohmann"] = o / n;
}

void Describe(benchmark::State& state, const std::string& text) {
  state.SetLabel(state.range(0) == Numbers   ? "numbers"
                 : state.range(0) == Strings ? "strings"
                                             : "conversations");
  state.counters["input_kb"] = static_cast<double>(text.size()) / 1024.0;
}

void BM_Parse(benchmark::State& state) {
  const std::string& text = Text(static_cast<Input>(state.range(0)));
  Describe(state, text);
  {
    rapidjson::Document d;
    d.Parse(text.c_str());
    JSON::Value v;
    if (d.HasParseError() || !JSON::ParseUtf8Text(text, v)) state.SkipWithError("input not accepted");
  }
  for (auto _ : state) {
    JSON::Value v;
    benchmark::DoNotOptimize(JSON::ParseUtf8Text(text, v));
  }
  TimeSideBySide(
      state, 3,
      [&] {
        JSON::Value v;
        benchmark::DoNotOptimize(JSON::ParseUtf8Text(text, v));
      },
      [&] {
        rapidjson::Document d;
        d.Parse(text.c_str());
        benchmark::DoNotOptimize(d.IsArray());
      },
      [&] {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j.is_array());
      });
}

void BM_Print(benchmark::State& state) {
  const std::string& text = Text(static_cast<Input>(state.range(0)));
  Describe(state, text);
  JSON::Value ours;
  JSON::ParseUtf8Text(text, ours);
  rapidjson::Document rapid;
  rapid.Parse(text.c_str());
  const nlohmann::json nlohmann = nlohmann::json::parse(text);
  for (auto _ : state) benchmark::DoNotOptimize(OurUtf8Text(ours).size());
  TimeSideBySide(
      state, 3, [&] { benchmark::DoNotOptimize(OurUtf8Text(ours).size()); },
      [&] {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        rapid.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
      },
      [&] { benchmark::DoNotOptimize(nlohmann.dump().size()); });
}

void Inputs(benchmark::internal::Benchmark* b) {
  for (Input input : {Numbers, Strings, Conversations}) b->Arg(input);
}

BENCHMARK(BM_Parse)->Apply(Inputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Print)->Apply(Inputs)->Unit(benchmark::kMillisecond);

}  // namespace
