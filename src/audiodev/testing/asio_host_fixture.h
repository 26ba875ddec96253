#pragma once
// A fixture for tests of the plug-in host and its devices: the loop-back test driver with fresh
// switches, the driver folder pointed at it, one host user and a recording log. Whatever a test
// leaves started or initialised is given back at the end, so the next test finds the host Created.
#include <gtest/gtest.h>

#include <string>

#include "audiodev/audio_device_asio.h"
#include "base_testing/fake_process_log.h"
#include "platform_testing/asio_loopback_control.h"

namespace testing_support {

class AsioHostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.ok()) << platform_testing::AsioLoopbackDriverPath();
    config = driver.Defaults();
    driver.Configure(config);
    media::SetAsioDriverFolder(platform_testing::AsioLoopbackDriverFolder());
    media::AcquireSharedAudioDeviceAsio();
    host = media::GetSharedAudioDeviceAsio();
  }
  void TearDown() override {
    // The host outlives the test: drop what the test registered (ids are handed out from 0 up).
    for (int32_t id = 0; id < 64; ++id) {
      host->RemovePlaybackSource(id);
      host->RemoveCaptureSink(id);
    }
    host->SetInputChannels({});
    host->SetOutputChannels({});
    for (int i = 0; i < 64 && host->IsStarted(); ++i) host->Stop();
    for (int i = 0; i < 64 && host->IsInitialized(); ++i) host->Deinit();
    media::ReleaseSharedAudioDeviceAsio();
    media::SetAsioDriverFolder("");
  }

  // Configures the driver with `config`, then initialises the host.
  bool InitHost(const media::AudioFormat& format, uint32_t frames = 256) {
    driver.Configure(config);
    return host->Init(kDriverName, format, frames);
  }

  static inline const std::wstring kDriverName = L"orv-loopback";
  ScopedFakeLog log;
  platform_testing::AsioLoopback driver;
  AsioLoopbackConfig config{};
  media::IAudioDeviceAsio* host = nullptr;
};

}  // namespace testing_support
