// JSON parse and print throughput on a generated conversations list of about 300 KB, beside
// RapidJSON (DOM) and nlohmann::json in the same run. Each of our benchmarks reports its ratio to
// RapidJSON as the counter "vs_rapidjson": the two alternate, and each side's fastest run counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace {

// Measures how fast a JSON tree is parsed from text, copied and printed, with other libraries as
// yardsticks. MakeDocument builds one pseudo-random tree, DocumentText prints it once to UTF-8 and
// keeps it, and the benchmarks take their input from that text. Each timed loop includes
// destroying what it builds. SpeedRatio is called after the timed loop has ended, so its rounds
// lengthen the run but not the reported time.
const wchar_t* const kNames[] = {
    L"Пульт диспетчера №5", L"Gate North",    L"Служба безопасности", L"受付カウンター", L"Büro Müller",
    L"Loading dock 😀 B",    L"Ωmega control", L"Aula magna",          L"Склад 3 — вход", L"Café lounge"};
const wchar_t* const kStates[] = {L"Idle", L"Listen", L"Talk", L"ListenTalk", L"Calling", L"Busy"};

// The fixed seed gives the same sequence in each run, so results of different runs refer to the
// same document. All fields draw from one generator: adding, removing or reordering a draw changes
// the values that come after it, and with them the document size.
JSON::Value MakeDocument() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> gain(-40.0, 12.0);
  JSON::Value doc;
  doc[L"msg"] = L"conversations-list-update";
  doc[L"msg_id"] = 7731;
  doc[L"req"] = 0;
  JSON::Value& list = doc[L"conversations"];
  list.MakeArray();
  for (int c = 0; c < 230; ++c) {
    JSON::Value& conv = list[c];
    conv[L"ConnectionId"] = 100000 + c;
    conv[L"Name"] = std::wstring(kNames[rng() % 10]) + L" " + std::to_wstring(c);
    conv[L"Description"] = L"Conversation between the operator desk and " + std::wstring(kNames[rng() % 10]);
    conv[L"State"] = kStates[rng() % 6];
    conv[L"Priority"] = static_cast<int>(rng() % 8);
    conv[L"InputGain"] = gain(rng);
    conv[L"OutputGain"] = gain(rng);
    conv[L"Muted"] = rng() % 2 == 0;
    JSON::Value& partners = conv[L"Partners"];
    partners.MakeArray();
    // Gives 2 to 6 partners: the remainder of 5 is 0 to 4.
    const int n = 2 + static_cast<int>(rng() % 5);
    for (int p = 0; p < n; ++p) {
      JSON::Value& partner = partners[p];
      // The cast comes before the multiplication so that the product is formed in 64 bits. A draw
      // of 4,000,000,000 becomes 4,000,000,000,000, which does not fit in 32 bits, so the document
      // also holds long integers.
      partner[L"Id"] = static_cast<int64_t>(rng()) * 1000;
      partner[L"Type"] = p % 2 ? L"Abonent" : L"SipParty";
      partner[L"Name"] = kNames[rng() % 10];
      partner[L"Address"] = L"sip:" + std::to_wstring(rng() % 10000) + L"@pbx.local";
      JSON::Value& state = partner[L"IntercomState"];
      state[L"Listen"] = rng() % 2 == 0;
      state[L"Talk"] = rng() % 3 == 0;
      // The gain range of -40 to 12 divided by 40 gives levels from -1.0 to 0.3, mostly long
      // fractions that exercise the number code.
      state[L"Level"] = gain(rng) / 40.0;
      JSON::Value& gains = partner[L"ChannelGains"];
      for (int g = 0; g < 4; ++g) gains[g] = gain(rng);
    }
    JSON::Value& slots = conv[L"Slots"];
    for (int s = 0; s < 6; ++s) slots[s] = static_cast<int>(rng() % 64);
  }
  return doc;
}

// The text is built on the first call and kept for the rest of the process. Later calls just
// return the reference, which is why RapidParse can call this inside a timed section.
const std::string& DocumentText() {
  static const std::string text = cmn::WideToUtf8(MakeDocument().ToString());
  return text;
}

// Our speed over theirs on the same document. The two run alternately, one document each, and
// each side's fastest run counts: on a shared machine the minimum is what the code can do, and
// alternating exposes both to the same conditions.
template <class Ours, class Theirs>
double SpeedRatio(Ours ours, Theirs theirs) {
  using Clock = std::chrono::steady_clock;
  // Start values in seconds, far above any real run, so the first round replaces both.
  double bestOurs = 1e9, bestTheirs = 1e9;
  for (int round = 0; round < 200; ++round) {
    auto t0 = Clock::now();
    ours();
    // This reading ends our interval and starts theirs, so nothing falls between the two.
    auto t1 = Clock::now();
    theirs();
    auto t2 = Clock::now();
    bestOurs = std::min(bestOurs, std::chrono::duration<double>(t1 - t0).count());
    bestTheirs = std::min(bestTheirs, std::chrono::duration<double>(t2 - t1).count());
  }
  // The times are divided theirs by ours, so a higher value is better for us: 2 ms for ours and 1
  // ms for theirs gives 0.5, and a value above 1 means ours was faster.
  return bestTheirs / bestOurs;
}

