#pragma once
// The application's catalogue factory: builds an empty message of the right class for each of the
// server protocol's wire names. The common transport messages never reach it.

#include <memory>
#include <string>

#include "json_transport/json_msg.h"

namespace Network::Corvane {

class JsonMsgFactory : public IJsonMsgFactory {
 public:
  constexpr JsonMsgFactory() = default;

  // A new message whose "msg" is name, or null when name (compared exactly) is not in the
  // catalogue. Stateless; any thread.
  std::unique_ptr<JsonMsg> Create(const std::wstring& name) override;

  // The one instance of the process. It is constant-initialised, so it exists before main and
  // needs no set-up; callers keep its address and never delete it.
  static JsonMsgFactory& Instance();
};

}  // namespace Network::Corvane
