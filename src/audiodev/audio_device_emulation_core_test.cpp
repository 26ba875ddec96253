/*
 * Runs emulated capture and playback devices on a fake clock and checks what reaches their
 * callbacks: tone samples, chunk sizes, frame counts, timestamps, and the texts of refused calls.
 * The callbacks append to chunks_ under mutex_ and signal cv_, and the test bodies wait there for
 * a total number of chunks. Start brings one chunk by itself and Tick one more, so the expected
 * totals follow from the Starts and Ticks made so far in a test.
 */
#include "audio_capture_device_emulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "base/mutex.h"
#include "audio_playback_device_emulation.h"
#include "audiodev/audio_system.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"

namespace media {
namespace {

using namespace std::chrono_literals;

// Stereo chunks of 480 frames, which is 10 ms at 48000 Hz and matches the step in Tick. With
// 16-bit samples a chunk is 480 x 2 x 2 = 1920 bytes.
AudioDeviceInitSettings Settings(int32_t codec = PCM16Fixed, uint32_t rate = 48000) {
  AudioDeviceInitSettings settings;
  settings.Format = AudioFormat(codec, rate, 2);
  settings.ChunkFrames = 480;
  settings.TotalFrames = 960;
  return settings;
}

// The tone is a frequency in Hz and a level in dB. It travels in Extra, which plain Settings()
// leaves alone so that the configured tone applies.
AudioDeviceInitSettings EmulationSettings(SinGenInfo tone) {
  AudioDeviceInitSettings settings = Settings();
  settings.Extra = AudioDeviceInitSettingsEmulation{tone};
  return settings;
}

// Every device of these tests ticks on a fake clock: a tick at Start, then one per 10 ms advanced.
class EmulationTest : public ::testing::Test {
 protected:
  EmulationTest() {
    system_ = GetAudioSystem();
    system_->SetClock(&clock_);
  }

  // The chunks a capture device delivered, in order.
  void Record(IAudioCaptureDevice& device) {
    // The bytes are copied because the test body reads them after the callback has returned.
    device.SetDataCallback([this](const uint8_t* data, uint32_t bytes) {
      os::MutexLock lock(mutex_);
      chunks_.emplace_back(data, data + bytes);
      cv_.notify_all();
    });
  }
  bool WaitForChunks(size_t n) {
    std::unique_lock<os::Mutex> lock(mutex_);
    // The 20 s are real time, not the fake clock's, and bound a failing test. The count covers the
    // whole test, so chunks from an earlier Start or an earlier device are included.
    return cv_.wait_for(lock, 20s, [&] { return chunks_.size() >= n; });
  }
  // One more period, and the tick it causes.
  bool Tick() {
    // Read before the clock moves; read afterwards, it could already include the new chunk, and
    // the wait would be for one that never comes.
    size_t n;
    {
      os::MutexLock lock(mutex_);
      n = chunks_.size();
    }
    clock_.Advance(10ms);
    return WaitForChunks(n + 1);
  }
  std::vector<int16_t> Samples(size_t chunk) {
    os::MutexLock lock(mutex_);
    // Two bytes per sample, so this suits 16-bit chunks: 1920 bytes give 960 interleaved samples.
    std::vector<int16_t> out(chunks_[chunk].size() / 2);
    std::memcpy(out.data(), chunks_[chunk].data(), out.size() * 2);
    return out;
  }
  size_t ChunkCount() {
    os::MutexLock lock(mutex_);
    return chunks_.size();
  }

  // Both channels of every frame of the chunk follow amplitude x sin(2 pi f (first + i) / 48000).
  void ExpectTone(size_t chunk, uint64_t firstFrame, double frequency, double amplitude) {
    const std::vector<int16_t> samples = Samples(chunk);
    ASSERT_EQ(samples.size(), 960u);
    for (size_t i = 0; i < 480; ++i) {
      const double phase = 2 * std::numbers::pi * frequency * double(firstFrame + i) / 48000.0;
      const double expected = amplitude * 32767.0 * std::sin(phase);
      // The tolerance is about 66 steps of the 16-bit range, while the two channels must match
      // exactly.
      ASSERT_NEAR(samples[2 * i], expected, 0.002 * 32767) << "frame " << firstFrame + i;
      ASSERT_EQ(samples[2 * i + 1], samples[2 * i]) << "frame " << firstFrame + i;
    }
  }

