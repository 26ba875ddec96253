#pragma once
// A message of a test catalogue with one "text" member, and the factory of one such kind.

#include <memory>
#include <string>
#include <utility>

#include "json_transport/json_msg.h"
#include "json/value.h"

namespace Network::json_testing {

class TextTestMsg : public JsonMsg {
 public:
  TextTestMsg(std::wstring kind, std::wstring t) : JsonMsg(std::move(kind)), text(std::move(t)) {}
  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo result = JsonMsg::Serialize(target);
    target[L"text"] = text;
    return result;
  }
  ErrInfo Deserialize(const JSON::Value& source) override {
    ErrInfo result = JsonMsg::Deserialize(source);
    text = source.GetWStringOr(L"text", L"");
    return result;
  }
  std::wstring text;
};

// Msg is default-constructible and names its own kind.
template <class Msg>
class TextTestFactory : public IJsonMsgFactory {
 public:
  std::unique_ptr<JsonMsg> Create(const std::wstring& name) override {
    auto msg = std::make_unique<Msg>();
    if (msg->GetName() != name) return nullptr;
    return msg;
  }
};

}  // namespace Network::json_testing
