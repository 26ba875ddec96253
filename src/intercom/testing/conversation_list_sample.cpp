/*
 * Builds a conversation list of a chosen size through the real message class and returns its JSON
 * text. Every value is derived from the index, with different cycle lengths, so neighbouring
 * entries differ without any randomness.
 */
#include "intercom_testing/conversation_list_sample.h"

#include "intercom/messages/conversation_list_messages.h"
#include "json/value.h"

namespace IntercomTest {

std::wstring ConversationListText(size_t count) {
  using namespace CorvaneCommon;
  // The names mix scripts, quotes and an emoji so that escaping and non-ASCII text are exercised.
  static const wchar_t* const kNames[] = {L"Пульт диспетчера №5", L"Gate North", L"受付カウンター",
                                          L"Büro \"Müller\"",     L"Dock 😀 B",   L"Aula magna"};
  Network::Corvane::JsonMsgConversationsList list;
  list.msg_id = 1;
  list.Abonent.Id = L"operator";
  list.Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(count);
  for (size_t i = 0; i < count; ++i) {
    auto& c = (*list.Conversations)[i];
    const std::wstring n = std::to_wstring(i);
    c.ConnectionId = L"connection-" + n;
    c.PartnerInfo.Ref.Id = L"abonent-" + n;
    c.PartnerInfo.Name = std::wstring(kNames[i % 6]) + L" " + n;
    c.PartnerEnabled = i % 3 != 0;
    c.InGain = 0.25f * static_cast<float>(i % 7);
    // The divisor runs from 1 to 9 and is never zero; many of these fractions have no short
    // decimal form.
    c.OutGain = 1.0f / static_cast<float>(1 + i % 9);
    c.SelfIntercomState.OperationMode = IntercomOperationMode::OffListenDialog;
    c.SipNumbers = {{L"100" + n, true}, {L"+49 30 " + n, false}};
    c.PageSlot = PageSlotInfo{SlotType::Slot, {static_cast<uint32_t>(i)}};
    c.DynamicConnectionCreatorId = i % 4 == 0 ? L"creator\\" + n : L"";
    // Every fifth conversation, starting with 0, is a group of three. For i = 5 the participants
    // take names 5, 0 and 1, and the middle one is disabled.
    if (i % 5 == 0) {
      std::map<std::wstring, GroupParticipantInfo> group;
      for (size_t p = 0; p < 3; ++p) {
        GroupParticipantInfo info;
        info.Id = L"member-" + n + L"-" + std::to_wstring(p);
        info.DisplayName = kNames[(i + p) % 6];
        info.Enabled = p != 1;
        info.InGain = 0.5f;
        group.emplace(info.Id, info);
      }
      c.GroupParticipantsInfos = std::move(group);
    }
  }
  JSON::Value v;
  ErrInfo written = list.Serialize(v);
  // The result is marked as checked but not examined.
  written.SetChecked();
  return v.ToString();
}

}  // namespace IntercomTest