  // Devices are locals of the test bodies, so they are gone before these members, which their
  // callbacks use. Members are destroyed in reverse order, so clock_ outlives reference_.
  testing_support::ScopedFakeLog log_;
  testing_support::FakeClock clock_;
  AudioSystemReference reference_;
  IAudioSystemInternal* system_ = nullptr;
  os::Mutex mutex_;
  // The _any variant is needed because std::condition_variable waits only on a
  // std::unique_lock<std::mutex>.
  std::condition_variable_any cv_;
  std::vector<std::vector<uint8_t>> chunks_;
};

TEST_F(EmulationTest, SinusDeliversAFullScaleToneOneChunkPerPeriod) {
  auto device = system_->CreateCaptureDevice(AudioDeviceDriverType::Emulation);
  ASSERT_TRUE(device->Init(Settings()).IsOk());
  EXPECT_EQ(device->GetState(), AudioDeviceState::Initialized);
  EXPECT_EQ(device->GetChunkFrames(), 480u);
  EXPECT_EQ(device->GetSampleRate(), 48000u);
  EXPECT_TRUE(log_->Contains(L"Device.AudioManager.Sync: Object created"));
  Record(*device);
  ASSERT_TRUE(device->Start().IsOk());
  EXPECT_TRUE(device->IsRunning());
  // This chunk comes from the tick at Start, before the clock has been advanced.
  ASSERT_TRUE(WaitForChunks(1));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tick());
  EXPECT_EQ(ChunkCount(), 4u);  // nothing more without the clock moving
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(Samples(c).size() * 2, 1920u);
    ExpectTone(c, c * 480, 1000, 1.0);
  }
  EXPECT_EQ(device->GetCapturedFrames(), 4u * 480);
}

TEST_F(EmulationTest, ToneComesFromTheSettingsOrTheConfiguration) {
  {
    auto device = system_->CreateCaptureDevice(AudioDeviceDriverType::Emulation);
    ASSERT_TRUE(device->Init(EmulationSettings({440, -6.0})).IsOk());
    Record(*device);
    ASSERT_TRUE(device->Start().IsOk());
    ASSERT_TRUE(WaitForChunks(1));
    // -6 dB is 10^(-0.3), about 0.501 of full scale, so the peak is near 16422.
    ExpectTone(0, 0, 440, std::pow(10.0, -6.0 / 20));
    EXPECT_NEAR(std::pow(10.0, -6.0 / 20), 0.501, 0.001);
  }
  // Plain settings take the audio system's configured tone.
  AudioSystemConfig config;
  config.SinGen = {440, -6.0};
  system_->ConfigureRouters(config);
  EXPECT_EQ(system_->CreateInitSettings(AudioDeviceDriverType::Emulation)
                ->As<AudioDeviceInitSettingsEmulation>()
                ->SinGen.Frequency,
            440u);
  auto device = system_->CreateCaptureDevice(AudioDeviceDriverType::Emulation);
  ASSERT_TRUE(device->Init(Settings()).IsOk());
  Record(*device);
  ASSERT_TRUE(device->Start().IsOk());
  // Chunk 0 is still the first device's, so this device's first chunk is the second in the list,
  // and its phase starts at frame 0.
  ASSERT_TRUE(WaitForChunks(2));
  ExpectTone(1, 0, 440, std::pow(10.0, -6.0 / 20));
}

// A stopped device keeps its callbacks, as every device family does: Start alone runs it again.
TEST_F(EmulationTest, PhaseRunsOnAcrossStopAndStartWithTheCallbacksKept) {
  auto device = system_->CreateCaptureDevice(AudioDeviceDriverType::Emulation);
  ASSERT_TRUE(device->Init(EmulationSettings({440, 0.0})).IsOk());
  Record(*device);
  ASSERT_TRUE(device->Start().IsOk());
  ASSERT_TRUE(WaitForChunks(1));
  ASSERT_TRUE(Tick());
  device->Stop();
  EXPECT_FALSE(device->IsRunning());
  EXPECT_EQ(device->GetState(), AudioDeviceState::Initialized);
  ASSERT_TRUE(device->Start().IsOk());
  // Two chunks came before the Stop; the tick of the second Start brings the third.
  ASSERT_TRUE(WaitForChunks(3));
  // 440 Hz makes 8.8 periods in 960 frames, so a phase restarted by Start would not fit these
  // samples.
  ExpectTone(2, 2 * 480, 440, 1.0);
  EXPECT_EQ(device->GetCapturedFrames(), 480u);  // counted from the last Start
  device->Deinit();
  EXPECT_EQ(device->GetState(), AudioDeviceState::Created);
}

TEST_F(EmulationTest, BufferCallbackTakesPrecedenceWithPresentationTimes) {
  auto device = system_->CreateCaptureDevice(AudioDeviceDriverType::Emulation);
  ASSERT_TRUE(device->Init(Settings(PCM32Float)).IsOk());
  std::vector<int64_t> pts;
  std::vector<float> first;
  // Installed as well to show which callback wins: were this one called instead, pts would stay
  // empty.
  Record(*device);
  device->SetBufferCallback([&](const AudioBufferHandle& buffer) {
    os::MutexLock lock(mutex_);
    pts.push_back(buffer->GetPts());
    EXPECT_EQ(buffer->GetFrameCount(), 480);
    if (first.empty()) first.assign(reinterpret_cast<float*>(buffer->GetData()),
                                    reinterpret_cast<float*>(buffer->GetData()) + 960);
    // An empty entry just counts the call, which is what WaitForChunks and Tick look at.
    chunks_.emplace_back();
    cv_.notify_all();
  });
  ASSERT_TRUE(device->Start().IsOk());
  ASSERT_TRUE(WaitForChunks(1));
  ASSERT_TRUE(Tick());
  // Stop joins the clock's thread, so pts and first can be read below without the lock.
  device->Stop();
  EXPECT_EQ(pts, (std::vector<int64_t>{0, 480}));
  EXPECT_NEAR(first[2 * 12], 1.0f, 1e-3);  // a quarter period of 1000 Hz at 48 kHz
  EXPECT_EQ(first[2 * 12 + 1], first[2 * 12]);
}

