#include "intercom/device_type_rules.h"

namespace CorvaneCommon {

namespace {
int32_t N(DeviceType type) { return static_cast<int32_t>(type); }
}  // namespace

bool IsVq5xxDevice(DeviceType type) {
  const int32_t t = N(type);
  return (t >= 4 && t <= 8) || (t >= 12 && t <= 21);
}

bool IsVq542LikeDevice(DeviceType type) {
  const int32_t t = N(type);
  return t == 5 || t == 7 || (t >= 12 && t <= 21);
}

bool IsGatewayDevice(DeviceType type) { return type == DeviceType::Vq534 || type == DeviceType::Vq537; }

uint32_t GetControlScreenIndex(DeviceType type) {
  switch (N(type)) {
    case 12:
    case 17:
    case 19:
    case 20:
    case 21:
      return 4;
    case 14:
    case 18:
      return 6;
    case 15:
    case 16:
      return 3;
    default:
      return 0;
  }
}

int32_t GetServiceChannelSlot(DeviceType type, uint32_t screenId) {
  switch (N(type)) {
    case 12:
      return 8;
    case 14:
    case 18:
      return 12;
    case 15:
      return 14;
    case 17:
    case 19:
    case 20:
      return 18;
    case 21:
      return (screenId == 4 || screenId == 9) ? 12 : -2;
    default:
      return -2;
  }
}

}  // namespace CorvaneCommon
