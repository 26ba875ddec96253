// Reading a "setup" as large as a link takes (16 MiB): the network thread's parse of the text, then
// parse plus the message read, for one of per-channel items ("mute-in-<i>" under a channel count of a
// million, so about 770 000 channels) and one of keys no reader knows. Counter peak_MB: the process's
// peak resident set during the loop beyond what it held before the loop, the link's copy of the text
// included; of the channel case's, about 310 MB is the message read, its 17 per-channel sequences.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>

#include "base_testing/process_memory.h"
#include "intercom/messages/json_msg_factory.h"
#include "json/value.h"
#include "json_transport/json_msg.h"
#include "json_transport/json_msg_stream_parser.h"

namespace {

// A "setup" text with head, then keys `prefix`0, `prefix`1, ... (each true) up to the link's text limit.
std::string SetupText(const char* head, const char* prefix) {
  std::string text = head;
  const size_t limit = Network::JsonMsgStreamParser::kMaxTextBytes - 64;
  for (size_t i = 0;; ++i) {
    const std::string item = ",\"" + std::string(prefix) + std::to_string(i) + "\":true";
    if (text.size() + item.size() + 1 > limit) break;
    text += item;
  }
  text += '}';
  text += '\0';
  return text;
}

const std::string& ChannelText() {
  static const std::string text =
      SetupText(R"({"msg":"setup","msg_id":7,"max-chans":1000000,"sampling-rate":16000)", "mute-in-");
  return text;
}

const std::string& UnknownKeysText() {
  static const std::string text =
      SetupText(R"({"msg":"setup","msg_id":7,"sampling-rate":16000)", "unknown-key-");
  return text;
}

// The resident set's current size, with what the allocator kept of earlier runs given back; the peak is
// reset to it.
uint64_t ResetPeakResident() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return testing_support::PeakResidentBytes();
}

// The text as the link hands it over, in chunks of a socket read, into the message it names.
void Read(benchmark::State& state, const std::string& text, bool message) {
  const uint64_t before = ResetPeakResident();
  for (auto _ : state) {
    Network::JsonMsgStreamParser splitter(nullptr);
    const JSON::Value* value = nullptr;
    std::vector<uint8_t> attachment;
    ErrInfo err;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    constexpr size_t kChunk = 64u << 10;
    for (size_t at = 0; at < text.size() && !value;) {
      const size_t n = std::min(kChunk, text.size() - at);
      at += splitter.ConsumeUtf8Stream(bytes + at, n, err, value, attachment);
    }
    err.SetChecked();
    if (!value) {
      state.SkipWithError("the text did not parse");
      break;
    }
    if (message) {
      std::unique_ptr<Network::JsonMsg> msg =
          Network::JsonMsg::CreateFromValue(*value, &Network::Corvane::JsonMsgFactory::Instance(), nullptr);
      if (!msg) {
        state.SkipWithError("the message was refused");
        break;
      }
      benchmark::DoNotOptimize(msg.get());
    }
  }
  state.counters["peak_MB"] = static_cast<double>(testing_support::PeakResidentBytes() - before) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_SetupChannels_Parse(benchmark::State& s) { Read(s, ChannelText(), false); }
void BM_SetupChannels_ParseAndRead(benchmark::State& s) { Read(s, ChannelText(), true); }
void BM_SetupUnknownKeys_Parse(benchmark::State& s) { Read(s, UnknownKeysText(), false); }
void BM_SetupUnknownKeys_ParseAndRead(benchmark::State& s) { Read(s, UnknownKeysText(), true); }

BENCHMARK(BM_SetupChannels_Parse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetupChannels_ParseAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetupUnknownKeys_Parse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetupUnknownKeys_ParseAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
