#include "audio_playback_device_winmm.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <thread>

#include "base/mutex.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"

namespace media {
namespace {

using testing_support::FakeWaveBackend;
using namespace std::chrono_literals;

constexpr uint32_t kChunkBytes = 480 * 4;

AudioDeviceInitSettings Settings(int32_t codec = PCM16Fixed) {
  AudioDeviceInitSettings settings;
  settings.Name = L"speaker";
  settings.Format = AudioFormat(codec, 48000, 2);
  settings.TotalFrames = 1920;
  settings.ChunkFrames = 480;
  settings.RealTimePriority = false;
  return settings;
}

class PlaybackDeviceTest : public ::testing::Test {
 protected:
  PlaybackDeviceTest() { fake_.backend->playbackDevices = {L"speaker"}; }

  // Installs a data callback that answers answer(call number, block size) bytes.
  void Feed(std::function<uint32_t(int, uint32_t)> answer) {
    device_.SetDataCallback([this, answer](uint8_t* data, uint32_t bytes) {
      std::memset(data, 0x5A, bytes);
      os::MutexLock lock(mutex_);
      const uint32_t n = answer(calls_++, bytes);
      cv_.notify_all();
      return n;
    });
  }
  bool WaitFor(std::function<bool()> done) {
    std::unique_lock<os::Mutex> lock(mutex_);
    return cv_.wait_for(lock, 20s, done);
  }

  bool WaitForState(AudioDeviceState state) {
    return testing_support::WaitUntil([&] { return device_.GetState() == state; });
  }

