/*
 * Turns the login, connect and setup messages into JSON and back, each built from a core part and
 * a device part that share one flat object. The core part runs first, and its error ends the work
 * before the device part is touched. Login adds three keys of its own once both parts have
 * succeeded.
 */
#include "intercom/messages/setup_messages.h"

#include "json/value.h"

namespace Network::Corvane {

namespace {

// The qualified calls bypass virtual dispatch. A plain call could land in the override that called
// this template and recurse without end.
template <class Core>
ErrInfo SerializeBoth(const Core& core, const DeviceSpecificSetupData& device, JSON::Value& target) {
  ErrInfo result = core.Core::Serialize(target);
  if (!result.IsOk()) return result;
  return device.DeviceSpecificSetupData::Serialize(target);
}

template <class Core>
ErrInfo DeserializeBoth(Core& core, DeviceSpecificSetupData& device, const JSON::Value& source) {
  ErrInfo result = core.Core::Deserialize(source);
  if (!result.IsOk()) return result;
  return device.DeviceSpecificSetupData::Deserialize(source);
}

}  // namespace

ErrInfo JsonMsgLogin::Serialize(JSON::Value& target) const {
  ErrInfo result = SerializeBoth<Core::JsonMsgBasicLogin>(*this, *this, target);
  if (!result.IsOk()) return result;
  if (TrunkOperationMode)
    target[L"trunk-operation-mode"] = CorvaneCommon::TrunkOperationModeToString(*TrunkOperationMode);
  if (TrunkRole) target[L"trunk-role"] = CorvaneCommon::TrunkRoleToString(*TrunkRole);
  if (Device5xxClass) target[L"device-5xx-class"] = CorvaneCommon::Vq5xxDeviceClassToString(*Device5xxClass);
  return result;
}

ErrInfo JsonMsgLogin::Deserialize(const JSON::Value& source) {
  // An early return here leaves the three login fields as they were, since they are assigned only
  // below.
  ErrInfo result = DeserializeBoth<Core::JsonMsgBasicLogin>(*this, *this, source);
  if (!result.IsOk()) return result;
  TrunkOperationMode =
      CorvaneCommon::TrunkOperationModeFromString(source.GetOptionalWString(L"trunk-operation-mode"));
  TrunkRole = CorvaneCommon::TrunkRoleFromString(source.GetOptionalWString(L"trunk-role"));
  // Unlike the trunk keys, a missing class key reaches the conversion as an empty name, not as an
  // absent value.
  Device5xxClass = CorvaneCommon::Vq5xxDeviceClassFromString(source.GetWStringOr(L"device-5xx-class", L""));
  return result;
}

ErrInfo JsonMsgConnect::Serialize(JSON::Value& target) const {
  return SerializeBoth<Core::JsonMsgBasicConnect>(*this, *this, target);
}

ErrInfo JsonMsgConnect::Deserialize(const JSON::Value& source) {
  return DeserializeBoth<Core::JsonMsgBasicConnect>(*this, *this, source);
}

ErrInfo JsonMsgSetup::Serialize(JSON::Value& target) const {
  return SerializeBoth<Core::JsonMsgBasicSetup>(*this, *this, target);
}

ErrInfo JsonMsgSetup::Deserialize(const JSON::Value& source) {
  return DeserializeBoth<Core::JsonMsgBasicSetup>(*this, *this, source);
}

}  // namespace Network::Corvane
