/*
 * Answers fixed questions about a device type, such as its family, control screen, service slot
 * and input and output counts. Most rules compare the raw number of the enum with single values
 * and ranges, so renumbering DeviceType or adding a value inside a range changes their answers.
 * Types that a rule does not list get false, 0, -2 or an empty list.
 */
#include "intercom/device_type_rules.h"

namespace CorvaneCommon {

namespace {
int32_t N(DeviceType type) { return static_cast<int32_t>(type); }
}  // namespace

bool IsVq5xxDevice(DeviceType type) {
  const int32_t t = N(type);
  return (t >= 4 && t <= 8) || (t >= 12 && t <= 21);
}

// Narrower than IsVq5xxDevice: 4, 6 and 8 are left out.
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

// -2 is the answer where no slot is listed, as for type 16, although that type has control screen
// index 3.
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
      // Here the slot depends on the screen: 12 on screens 4 and 9, -2 on the others.
      return (screenId == 4 || screenId == 9) ? 12 : -2;
    default:
      return -2;
  }
}

}  // namespace CorvaneCommon

namespace CorvaneCommon {

namespace {
// The panels with four inputs and four outputs.
bool HasFourGpio(int32_t t) {
  return t == 1 || t == 2 || t == 4 || t == 8 || t == 12 || (t >= 14 && t <= 17) || (t >= 19 && t <= 21);
}
}  // namespace

std::vector<uint32_t> GetAvailableIoCounts(DeviceType type) {
  switch (type) {
    case DeviceType::Desktop:
      return {1, 2};
    case DeviceType::SipProxy:
      return {16};
    case DeviceType::Ingest:
    case DeviceType::Virtual:
      return {1, 2, 4, 6, 8, 16, 17, 24, 32};
    default:
      return {};
  }
}

uint32_t GetGpiCount(DeviceType type) {
  const int32_t t = static_cast<int32_t>(type);
  if (HasFourGpio(t)) return 4;
  if (t == 6) return 5;
  if (t == 13) return 1;
  return 0;
}

uint32_t GetGpoCount(DeviceType type) {
  const int32_t t = static_cast<int32_t>(type);
  // Type 6 is outside the four-input group because it has five inputs, yet it has four outputs
  // too.
  if (HasFourGpio(t) || t == 6) return 4;
  if (t == 13) return 1;
  return 0;
}

}  // namespace CorvaneCommon