  // The device runs on the fake clock: nothing waits for real time to pass.
  testing_support::FakeClock clock_;
  testing_support::ScopedFakeLog log_;
  testing_support::ScopedFakeWaveBackend fake_;
  os::Mutex mutex_;
  std::condition_variable_any cv_;
  int calls_ = 0;
  int drained_ = 0;
  // Last, so it stops before what its callbacks use is destroyed.
  AudioPlaybackDeviceWinmm device_{clock_};
};

TEST_F(PlaybackDeviceTest, ShortBlockPlaysThenDrainsOnce) {
  ASSERT_TRUE(device_.Init(Settings()).IsOk());
  Feed([](int call, uint32_t bytes) { return call < 5 ? bytes : bytes / 2; });
  device_.SetDrainedCallback([this] {
    os::MutexLock lock(mutex_);
    ++drained_;
    cv_.notify_all();
  });
  ASSERT_TRUE(device_.Start().IsOk());
  // The first four blocks fill the ring before anything plays.
  ASSERT_TRUE(WaitFor([this] { return calls_ == 4; }));
  EXPECT_EQ(device_.GetState(), AudioDeviceState::Started);
  // Each returned block is refilled at once; the second refill is the short one.
  fake_.backend->Step(2);
  ASSERT_TRUE(WaitFor([this] { return calls_ == 6; }));
  // The state changes just after the short fill returns; nothing is played until the next step.
  ASSERT_TRUE(WaitForState(AudioDeviceState::Draining));
  EXPECT_TRUE(device_.IsRunning());
  // The four blocks still queued play out; no step is left over for the restart below.
  fake_.backend->Step(4);
  ASSERT_TRUE(WaitFor([this] { return drained_ == 1; }));

  EXPECT_EQ(device_.GetState(), AudioDeviceState::Initialized);
  EXPECT_FALSE(device_.IsRunning());
  const FakeWaveBackend::Stats stats = fake_.backend->GetStats();
  EXPECT_EQ(stats.playedBlockBytes, (std::vector<uint32_t>{kChunkBytes, kChunkBytes, kChunkBytes, kChunkBytes,
                                                           kChunkBytes, kChunkBytes / 2}));
  // A whole chunk per returned block, the short one included.
  EXPECT_EQ(device_.GetPlayedFrames(), 6u * 480);
  {
    os::MutexLock lock(mutex_);
    EXPECT_EQ(calls_, 6);
    EXPECT_EQ(drained_, 1);
  }
  // A drained device starts again.
  ASSERT_TRUE(device_.Start().IsOk());
  EXPECT_EQ(device_.GetPlayedFrames(), 0u);
}

TEST_F(PlaybackDeviceTest, BufferCallbackFillsTheBlockAndItsUsedSizeEndsTheStream) {
  ASSERT_TRUE(device_.Init(Settings()).IsOk());
  int dataCalls = 0;
  device_.SetDataCallback([&](uint8_t*, uint32_t bytes) {
    ++dataCalls;
    return bytes;
  });
  std::vector<uint8_t*> blocks;
  device_.SetBufferCallback([&](const AudioBufferHandle& buffer) {
    os::MutexLock lock(mutex_);
    EXPECT_EQ(buffer->GetDataSize(), kChunkBytes);
    blocks.push_back(buffer->GetData());
    if (calls_++ == 4) buffer->ResizeBytes(kChunkBytes / 4);
    cv_.notify_all();
  });
  device_.SetDrainedCallback([this] {
    os::MutexLock lock(mutex_);
    ++drained_;
    cv_.notify_all();
  });
  ASSERT_TRUE(device_.Start().IsOk());
  fake_.backend->Step(5);
  ASSERT_TRUE(WaitFor([this] { return drained_ == 1; }));
  EXPECT_EQ(dataCalls, 0);
  EXPECT_EQ(fake_.backend->GetStats().playedBlockBytes,
            (std::vector<uint32_t>{kChunkBytes, kChunkBytes, kChunkBytes, kChunkBytes, kChunkBytes / 4}));
  os::MutexLock lock(mutex_);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[4], blocks[0]);
}

TEST_F(PlaybackDeviceTest, EmptyFillEndsTheStreamWithoutWriting) {
  ASSERT_TRUE(device_.Init(Settings()).IsOk());
  Feed([](int call, uint32_t bytes) { return call < 2 ? bytes : 0u; });
  device_.SetDrainedCallback([this] {
    os::MutexLock lock(mutex_);
    ++drained_;
    cv_.notify_all();
  });
  ASSERT_TRUE(device_.Start().IsOk());
  fake_.backend->Step(2);
  ASSERT_TRUE(WaitFor([this] { return drained_ == 1; }));
  EXPECT_EQ(fake_.backend->GetStats().playedBlockBytes, (std::vector<uint32_t>{kChunkBytes, kChunkBytes}));
  EXPECT_EQ(device_.GetPlayedFrames(), 2u * 480);
}

TEST_F(PlaybackDeviceTest, OverlongFillIsClampedToTheBlock) {
  ASSERT_TRUE(device_.Init(Settings()).IsOk());
  Feed([](int, uint32_t bytes) { return bytes * 2; });
  ASSERT_TRUE(device_.Start().IsOk());
  fake_.backend->Step(6);
  // Four fills before playing, then one per returned block.
  ASSERT_TRUE(WaitFor([this] { return calls_ == 10; }));
  EXPECT_EQ(device_.GetState(), AudioDeviceState::Started);
  device_.Stop();
  EXPECT_EQ(device_.GetState(), AudioDeviceState::Initialized);
  for (uint32_t bytes : fake_.backend->GetStats().playedBlockBytes) EXPECT_EQ(bytes, kChunkBytes);
  EXPECT_GE(device_.GetPlayedFrames(), 6u * 480);
}

// Every fill blocks for 50 ms while the stream takes blocks as fast as they come. Stop takes the
// device lock while a fill is under way and returns once it has ended; the block being filled stays
// free, and nothing of the stopped run counts as played in the next one.
TEST_F(PlaybackDeviceTest, FillsThatBlockFor50msAreStoppedWithoutDeadlockAndTheRingStaysWhole) {
  ASSERT_TRUE(device_.Init(Settings()).IsOk());
  fake_.backend->SetPacing(FakeWaveBackend::Pacing::Free);
  std::atomic<int> running{0};
  device_.SetDataCallback([&](uint8_t* data, uint32_t bytes) {
    ++running;
    std::memset(data, 0x5A, bytes);
    std::this_thread::sleep_for(50ms);  // the blocking callback under test, not a wait of the test
    --running;
    return bytes;
  });
  ASSERT_TRUE(device_.Start().IsOk());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return running.load() > 0; }));
  std::thread stopper([this] { device_.Stop(); });
  ASSERT_TRUE(WaitForState(AudioDeviceState::Initialized));
  stopper.join();
  EXPECT_EQ(running.load(), 0);

  fake_.backend->SetPacing(FakeWaveBackend::Pacing::Manual);
  Feed([](int, uint32_t bytes) { return bytes; });
  ASSERT_TRUE(device_.Start().IsOk());
  ASSERT_TRUE(WaitFor([&] { return calls_ == 4; }));
  const size_t playedBefore = fake_.backend->GetStats().playedBlockBytes.size();
  fake_.backend->Step(4);
  ASSERT_TRUE(WaitFor([&] { return calls_ == 8; }));
  EXPECT_EQ(fake_.backend->GetStats().playedBlockBytes.size(), playedBefore + 4);
  EXPECT_EQ(device_.GetPlayedFrames(), 4u * 480);
  device_.Deinit();
  EXPECT_EQ(device_.GetState(), AudioDeviceState::Created);
}

TEST_F(PlaybackDeviceTest, Refusals) {
  ErrInfo start = device_.Start();
  start.SetChecked();
  EXPECT_EQ(start.GetText(), L"Cannot start: not initialized");

  fake_.backend->RefuseOpen(FakeWaveBackend::kRefused);
  ErrInfo init = device_.Init(Settings());
  init.SetChecked();
  EXPECT_EQ(init.GetText(), L"Init(). waveOutOpen Error: Device: 'speaker'; Error: Device busy");
  EXPECT_STREQ(init.GetMethod(), "media::AudioPlaybackDeviceWinmm::Init");
  fake_.backend->RefuseOpen(0);

  ASSERT_TRUE(device_.Init(Settings()).IsOk());
  device_.SetStateCallback([](AudioDeviceState, const ErrInfo&) {});
  start = device_.Start();
  start.SetChecked();
  EXPECT_EQ(start.GetText(), L"Cannot start: source callback not set");
  device_.Deinit();

  ASSERT_TRUE(device_.Init(Settings(PCM32FloatP)).IsOk());
  Feed([](int, uint32_t bytes) { return bytes; });
  start = device_.Start();
  start.SetChecked();
  EXPECT_EQ(start.GetText(), L"Cannot start: wrong audio format");
}

}  // namespace
}  // namespace media
