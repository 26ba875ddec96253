/*
 * Checks the routing map, the mixing along links and the router's state reports. The map and the
 * mix are tested on plain data. The state tests hand two devices to a router as bare pointers and
 * record each state its callback receives; a flag in the fixture makes the callback refuse, which
 * shows the rollback.
 */
#include "audiodev/audio_router.h"

#include <gtest/gtest.h>

#include <vector>

#include "audiodev/audio_routing_device.h"
#include "base_testing/fake_process_log.h"

namespace media {
namespace {

using S = AudioDeviceState;

// Returns the names in map order and checks each reference's type and driver on the way.
std::vector<std::wstring> Names(const AudioPlaybackRouter& router) {
  std::vector<std::wstring> names;
  router.ForEachDeviceRef([&](const AudioDeviceRef& ref) {
    EXPECT_EQ(ref.Type, AudioDeviceType::Playback);
    EXPECT_EQ(ref.DriverType, AudioDeviceDriverType::Router);
    names.push_back(ref.Name);
  });
  return names;
}

// Turns on the three generated kinds and adds no custom device.
RouterChannelOptions All() { return {true, true, true, {}}; }

TEST(AudioRouterMap, GeneratedNamesInMapOrder) {
  AudioPlaybackRouter five(L"Desk", 5, 48000, 480, 960, All());
  EXPECT_EQ(Names(five), (std::vector<std::wstring>{L"Desk:bypass", L"Desk:mono(01)", L"Desk:mono(02)",
                                                    L"Desk:mono(03)", L"Desk:mono(04)", L"Desk:mono(05)",
                                                    L"Desk:stereo(01:02)", L"Desk:stereo(03:04)"}));
  RoutingDeviceInfo info;
  // The fifth channel has no partner, so no 05:06 pair exists.
  EXPECT_EQ(five.GetRoutingDeviceInfo(L"Desk:stereo(05:06)", info).GetText(), L"Device not found");
  ASSERT_TRUE(five.GetRoutingDeviceInfo(L"Desk:stereo(03:04)", info).IsOk());
  EXPECT_EQ(info.Channels, 2);
  ASSERT_EQ(info.Links.size(), 2u);
  EXPECT_EQ(info.Links[0].DeviceChannel, 0u);
  // Channels 03 and 04 of the name count from 1; on the bus they are 2 and 3.
  EXPECT_EQ(info.Links[0].BusChannel, 2u);
  EXPECT_EQ(info.Links[1].BusChannel, 3u);
  ASSERT_TRUE(five.GetRoutingDeviceInfo(L"Desk:bypass", info).IsOk());
  EXPECT_EQ(info.Channels, 5);
  EXPECT_EQ(info.Links.size(), 5u);
  EXPECT_EQ(info.Links[4].BusChannel, 4u);
  EXPECT_EQ(info.Links[4].Gain, 1.0f);

  const std::vector<std::wstring> twelve = Names(AudioPlaybackRouter(L"Desk", 12, 48000, 480, 960, All()));
  // Bypass sits at index 0, the mono devices at 1 to 12 and the six pairs at 13 to 18. The
  // two-digit numbers keep 02 ahead of 12 in text order.
  EXPECT_EQ(twelve.size(), 1u + 12 + 6);
  EXPECT_EQ(twelve[12], L"Desk:mono(12)");
  EXPECT_EQ(twelve.back(), L"Desk:stereo(11:12)");
  EXPECT_EQ(Names(AudioPlaybackRouter(L"Desk", 1, 48000, 480, 960, All())),
            (std::vector<std::wstring>{L"Desk:bypass", L"Desk:mono(01)"}));
  EXPECT_TRUE(Names(AudioPlaybackRouter(L"Desk", 4, 48000, 480, 960, {})).empty());
}

TEST(AudioRouterMap, CustomDeviceReplacesTheGeneratedOne) {
  RouterChannelOptions options{false, true, false, {{L"Desk:mono(01)", {{0, 3, 0.5f}}, 1}, {L"Desk:pair", {}, 2}}};
  AudioPlaybackRouter router(L"Desk", 4, 48000, 480, 960, options);
  // Four mono names, one of them now the custom device, plus the added pair.
  EXPECT_EQ(Names(router).size(), 5u);
  RoutingDeviceInfo info;
  ASSERT_TRUE(router.GetRoutingDeviceInfo(L"Desk:mono(01)", info).IsOk());
  ASSERT_EQ(info.Links.size(), 1u);
  EXPECT_EQ(info.Links[0].BusChannel, 3u);
  EXPECT_EQ(info.Links[0].Gain, 0.5f);
}

TEST(MixRoutingLinks, AddsAlongTheLinksAndSkipsLinksThatDoNotFit) {
  const std::vector<float> device{1, 2, 3, 4, 5, 6};  // 3 frames of 2 channels
  std::vector<float> bus(3 * 4, 1.0f);
  // Two links into one bus channel are summed, with their gains.
  MixRoutingLinks(bus.data(), 4, device.data(), 2, 3, {{0, 3, 1.0f}, {1, 3, 0.5f}, {1, 0, 2.0f}},
                  RoutingDirection::DeviceToBus);
  // In frame 0 the device holds 1 and 2: bus channel 3 becomes 1 + 1 * 1 + 2 * 0.5 = 3 and channel
  // 0 becomes 1 + 2 * 2 = 5. Channels 1 and 2 have no link and keep their 1.
  EXPECT_EQ(bus, (std::vector<float>{5, 1, 1, 3, 9, 1, 1, 6, 13, 1, 1, 9}));
  // Back to the device: a link's bus channel is the source.
  std::vector<float> out(6, 0.0f);
  MixRoutingLinks(out.data(), 2, bus.data(), 4, 3, {{1, 3, 1.0f}}, RoutingDirection::BusToDevice);
  EXPECT_EQ(out, (std::vector<float>{0, 3, 0, 6, 0, 9}));
  // A device channel past the device, or a bus channel past the bus: nothing at all is touched.
  const std::vector<float> before = bus;
  // The first link fits and would change the bus if it were applied before the second one is
  // checked.
  MixRoutingLinks(bus.data(), 4, device.data(), 2, 3, {{0, 0, 1.0f}, {2, 1, 1.0f}}, RoutingDirection::DeviceToBus);
  MixRoutingLinks(bus.data(), 4, device.data(), 2, 3, {{0, 0, 1.0f}, {0, 4, 1.0f}}, RoutingDirection::DeviceToBus);
  EXPECT_EQ(bus, before);
}

// The router counts devices by identity only; these are never opened.
class AudioRouterStateTest : public ::testing::Test {
 protected:
  AudioRouterStateTest() {
    router_.SetStateCallback([this](S state) {
      // Recorded before the refusal, so reports_ also holds the states that were refused.
      reports_.push_back(state);
      ErrInfo result = ERR_INFO_HERE("test");
      if (fail_) result.SetErrorText(L"bus refused");
      return result;
    });
  }

