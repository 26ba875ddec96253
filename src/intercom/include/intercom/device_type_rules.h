#pragma once
// Rules that follow from a core device type.

#include <cstdint>

#include "intercom/device_enums.h"

namespace CorvaneCommon {

// The panel and beltpack family: 4 to 8 and 12 to 21.
bool IsVq5xxDevice(DeviceType type);
// 5, 7 and 12 to 21.
bool IsVq542LikeDevice(DeviceType type);
// Vq534 and Vq537.
bool IsGatewayDevice(DeviceType type);
// 0 for a type without a control screen.
uint32_t GetControlScreenIndex(DeviceType type);
// -2 when the type (or, for Vq562, the screen) has no service channel slot.
int32_t GetServiceChannelSlot(DeviceType type, uint32_t screenId);

}  // namespace CorvaneCommon

#include <vector>

namespace CorvaneCommon {

// Audio channel counts a device of the type may be configured with, ascending; empty for most types.
std::vector<uint32_t> GetAvailableIoCounts(DeviceType type);
// General-purpose inputs and outputs of a device panel of the type.
uint32_t GetGpiCount(DeviceType type);
uint32_t GetGpoCount(DeviceType type);

}  // namespace CorvaneCommon
