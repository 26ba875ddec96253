/*
 * Translates between Dravlink unit types and their names, fills a device description from a unit's
 * JSON message, and creates the device object for a type. Both name conversions read one table, so
 * they cannot disagree; a new type needs a row there and a case in the factory.
 */
#include "audiodev/dravlink_device.h"

#include "audiodev/json_msg_asio_driver.h"
#include "dravlink_device_vq262.h"
#include "dravlink_device_vq4.h"
#include "dravlink_device_vq415.h"

namespace Dravlink {

namespace {

struct TypeName {
  int32_t type;
  const wchar_t* text;
};
constexpr TypeName kTypeNames[] = {{DeviceTypeVq262, L"VQ262"}, {DeviceTypeVq415, L"VQ415"}, {DeviceTypeVq4, L"VQ4"}};

}  // namespace

const wchar_t* DeviceStateToString(DeviceState state) {
  switch (state) {
    case Disconnected:
      return L"Disconnected";
    case Connected:
      return L"Connected";
    case RtpActive:
      return L"RtpActive";
  }
  return L"";
}

std::wstring DeviceTypeToString(int32_t type) {
  for (const TypeName& n : kTypeNames)
    if (n.type == type) return n.text;
  return {};
}

// The match is exact, including case. Unknown text gives 0.
int32_t DeviceTypeFromString(const std::wstring& text) {
  for (const TypeName& n : kTypeNames)
    if (text == n.text) return n.type;
  return 0;
}

void DeviceInfo::FromDevInfo(const Network::JsonMsgDevInfo& msg) {
  Type = DeviceTypeFromString(msg.unit_type);
  UnitId = msg.unit_id;
  Hardware = msg.hardware;
  Firmware = msg.firmware;
  Software = msg.software;
  AudioProtocol = msg.audio_protocol;
  ControlProtocol = msg.control_protocol;
  RtpPort = static_cast<uint16_t>(msg.rtp_port & 0xFFFF);
  Inputs = static_cast<int32_t>(msg.inputs);
  Outputs = static_cast<int32_t>(msg.outputs);
  // The rate is derived from Type, not read from the message, so Type must be set first.
  SampleRate = Type != DeviceTypeVq262 ? 48000 : 0;
}

// The device shares ownership of rtpNet, while jsonNet and clock are passed by reference. An
// unlisted type yields null.
std::unique_ptr<IDevice> CreateDevice(int32_t type, Network::INetManager& jsonNet,
                                      std::shared_ptr<Network::INetManager> rtpNet, cmn::Clock& clock) {
  switch (type) {
    case DeviceTypeVq262:
      return std::make_unique<DeviceVq262>(jsonNet, std::move(rtpNet), clock);
    case DeviceTypeVq415:
      return std::make_unique<DeviceVq415>(jsonNet, std::move(rtpNet), clock);
    case DeviceTypeVq4:
      return std::make_unique<DeviceVq4>(jsonNet, std::move(rtpNet), clock);
  }
  return nullptr;
}

}  // namespace Dravlink
