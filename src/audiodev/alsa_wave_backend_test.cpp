/*
 * Drives the ALSA wave backend end to end through the audio system, with the "null" PCM standing
 * in for a sound card. The fixture skips its tests where that PCM is not listed. Otherwise a test
 * opens a device, lets its data callback bump a shared counter and blocks until the count is high
 * enough, so progress is measured in callbacks rather than sleeps. Lifecycle checks then follow
 * the device state through stop and deinit. The last test stands outside the fixture and calls the
 * backend directly, since it needs a failed open and not a working PCM.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>

#include "base/mutex.h"
#include "audiodev/audio_routing_driver.h"
#include "audiodev/audio_system.h"
#include "audiodev/wave_backend.h"
#include "base_testing/fake_process_log.h"

namespace media {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeProcessLog;

// ALSA's "null" PCM discards what is played and captures silence, so these run without a sound card.
class AlsaNullDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWaveBackend(nullptr);
    auto names = GetWaveBackend()->ListDevices(AudioDeviceType::Playback);
    // A skip in SetUp also keeps the test body from running, so no test sees system_ while it is
    // still null.
    if (std::find(names.begin(), names.end(), L"null") == names.end())
      GTEST_SKIP() << "no \"null\" PCM listed";
    system_ = GetAudioSystem();
  }

  // At 48000 frames per second a chunk of 480 frames lasts 10 ms, and the total of 960 holds two
  // chunks.
  AudioDeviceInitSettings Settings() {
    AudioDeviceInitSettings settings;
    settings.Name = L"null";
    settings.Format = AudioFormat(PCM16Fixed, 48000, 2);
    settings.TotalFrames = 960;
    settings.ChunkFrames = 480;
    settings.RealTimePriority = false;
    return settings;
  }
  // The predicate is checked under the mutex before the first wait, so calls counted earlier are
  // not missed. A stalled stream gives false after 20 seconds instead of hanging the run.
  bool WaitForCalls(int n) {
    std::unique_lock<os::Mutex> lock(mutex_);
    return cv_.wait_for(lock, 20s, [&] { return calls_ >= n; });
  }
  void Count() {
    os::MutexLock lock(mutex_);
    ++calls_;
    cv_.notify_all();
  }

  testing_support::ScopedFakeLog log_;
  AudioSystemReference reference_;
  IAudioSystemInternal* system_ = nullptr;
  os::Mutex mutex_;
  // The _any variant is needed because the lock holds an os::Mutex; std::condition_variable
  // accepts only std::unique_lock<std::mutex>.
  std::condition_variable_any cv_;
  int calls_ = 0;
};

TEST_F(AlsaNullDeviceTest, ListedAndProbed) {
  std::vector<AudioDeviceRef> list;
  system_->GetPlaybackDevices(list, {AudioDeviceDriverType::Platform}, true);
  EXPECT_EQ(system_->FindDevice(L"null", AudioDeviceType::Playback, {AudioDeviceDriverType::Platform}, true),
            (AudioDeviceRef{L"null", AudioDeviceType::Playback, AudioDeviceDriverType::Platform}));
  const AudioDeviceRef ref{L"null", AudioDeviceType::Capture, AudioDeviceDriverType::Platform};
  // AlsaFormat has a case for 16-bit PCM but none for 8-bit, so Open refuses the first entry with
  // -EINVAL and only the second can pass.
  EXPECT_EQ(system_->CheckFormat({AudioFormat(PCM8FixedU, 48000, 2), AudioFormat(PCM16Fixed, 48000, 2)}, ref),
            1u);
}

TEST_F(AlsaNullDeviceTest, CaptureRunsAndStops) {
  auto device = system_->CreateCaptureDevice(AudioDeviceDriverType::Platform);
  ASSERT_TRUE(device->Init(Settings()).IsOk());
  device->SetDataCallback([this](const uint8_t*, uint32_t) { Count(); });
  ASSERT_TRUE(device->Start().IsOk());
  EXPECT_TRUE(WaitForCalls(3));
  device->Stop();
  EXPECT_EQ(device->GetState(), AudioDeviceState::Initialized);
  device->Deinit();
  EXPECT_EQ(device->GetState(), AudioDeviceState::Created);
}

TEST_F(AlsaNullDeviceTest, PlaybackRunsAndStops) {
  auto device = system_->CreatePlaybackDevice(AudioDeviceDriverType::Platform);
  ASSERT_TRUE(device->Init(Settings()).IsOk());
  // The buffer is left unwritten: its content does not matter to a PCM that discards it.
  device->SetDataCallback([this](uint8_t*, uint32_t bytes) {
    Count();
    return bytes;
  });
  ASSERT_TRUE(device->Start().IsOk());
  EXPECT_TRUE(WaitForCalls(3));
  device->Stop();
  EXPECT_EQ(device->GetState(), AudioDeviceState::Initialized);
  device->Deinit();
  EXPECT_EQ(device->GetState(), AudioDeviceState::Created);
}

// The "null" PCM would take seconds of audio at once; the stream plays it in real time.
TEST_F(AlsaNullDeviceTest, PlaybackRunsInRealTime) {
  auto device = system_->CreatePlaybackDevice(AudioDeviceDriverType::Platform);
  ASSERT_TRUE(device->Init(Settings()).IsOk());
  device->SetDataCallback([this](uint8_t*, uint32_t bytes) {
    Count();
    return bytes;
  });
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(device->Start().IsOk());
  // Two blocks fill the ring; every later call follows a block played out (10 ms each).
  ASSERT_TRUE(WaitForCalls(22));
  // Of the 22 calls, 20 each wait for a 10 ms block, about 200 ms in all; the bound leaves 50 ms
  // of slack. There is no upper bound, so a slow machine cannot fail this check.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 150ms);
  device->Deinit();
}

// A routing driver whose bus is the "null" PCM: a virtual playback device is asked for every period.
TEST_F(AlsaNullDeviceTest, RoutingDriverRunsOnThePhysicalDevice) {
  AudioRoutingDriverSettings driver;
  driver.Channels = 2;
  driver.SampleRate = 48000;
  driver.PeriodFrames = 480;
  driver.BufferFrames = 1920;
  driver.PhysicalDeviceType = AudioDeviceType::Playback;
  driver.PhysicalDeviceName = L"null";
  driver.RouterName = L"AlsaNull";
  driver.PlaybackOptions.Stereo = true;
  system_->ConfigureRouters({{driver}, {}});
  auto device = system_->CreatePlaybackDevice(AudioDeviceDriverType::Router);
  AudioDeviceInitSettings settings;
  // The part before the colon repeats the RouterName configured above.
  settings.Name = L"AlsaNull:stereo(01:02)";
  settings.Format = AudioFormat(PCM32Float, 48000, 2);
  ASSERT_TRUE(device->Init(settings).IsOk());
  device->SetDataCallback([this](uint8_t*, uint32_t bytes) {
    Count();
    return bytes;
  });
  ASSERT_TRUE(device->Start().IsOk());
  // Six periods are more than the four that fit in BufferFrames (1920 / 480), so the requests have
  // to go on past one buffer's worth.
  EXPECT_TRUE(WaitForCalls(6));
  EXPECT_EQ(system_->GetRoutingDriver(settings.Name)->GetState(), AudioDeviceState::Started);
  device->Deinit();
  // The driver is expected to follow its only virtual device: started with it, and back to Created
  // once it is deinitialized.
  EXPECT_EQ(system_->GetRoutingDriver(settings.Name)->GetState(), AudioDeviceState::Created);
}

// The library's messages about a PCM it cannot open reach the debug log, not the console.
TEST(AlsaLibMessagesTest, GoToTheDebugLogNotTheConsole) {
  testing_support::ScopedFakeLog log(FakeProcessLog::kAllLevels, L"\r\n");
  SetWaveBackend(nullptr);
  std::shared_ptr<IWaveBackend> backend = GetWaveBackend();
  // A consistent mono 16-bit format (48000 * 2 = 96000 bytes per second) passes Open's own checks,
  // so the refusal comes from snd_pcm_open, which is what makes the library report.
  WaveFormat wave{kWaveFormatPcm, 1, 48000, 96000, 2, 16};
  std::unique_ptr<IWaveStream> stream;
  ::testing::internal::CaptureStderr();
  const int rc = backend->Open(AudioDeviceType::Playback, L"orv-no-such-pcm", wave, nullptr, stream);
  const std::string console = ::testing::internal::GetCapturedStderr();
  EXPECT_LT(rc, 0);
  EXPECT_EQ(console, "");
  const auto lines = log->Matching(L"ALSA lib ");
  // Has to be an ASSERT, because the next check reads lines[0].
  ASSERT_FALSE(lines.empty()) << log->Dump();
  EXPECT_NE(lines[0].text.find(L"orv-no-such-pcm"), std::wstring::npos) << lines[0].text;
  for (const auto& line : lines) EXPECT_EQ(line.level, 3) << line.text;
}

}  // namespace
}  // namespace media