// Building and destroying the document is part of the call, as it is in the lambdas this is
// compared with. Parse reads up to the terminating zero that c_str() supplies.
void RapidParse() {
  rapidjson::Document d;
  d.Parse(DocumentText().c_str());
  benchmark::DoNotOptimize(d.IsObject());
}

// Parses the shared text once and hands out the same tree afterwards, so RapidPrint measures
// printing alone. The document is held by pointer and not deleted, so it stays valid until the
// process ends.
const rapidjson::Document& RapidDocument() {
  static const rapidjson::Document* d = [] {
    auto* doc = new rapidjson::Document;
    doc->Parse(DocumentText().c_str());
    return doc;
  }();
  return *d;
}

// The buffer is new in each call, so its growth is counted, just as our side allocates a new
// string for each print.
void RapidPrint() {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  RapidDocument().Accept(writer);
  benchmark::DoNotOptimize(buffer.GetSize());
}

void BM_ParseOrvUtf8(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    JSON::Value v;
    if (!JSON::ParseUtf8Text(text, v)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v.GetType());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["vs_rapidjson"] = SpeedRatio(
      [&] {
        // The tree is declared inside the lambda so that its destruction falls within the measured
        // interval.
        JSON::Value v;
        JSON::ParseUtf8Text(text, v);
      },
      RapidParse);
  state.counters["doc_kb"] = static_cast<double>(text.size()) / 1024.0;
}

// The parser alone, on text already converted to wide characters.
void BM_ParseOrvWide(benchmark::State& state) {
  // Converted before the loop, so the cost of decoding UTF-8 stays out of the result.
  const std::wstring wide = cmn::Utf8ToWide(DocumentText());
  for (auto _ : state) {
    JSON::Value v;
    if (!JSON::ParseText(wide, v)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v.GetType());
  }
  // Uses the UTF-8 size although the input is wide, so that this rate can be set directly against
  // the one from BM_ParseOrvUtf8.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentText().size()));
  // RapidJSON still starts from UTF-8 here, while our side starts from text that is already
  // decoded.
  state.counters["vs_rapidjson"] = SpeedRatio(
      [&] {
        JSON::Value v;
        JSON::ParseText(wide, v);
      },
      RapidParse);
}

// Deep copy and destruction of the parsed tree: the part of a parse that is tree building.
void BM_CopyOrvTree(benchmark::State& state) {
  JSON::Value source;
  JSON::ParseUtf8Text(DocumentText(), source);
  for (auto _ : state) {
    JSON::Value copy(source);
    benchmark::DoNotOptimize(copy.GetType());
  }
  // No text is read in the loop; the document size is used so that the rate can be compared with
  // the parse rates.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentText().size()));
}

void BM_ParseRapidJson(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    benchmark::DoNotOptimize(d.IsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseNlohmann(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    // This call throws on malformed input instead of returning a flag, so there is no result to
    // test.
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j.is_object());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Text of the tree as the wire needs it: compact wide text, then UTF-8.
void BM_PrintOrvUtf8(benchmark::State& state) {
  // The tree is parsed once before the loop and then only printed.
  JSON::Value v;
  JSON::ParseUtf8Text(DocumentText(), v);
  for (auto _ : state) {
    // Two strings are made per iteration, the wide text and its UTF-8 form, and both are part of
    // the measured time.
    std::string out = cmn::WideToUtf8(v.ToString());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentText().size()));
  state.counters["vs_rapidjson"] =
      SpeedRatio([&] { benchmark::DoNotOptimize(cmn::WideToUtf8(v.ToString()).size()); }, RapidPrint);
}

void BM_PrintOrvWide(benchmark::State& state) {
  JSON::Value v;
  JSON::ParseUtf8Text(DocumentText(), v);
  for (auto _ : state) {
    std::wstring out = v.ToString();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentText().size()));
  // The ratio sets our wide text against RapidJSON's UTF-8 output; the final conversion is not
  // counted on our side.
  state.counters["vs_rapidjson"] =
      SpeedRatio([&] { benchmark::DoNotOptimize(v.ToString().size()); }, RapidPrint);
}

void BM_PrintRapidJson(benchmark::State& state) {
  rapidjson::Document d;
  d.Parse(DocumentText().c_str());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentText().size()));
}

void BM_PrintNlohmann(benchmark::State& state) {
  const auto j = nlohmann::json::parse(DocumentText());
  for (auto _ : state) {
    // Without arguments dump() writes compact text with no indentation, RapidJSON's Writer
    // likewise.
    std::string out = j.dump();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentText().size()));
}

BENCHMARK(BM_ParseOrvUtf8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOrvWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyOrvTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRapidJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintOrvUtf8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintOrvWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintRapidJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintNlohmann)->Unit(benchmark::kMicrosecond);

}  // namespace
