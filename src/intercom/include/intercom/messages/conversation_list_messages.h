#pragma once
// The conversation list: its request, the whole list and the changes to it.

#include <memory>
#include <vector>

#include "intercom/conversation_info.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgReqConversationsList : public JsonMsg {
 public:
  JsonMsgReqConversationsList() : JsonMsg(L"req-conversations-list") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef Abonent;
};

class JsonMsgConversationsList : public JsonMsg {
 public:
  using List = std::vector<CorvaneCommon::ConversationInfo>;

  JsonMsgConversationsList() : JsonMsg(L"conversations-list") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // "wrong 'conversations-list' message!" when "Conversations" is present but no array.
  ErrInfo Deserialize(const JSON::Value& source) override;

  CorvaneCommon::IntercomAbonentRef Abonent;
  // Shared so that a receiver can hand the list on without copying; a read message always holds one.
  std::shared_ptr<List> Conversations;

 protected:
  explicit JsonMsgConversationsList(std::wstring name) : JsonMsg(std::move(name)) {}
};

class JsonMsgConversationsListUpdate : public JsonMsgConversationsList {
 public:
  JsonMsgConversationsListUpdate() : JsonMsgConversationsList(L"conversations-list-update") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // "wrong 'conversations-list-update' message!" when "DeletedConversations" is present but no array.
  ErrInfo Deserialize(const JSON::Value& source) override;

  // Each entry's Id is the ConnectionId of a conversation that no longer exists.
  std::shared_ptr<std::vector<CorvaneCommon::IntercomAbonentRef>> DeletedConversations;

  // The receiver's rule: deletions first, then each conversation replaces the one with its
  // ConnectionId or is added.
  void ApplyTo(List& held) const;
};

}  // namespace Network::Corvane
