#pragma once
// The catalogue "login", "connect" and "setup": the core message and the device part in one object.

#include <optional>

#include "intercom/messages/core_messages.h"
#include "intercom/messages/device_specific_setup.h"

namespace Network::Corvane {

class JsonMsgLogin : public Core::JsonMsgBasicLogin, public DeviceSpecificSetupData {
 public:
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::optional<CorvaneCommon::TrunkOperationMode> TrunkOperationMode;
  std::optional<CorvaneCommon::TrunkRole> TrunkRole;
  // Always set after a read: Hardware when the key is missing or no name.
  std::optional<CorvaneCommon::Vq5xxDeviceClass> Device5xxClass;
};

class JsonMsgConnect : public Core::JsonMsgBasicConnect, public DeviceSpecificSetupData {
 public:
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;
};

class JsonMsgSetup : public Core::JsonMsgBasicSetup, public DeviceSpecificSetupData {
 public:
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;
};

}  // namespace Network::Corvane
