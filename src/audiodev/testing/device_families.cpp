/*
 * Switches the process-wide audio set-up to the one a named device family needs, and puts the
 * routers and the driver folder back afterwards. The name picks one branch, and an unknown name
 * changes nothing and counts as able to run. These settings are shared by the whole process, so
 * the release belongs between one family and the next.
 */
#include "audiodev_testing/device_families.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audiodev/audio_device_asio.h"
#include "audiodev/audio_system.h"
#include "audiodev/wave_backend.h"

namespace testing_support {

std::string PrepareDeviceFamily(const std::string& family, platform_testing::AsioLoopback& asio,
                                uint32_t routerRate) {
  if (family == "AlsaNull") {
    media::SetWaveBackend(nullptr);
    const auto names = media::GetWaveBackend()->ListDevices(media::AudioDeviceType::Playback);
    if (std::find(names.begin(), names.end(), L"null") == names.end()) return "no \"null\" PCM listed";
  } else if (family == "Asio") {
    // A missing driver is a failure, not a reason to skip: the empty return lets the caller go on
    // in a test already marked failed.
    if (!asio.ok()) {
      ADD_FAILURE() << "no loop-back driver at " << platform_testing::AsioLoopbackDriverPath();
      return "";
    }
    AsioLoopbackConfig config = asio.Defaults();
    config.realTime = 1;
    asio.Configure(config);
    media::SetAsioDriverFolder(platform_testing::AsioLoopbackDriverFolder());
  } else if (family == "Router") {
    // At a routerRate of 48000 a period of 480 frames lasts 10 ms, and the buffer holds two
    // periods.
    media::AudioRoutingDriverSettings driver;
    driver.Channels = 2;
    driver.SampleRate = routerRate;
    driver.PeriodFrames = 480;
    driver.BufferFrames = 960;
    driver.RouterName = L"Loop";
    driver.PlaybackOptions.Mono = driver.CaptureOptions.Mono = true;
    media::AudioSystemConfig config;
    config.RoutingDrivers = {driver};
    EXPECT_TRUE(media::GetAudioSystem()->ConfigureRouters(config));
  }
  return "";
}

void ReleaseDeviceFamilies() {
  media::GetAudioSystem()->ConfigureRouters({});
  media::SetAsioDriverFolder("");
}

}  // namespace testing_support
