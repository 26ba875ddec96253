/*
 * Maps the name of an incoming message to a new, empty message object of the matching class, which
 * the transport can then fill.
 */
#pragma once
// A factory over the main-road messages, for tests that run them over real links.

#include <memory>
#include <string>

#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/setup_messages.h"

namespace IntercomTest {

class MainRoadFactory : public Network::IJsonMsgFactory {
 public:
  // Names must match exactly. The caller owns the returned object, and an unlisted name gives
  // null, so a message used in a link test needs a line here.
  std::unique_ptr<Network::JsonMsg> Create(const std::wstring& name) override {
    using namespace Network::Corvane;
    if (name == L"login") return std::make_unique<JsonMsgLogin>();
    if (name == L"connect") return std::make_unique<JsonMsgConnect>();
    if (name == L"setup") return std::make_unique<JsonMsgSetup>();
    if (name == L"req-conversations-list") return std::make_unique<JsonMsgReqConversationsList>();
    if (name == L"conversations-list") return std::make_unique<JsonMsgConversationsList>();
    if (name == L"conversations-list-update") return std::make_unique<JsonMsgConversationsListUpdate>();
    return nullptr;
  }
};

}  // namespace IntercomTest