TEST_F(EmulationTest, InitAndStartRefusals) {
  auto capture = system_->CreateCaptureDevice(AudioDeviceDriverType::Emulation);
  auto playback = system_->CreatePlaybackDevice(AudioDeviceDriverType::Emulation);
  AudioDeviceInitSettings noChunk = Settings();
  noChunk.ChunkFrames = 0;
  // The refusal text expected from each device. A null playback text skips that device's Init, so
  // it is simply still Created at the check.
  struct Case {
    AudioDeviceInitSettings settings;
    const wchar_t* capture;
    const wchar_t* playback;
  } cases[] = {
      {Settings(PCM16Fixed, 0), L"SampleFrequency=0", L"SampleFrequency=0"},
      {noChunk, L"ChunkFrames=0", L"ChunkFrames=0"},
      {EmulationSettings({0, 0.0}), L"SinGenInfo.Frequency=0", nullptr},
  };
  // The same two devices go through all cases, so a refusal must leave them Created; otherwise the
  // next Init would be refused for its state, with another text.
  for (const Case& c : cases) {
    EXPECT_EQ(capture->Init(c.settings).GetText(), c.capture);
    EXPECT_EQ(capture->GetState(), AudioDeviceState::Created);
    if (c.playback) {
      EXPECT_EQ(playback->Init(c.settings).GetText(), c.playback);
    }
    EXPECT_EQ(playback->GetState(), AudioDeviceState::Created);
  }
  // No callback is set either, but Start checks the state first, so that text is the one returned.
  EXPECT_EQ(capture->Start().GetText(), L"Cannot start: not initialized");
  ASSERT_TRUE(capture->Init(Settings()).IsOk());
  EXPECT_EQ(capture->Init(Settings()).GetText(), L"Cannot init: state is not Created");
  EXPECT_EQ(capture->Start().GetText(), L"Cannot start: data callback not set");
  ASSERT_TRUE(playback->Init(Settings()).IsOk());
  EXPECT_EQ(playback->Start().GetText(), L"Cannot start: source callback not set");
}

TEST_F(EmulationTest, NullCallsItsSourceOncePerTickWhateverItReturns) {
  auto device = system_->CreatePlaybackDevice(AudioDeviceDriverType::Emulation);
  ASSERT_TRUE(device->Init(Settings()).IsOk());
  std::vector<uint32_t> asked;
  device->SetDataCallback([&](uint8_t*, uint32_t bytes) {
    os::MutexLock lock(mutex_);
    asked.push_back(bytes);
    chunks_.emplace_back();
    cv_.notify_all();
    return asked.size() == 1 ? 0u : bytes / 2;  // short answers end nothing here
  });
  ASSERT_TRUE(device->Start().IsOk());
  ASSERT_TRUE(WaitForChunks(1));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tick());
  EXPECT_EQ(device->GetState(), AudioDeviceState::Started);
  device->Stop();
  // One request from Start and three from Tick, each for a full chunk, although the answers were 0
  // and then 960 bytes. The played frames likewise count whole chunks.
  EXPECT_EQ(asked, std::vector<uint32_t>(4, 1920u));
  EXPECT_EQ(device->GetPlayedFrames(), 4u * 480);

  // Started again, the kept source is asked once more; then the buffer callback, once set, takes
  // precedence and gets the chunk, its used size the whole chunk at every tick.
  ASSERT_TRUE(device->Start().IsOk());
  ASSERT_TRUE(WaitForChunks(5));
  device->Stop();
  EXPECT_EQ(asked.size(), 5u);
  std::vector<uint64_t> sizes;
  device->SetBufferCallback([&](const AudioBufferHandle& buffer) {
    os::MutexLock lock(mutex_);
    sizes.push_back(buffer->GetDataSize());
    // Emptied on purpose: the next tick must still hand over a buffer with 1920 bytes in use.
    buffer->ResizeBytes(0);
    chunks_.emplace_back();
    cv_.notify_all();
  });
  ASSERT_TRUE(device->Start().IsOk());
  ASSERT_TRUE(WaitForChunks(6));
  ASSERT_TRUE(Tick());
  // Called on a running device: Deinit stops the clock first, so asked and sizes no longer change
  // when they are read below.
  device->Deinit();
  EXPECT_EQ(asked.size(), 5u);
  EXPECT_EQ(sizes, (std::vector<uint64_t>{1920, 1920}));
  EXPECT_EQ(device->GetState(), AudioDeviceState::Created);
}

}  // namespace
}  // namespace media