  testing_support::ScopedFakeLog log_;
  AudioPlaybackRouter router_{L"Desk", 2, 48000, 480, 960, All()};
  AudioPlaybackRoutingDevice a_{nullptr}, b_{nullptr};
  std::vector<S> reports_;
  bool fail_ = false;
};

TEST_F(AudioRouterStateTest, ReportsFirstAndLastChangesOnly) {
  EXPECT_EQ(router_.GetRouterState(), S::Created);
  ASSERT_TRUE(router_.InitDevice(&a_).IsOk());
  ASSERT_TRUE(router_.InitDevice(&a_).IsOk());  // already registered: nothing
  ASSERT_TRUE(router_.InitDevice(&b_).IsOk());
  EXPECT_EQ(reports_, (std::vector<S>{S::Initialized}));
  ASSERT_TRUE(router_.StartDevice(&a_).IsOk());
  ASSERT_TRUE(router_.StartDevice(&b_).IsOk());
  EXPECT_EQ(router_.GetRouterState(), S::Started);
  router_.StopDevice(&a_);
  EXPECT_EQ(reports_, (std::vector<S>{S::Initialized, S::Started}));
  router_.StopDevice(&b_);  // the last started one; both stay registered
  // Removing a_ leaves b_ registered and the state Initialized, so nothing is reported. Removing
  // b_ empties the table and reports Created; its second removal finds no entry.
  router_.DeinitDevice(&a_);
  router_.DeinitDevice(&b_);
  router_.DeinitDevice(&b_);
  EXPECT_EQ(reports_, (std::vector<S>{S::Initialized, S::Started, S::Initialized, S::Created}));
}

TEST_F(AudioRouterStateTest, AFailedReportRollsBackAndIsReturned) {
  AudioPlaybackRoutingDevice never{nullptr};
  EXPECT_EQ(router_.StartDevice(&never).GetText(), L"Device not found");
  fail_ = true;
  EXPECT_EQ(router_.InitDevice(&a_).GetText(), L"bus refused");
  EXPECT_EQ(router_.GetRouterState(), S::Created);
  // The refused init took a_ out of the table again, so a start cannot find it.
  EXPECT_EQ(router_.StartDevice(&a_).GetText(), L"Device not found");
  fail_ = false;
  ASSERT_TRUE(router_.InitDevice(&a_).IsOk());
  fail_ = true;
  EXPECT_EQ(router_.StartDevice(&a_).GetText(), L"bus refused");
  // A refused start clears just the started flag; the device stays registered.
  EXPECT_EQ(router_.GetRouterState(), S::Initialized);
  // Errors of stop and removal reports are dropped.
  router_.DeinitDevice(&a_);
  EXPECT_EQ(router_.GetRouterState(), S::Created);
  // In order: the refused init, the accepted init, the refused start and the removal. The start of
  // the unregistered device added nothing.
  EXPECT_EQ(reports_, (std::vector<S>{S::Initialized, S::Initialized, S::Started, S::Created}));
}

}  // namespace
}  // namespace media
