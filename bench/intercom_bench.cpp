// Reading a conversation list of 500 conversations: the raw parse of the text against parse plus
// message read, and the same document with every key mistyped (every getter takes its fallback).
#include <benchmark/benchmark.h>

#include <string>

#include "intercom/messages/conversation_list_messages.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace {

// Times reading a long conversation list from text, with and without filling the message class.
// ListText fills a message, serializes it to a JSON tree and prints the tree; for the mistyped
// variant it then edits the key names in the finished text. RawParse and ParseAndRead prepare the
// text before their timed loops and parse it afresh in each iteration, so the gap between them is
// the cost of Deserialize plus building and destroying the message.
std::wstring ListText(bool mistyped) {
  Network::Corvane::JsonMsgConversationsList list;
  list.msg_id = 1;
  list.Abonent.Id = L"operator";
  list.Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(500);
  for (size_t i = 0; i < list.Conversations->size(); ++i) {
    auto& c = (*list.Conversations)[i];
    c.ConnectionId = L"connection-" + std::to_wstring(i);
    c.PartnerInfo.Ref.Id = L"abonent-" + std::to_wstring(i);
    c.PartnerInfo.Name = L"Partner " + std::to_wstring(i);
    c.SelfIntercomState.OperationMode = CorvaneCommon::IntercomOperationMode::OffListenDialog;
    c.SipNumbers = {{L"100" + std::to_wstring(i), true}};
    c.PageSlot = CorvaneCommon::PageSlotInfo{CorvaneCommon::SlotType::Slot, {static_cast<uint32_t>(i)}};
  }
  JSON::Value v;
  (void)list.Serialize(v);
  std::wstring text = v.ToString();
  // The search finds a quote followed by a colon, so "Name": becomes "Namex":. The insert pushes
  // that quote one place on, and the step of 3 passes the x, the quote and the colon; without it
  // the same key would match again and the loop would not end.
  if (mistyped) {
    // Every key of a conversation ends in an unexpected letter: each read falls back to its default.
    for (size_t pos = 0; (pos = text.find(L"\":", pos)) != std::wstring::npos; pos += 3)
      text.insert(pos, L"x");
    // Keep the envelope and the list readable.
    for (const wchar_t* key : {L"msg_id", L"Conversations", L"msg"}) {
      // The opening quote ties the pattern to a whole key, so restoring "msg" cannot touch a
      // longer name that ends in msgx.
      const std::wstring bad = std::wstring(L"\"") + key + L"x\":";
      const std::wstring good = std::wstring(L"\"") + key + L"\":";
      for (size_t pos = 0; (pos = text.find(bad, pos)) != std::wstring::npos;)
        text.replace(pos, bad.size(), good);
    }
  }
  return text;
}

void RawParse(benchmark::State& state, bool mistyped) {
  const std::wstring text = ListText(mistyped);
  for (auto _ : state) {
    JSON::Value v;
    benchmark::DoNotOptimize(JSON::ParseText(text, v));
  }
  // The size counts wide characters, so the reported rate is characters per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ParseAndRead(benchmark::State& state, bool mistyped) {
  const std::wstring text = ListText(mistyped);
  for (auto _ : state) {
    JSON::Value v;
    JSON::ParseText(text, v);
    Network::Corvane::JsonMsgConversationsList msg;
    ErrInfo r = msg.Deserialize(v);
    r.SetChecked();
    // The size is read through the list pointer, so the Conversations key has to stay readable in
    // the mistyped text too.
    benchmark::DoNotOptimize(msg.Conversations->size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ConversationsList_RawParse(benchmark::State& s) { RawParse(s, false); }
void BM_ConversationsList_ParseAndRead(benchmark::State& s) { ParseAndRead(s, false); }
void BM_ConversationsListMistyped_RawParse(benchmark::State& s) { RawParse(s, true); }
void BM_ConversationsListMistyped_ParseAndRead(benchmark::State& s) { ParseAndRead(s, true); }

BENCHMARK(BM_ConversationsList_RawParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversationsList_ParseAndRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversationsListMistyped_RawParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversationsListMistyped_ParseAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace
