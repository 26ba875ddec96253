/*
 * Converts a conversation list request, the full list and its update to and from JSON, and merges
 * an update into a list the caller holds. Each Serialize and Deserialize runs its base class's
 * step first and returns a failure from it at once, so a message's own keys are handled only after
 * the base part succeeded. The update builds on the full list in the same way and adds the deleted
 * conversations. ApplyTo works on whichever of the two lists the update holds.
 */
#include "intercom/messages/conversation_list_messages.h"

#include <algorithm>

#include "intercom/json_record_helpers.h"
#include "json/value.h"
#include "message_fields.h"

namespace Network::Corvane {

ErrInfo JsonMsgReqConversationsList::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  Abonent.ToJson(target[L"Abonent"]);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqConversationsList::Serialize");
}

ErrInfo JsonMsgReqConversationsList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ReadAbonentRef(source, L"Abonent", Abonent);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgReqConversationsList::Deserialize");
}

ErrInfo JsonMsgConversationsList::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsg::Serialize(target);
  if (!base.IsOk()) return base;
  Abonent.ToJson(target[L"Abonent"]);
  JSON::Value& list = target[L"Conversations"];
  // Made an array before the pointer is tested, so a message with a null list still writes
  // "Conversations":[].
  list.MakeArray();
  if (Conversations)
    list.SetArray<CorvaneCommon::ConversationInfo>(
        *Conversations, &CorvaneCommon::WriteArrayElement<CorvaneCommon::ConversationInfo>);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgConversationsList::Serialize");
}

ErrInfo JsonMsgConversationsList::Deserialize(const JSON::Value& source) {
  ErrInfo base = JsonMsg::Deserialize(source);
  if (!base.IsOk()) return base;
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::JsonMsgConversationsList::Deserialize");
  ReadAbonentRef(source, L"Abonent", Abonent);
  // A new list is made instead of clearing the old one, so another owner of the former list sees
  // no change. From here on the pointer is set, even when the key is missing or the read fails.
  Conversations = std::make_shared<List>();
  const JSON::Value* list = CorvaneCommon::FindMember(source, L"Conversations");
  if (!list) return result;
  if (list->GetType() != JSON::ValueType::Array)
    return result.SetErrorText(L"wrong 'conversations-list' message!");
  Conversations->resize(list->ArraySize());
  // An element lacking its keys still takes its place, so the list ends up as long as the array.
  for (size_t i = 0; i < Conversations->size(); ++i) (*Conversations)[i].FromJson((*list)[i]);
  return result;
}

ErrInfo JsonMsgConversationsListUpdate::Serialize(JSON::Value& target) const {
  ErrInfo base = JsonMsgConversationsList::Serialize(target);
  if (!base.IsOk()) return base;
  JSON::Value& deleted = target[L"DeletedConversations"];
  deleted.MakeArray();
  if (DeletedConversations)
    deleted.SetArray<CorvaneCommon::IntercomAbonentRef>(
        *DeletedConversations, &CorvaneCommon::WriteArrayElement<CorvaneCommon::IntercomAbonentRef>);
  return ERR_INFO_HERE("Network::Corvane::JsonMsgConversationsListUpdate::Serialize");
}

ErrInfo JsonMsgConversationsListUpdate::Deserialize(const JSON::Value& source) {
  // A wrong "Conversations" item ends the read here with the base's error text, and
  // DeletedConversations then keeps its former value.
  ErrInfo base = JsonMsgConversationsList::Deserialize(source);
  if (!base.IsOk()) return base;
  ErrInfo result = ERR_INFO_HERE("Network::Corvane::JsonMsgConversationsListUpdate::Deserialize");
  DeletedConversations = std::make_shared<std::vector<CorvaneCommon::IntercomAbonentRef>>();
  const JSON::Value* list = CorvaneCommon::FindMember(source, L"DeletedConversations");
  if (!list) return result;
  if (list->GetType() != JSON::ValueType::Array)
    return result.SetErrorText(L"wrong 'conversations-list-update' message!");
  DeletedConversations->resize(list->ArraySize());
  for (size_t i = 0; i < DeletedConversations->size(); ++i) (*DeletedConversations)[i].FromJson((*list)[i]);
  return result;
}

// Deletes before it adds, so a conversation named in both lists ends up held with its new data;
// the other order would lose it. A null list counts as nothing to do for its part.
void JsonMsgConversationsListUpdate::ApplyTo(List& held) const {
  if (DeletedConversations) {
    for (const auto& gone : *DeletedConversations)
      std::erase_if(held,
                    [&](const CorvaneCommon::ConversationInfo& c) { return c.ConnectionId == gone.Id; });
  }
  if (!Conversations) return;
  for (const auto& conversation : *Conversations) {
    // Searched anew for each conversation, so a ConnectionId that occurs twice in the update is
    // appended once and then overwritten by the later entry.
    auto it = std::find_if(held.begin(), held.end(), [&](const CorvaneCommon::ConversationInfo& c) {
      return c.ConnectionId == conversation.ConnectionId;
    });
    if (it != held.end()) {
      *it = conversation;
    } else {
      held.push_back(conversation);
    }
  }
}

}  // namespace Network::Corvane
