/*
 * Checks the device type rules against literal tables of type numbers, so a shifted range shows up
 * as a failure that prints the exact number.
 */
#include "intercom/device_type_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace CorvaneCommon {
namespace {

DeviceType T(int v) { return static_cast<DeviceType>(v); }

TEST(DeviceTypeRules, FamilyPredicates) {
  const std::set<int> vq5xx = {4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const std::set<int> vq542Like = {5, 7, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const std::set<int> gateway = {1, 2};
  // Runs past both ends of the named values 0 to 27, so a range left open at one side is caught.
  for (int t = -1; t <= 30; ++t) {
    EXPECT_EQ(IsVq5xxDevice(T(t)), vq5xx.count(t) == 1) << t;
    EXPECT_EQ(IsVq542LikeDevice(T(t)), vq542Like.count(t) == 1) << t;
    EXPECT_EQ(IsGatewayDevice(T(t)), gateway.count(t) == 1) << t;
  }
}

TEST(DeviceTypeRules, ControlScreenAndServiceChannel) {
  struct Case {
    int type;
    uint32_t screenIndex;
    int32_t slotOnScreen4;
    int32_t slotOnScreen1;
  };
  // Type 16 has a screen index but no slot; type 21 has slot 12 on screen 4 and none on screen 1.
  const Case cases[] = {
      {12, 4, 8, 8},   {14, 6, 12, 12}, {15, 3, 14, 14}, {16, 3, -2, -2}, {17, 4, 18, 18},
      {18, 6, 12, 12}, {19, 4, 18, 18}, {20, 4, 18, 18}, {21, 4, 12, -2}, {13, 0, -2, -2},
      {3, 0, -2, -2},  {0, 0, -2, -2},  {99, 0, -2, -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetControlScreenIndex(T(c.type)), c.screenIndex) << c.type;
    EXPECT_EQ(GetServiceChannelSlot(T(c.type), 4), c.slotOnScreen4) << c.type;
    EXPECT_EQ(GetServiceChannelSlot(T(c.type), 1), c.slotOnScreen1) << c.type;
  }
  // Screen 9 is the other screen that gives Vq562 (21) a slot, and the table has no column for it.
  EXPECT_EQ(GetServiceChannelSlot(DeviceType::Vq562, 9), 12);
}

}  // namespace
}  // namespace CorvaneCommon
