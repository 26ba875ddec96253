// What every device family promises about a restart: the callbacks installed before the first
// Start stay through Stop, so Start alone runs the device again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "audiodev/audio_device.h"
#include "audiodev/audio_device_asio.h"
#include "audiodev/audio_system.h"
#include "audiodev/wave_backend.h"
#include "audiodev_testing/device_families.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"
#include "platform_testing/asio_loopback_control.h"

namespace media {
namespace {

using testing_support::WaitUntil;

// One parameter row. The name selects the family to prepare and becomes the test's suffix, while
// driver and device go into creating and initializing the devices.
struct Family {
  const char* name;
  AudioDeviceDriverType driver;
  const wchar_t* device;
};

class DeviceRestartTest : public ::testing::TestWithParam<Family> {
 protected:
  // PrepareDeviceFamily returns the reason a family cannot run here, and a non-empty one skips the
  // test instead of failing it. The HasFailure check turns a non-fatal failure during setup into a
  // fatal one, so the test body does not run on a half-prepared family.
  void SetUp() override {
    const std::string family = GetParam().name;
    fake_.backend->SetPacing(testing_support::FakeWaveBackend::Pacing::RealTime);
    fake_.backend->captureDevices = fake_.backend->playbackDevices = {L"fake"};
    const std::string unavailable = testing_support::PrepareDeviceFamily(family, asio_, 48000);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ASSERT_FALSE(HasFailure());
  }
  // GoogleTest calls TearDown after a skipped or failed SetUp as well, so the release also covers
  // families that were never fully prepared.
  void TearDown() override { testing_support::ReleaseDeviceFamilies(); }

  // At 48000 Hz a chunk of 480 frames is 10 ms, and the 960 total frames are two chunks.
  std::unique_ptr<AudioDeviceInitSettings> Settings() {
    auto settings = GetAudioSystem()->CreateInitSettings(GetParam().driver);
    settings->Name = GetParam().device;
    settings->Format = AudioFormat(PCM32Float, 48000, 1);
    settings->ChunkFrames = 480;
    settings->TotalFrames = 960;
    settings->RealTimePriority = false;
    // As gives a pointer only for ASIO settings. There the channels are chosen explicitly and the
    // chunk size of 480 is replaced by 0.
    if (auto* asio = settings->As<AudioDeviceInitSettingsASIO>()) {
      asio->Channels = {{0, 0}};
      settings->ChunkFrames = 0;
    }
    return settings;
  }
  // Started, stopped and started again without new callbacks: both runs reach the callback.
  void ExpectRunsTwice(IAudioDevice& device, const std::atomic<int>& calls) {
    // Waiting for three calls shows that the device keeps running, not just that it delivered one
    // chunk on starting.
    ASSERT_TRUE(device.Start().IsOk());
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= 3; }));
    device.Stop();
    EXPECT_FALSE(device.IsRunning());
    // The baseline is read after Stop, so calls of the first run do not count for the second. If
    // it is 5, the second run must bring the counter to 8.
    const int before = calls.load();
    ErrInfo again = device.Start();
    ASSERT_TRUE(again.IsOk()) << again.GetText();
    EXPECT_TRUE(WaitUntil([&] { return calls.load() >= before + 3; })) << before;
    device.Stop();
    // The callback refers to the caller's counter, which is destroyed before the device, so the
    // device is stopped and deinitialized before returning.
    device.Deinit();
  }

  // Members are destroyed in reverse order, so the audio system reference goes before the fake
  // backend and the fake log declared above it.
  testing_support::ScopedFakeLog log_;
  testing_support::ScopedFakeWaveBackend fake_;
  AudioSystemReference audioSystem_;
  platform_testing::AsioLoopback asio_;
};

TEST_P(DeviceRestartTest, AStoppedDeviceKeepsItsCallbacks) {
  IAudioSystemInternal* system = GetAudioSystem();
  {
    SCOPED_TRACE("capture");
    auto device = system->CreateCaptureDevice(GetParam().driver);
    ASSERT_TRUE(device);
    ErrInfo init = device->Init(*Settings());
    ASSERT_TRUE(init.IsOk()) << init.GetText();
    std::atomic<int> calls{0};
    device->SetDataCallback([&](const uint8_t*, uint32_t) { calls.fetch_add(1); });
    ExpectRunsTwice(*device, calls);
  }
  {
    SCOPED_TRACE("playback");
    auto device = system->CreatePlaybackDevice(GetParam().driver);
    ASSERT_TRUE(device);
    ErrInfo init = device->Init(*Settings());
    ASSERT_TRUE(init.IsOk()) << init.GetText();
    std::atomic<int> calls{0};
    // Reports the whole area as filled. A shorter count would be taken as the end of the stream
    // and drain the device, and the calls would stop.
    device->SetDataCallback([&](uint8_t* data, uint32_t bytes) {
      std::fill(data, data + bytes, uint8_t(0));
      calls.fetch_add(1);
      return bytes;
    });
    ExpectRunsTwice(*device, calls);
  }
}

// AlsaFake and AlsaNull share the Platform driver and differ only in the device name; "fake" is
// the one that SetUp lists in the fake backend.
INSTANTIATE_TEST_SUITE_P(Families, DeviceRestartTest,
                         ::testing::Values(Family{"Emulation", AudioDeviceDriverType::Emulation, L""},
                                           Family{"AlsaFake", AudioDeviceDriverType::Platform, L"fake"},
                                           Family{"AlsaNull", AudioDeviceDriverType::Platform, L"null"},
                                           Family{"Asio", AudioDeviceDriverType::ASIO, L"orv-loopback"},
                                           Family{"Router", AudioDeviceDriverType::Router, L"Loop:mono(01)"}),
                         [](const ::testing::TestParamInfo<Family>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // suffixes and needs them unique, so new family names must keep to
                           // that.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace media
