/*
 * Tests the wave capture device on a fake backend and a fake clock. The backend delivers chunks
 * when a test calls Step, or by itself with free pacing, and can be told to refuse an open, a
 * block or a reset. The Recorder collects what the callbacks saw on the device's data thread and
 * lets the test wait for it. The tests cover the ring, the order of calls, recovery after refused
 * blocks, and stopping while a callback is still busy.
 */
#include "audio_capture_device_winmm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <set>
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

constexpr auto kRetry = AudioCaptureDeviceWinmm::kRecoveryRetryInterval;

// The defaults are 16-bit stereo at 48000 Hz with 1920 frames in chunks of 480: four blocks, each
// 480 * 4 = 1920 bytes.
AudioDeviceInitSettings Settings(int32_t codec = PCM16Fixed, uint32_t total = 1920, uint32_t chunk = 480) {
  AudioDeviceInitSettings settings;
  settings.Name = L"mic";
  settings.Format = AudioFormat(codec, 48000, 2);
  settings.TotalFrames = total;
  settings.ChunkFrames = chunk;
  settings.RealTimePriority = false;
  return settings;
}

// What the callbacks saw, with a wait on their count.
struct Recorder {
  // Guards the fields below, which the data thread writes while the test waits or reads.
  os::Mutex mutex;
  std::condition_variable_any cv;
  // Addresses kept for comparison, to see which ring block a callback was given; the tests do not
  // read through them.
  std::vector<const uint8_t*> pointers;
  std::vector<uint32_t> sizes;
  std::vector<uint8_t> firstBytes;
  std::set<std::thread::id> threads;
  std::vector<std::pair<AudioDeviceState, std::wstring>> states;  // empty text: success

  AudioCaptureDataCallback Data() {
    return [this](const uint8_t* data, uint32_t bytes) {
      os::MutexLock lock(mutex);
      pointers.push_back(data);
      sizes.push_back(bytes);
      // An empty block has no first byte to read, so 0 stands in for it.
      firstBytes.push_back(bytes ? data[0] : 0);
      threads.insert(std::this_thread::get_id());
      cv.notify_all();
    };
  }
  AudioDeviceStateCallback State() {
    return [this](AudioDeviceState state, const ErrInfo& result) {
      os::MutexLock lock(mutex);
      states.emplace_back(state, result.IsOk() ? std::wstring() : result.GetText());
      threads.insert(std::this_thread::get_id());
      cv.notify_all();
    };
  }
  // Waits for at least n data callbacks and returns false after 20 seconds, so that a missing one
  // fails the test instead of hanging it.
  bool WaitForBlocks(size_t n) {
    std::unique_lock<os::Mutex> lock(mutex);
    return cv.wait_for(lock, 20s, [&] { return sizes.size() >= n; });
  }
};

class CaptureDeviceTest : public ::testing::Test {
 protected:
  CaptureDeviceTest() {
    fake_.backend->captureDevices = {L"mic", L"line"};
    // The backend stamps its calls with the clock that also times the retries, which makes the two
    // comparable.
    fake_.backend->SetClock(clock_);
  }

  // Every device here runs on the fake clock: nothing waits for real time to pass.
  testing_support::FakeClock clock_;
  testing_support::ScopedFakeLog log_;
  testing_support::ScopedFakeWaveBackend fake_;
  Recorder recorder_;
};

TEST_F(CaptureDeviceTest, BlockCountIsTotalOverChunkRoundedUp) {
  struct Case {
    uint32_t total, chunk;
    size_t blocks;
  };
  // 1921 frames are just over four chunks and need a fifth block. A total of 100 is less than one
  // chunk and still gets one block.
  for (const Case& c : {Case{1920, 480, 4}, Case{1921, 480, 5}, Case{480, 480, 1}, Case{100, 480, 1}}) {
    AudioCaptureDeviceWinmm device(kRetry, clock_);
    ASSERT_TRUE(device.Init(Settings(PCM16Fixed, c.total, c.chunk)).IsOk());
    EXPECT_EQ(device.GetBlockCount(), c.blocks) << c.total;
    EXPECT_EQ(device.GetChunkFrames(), c.chunk);
    EXPECT_EQ(device.GetSampleRate(), 48000u);
    EXPECT_EQ(device.GetState(), AudioDeviceState::Initialized);
  }
}

TEST_F(CaptureDeviceTest, InitRefusals) {
  struct Case {
    AudioDeviceInitSettings settings;
    std::wstring text;
  };
  AudioDeviceInitSettings missing = Settings();
  missing.Name = L"unplugged";  // an unknown name opens the default device
  const Case cases[] = {
      {Settings(PCM8FixedU), L"Init(). waveInOpen Error: Device: 'mic'; Error: Invalid format"},
      {Settings(PCM16Fixed, 0, 480), L"Init(). ChunkFrames and TotalFrames must not be 0"},
      {Settings(PCM16Fixed, 1920, 0), L"Init(). ChunkFrames and TotalFrames must not be 0"},
      {Settings(OPUS), L"Init(). Not a PCM format: "},
  };
  for (const Case& c : cases) {
    AudioCaptureDeviceWinmm device(kRetry, clock_);
    ErrInfo result = device.Init(c.settings);
    result.SetChecked();
    // Searching backwards from position 0 can match only at the start, so this compares a prefix;
    // some texts go on after the part listed.
    EXPECT_EQ(result.GetText().rfind(c.text, 0), 0u) << result.GetText();
    EXPECT_STREQ(result.GetMethod(), "media::AudioCaptureDeviceWinmm::Init");
    EXPECT_EQ(device.GetState(), AudioDeviceState::Created);
  }
  // With the open refused, the error text shows which device was tried: the unknown name has
  // become 'default'.
  fake_.backend->RefuseOpen(FakeWaveBackend::kRefused);
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  ErrInfo result = device.Init(missing);
  result.SetChecked();
  EXPECT_EQ(result.GetText(), L"Init(). waveInOpen Error: Device: 'default'; Error: Device busy");
}

TEST_F(CaptureDeviceTest, LifecycleRefusalsAndNoOps) {
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  // Stop and Deinit before any Init change nothing, and the Start that follows still reports the
  // missing Init.
  device.Stop();
  device.Deinit();
  ErrInfo start = device.Start();
  start.SetChecked();
  EXPECT_EQ(start.GetText(), L"Cannot start: not initialized");

  ASSERT_TRUE(device.Init(Settings()).IsOk());
  ErrInfo again = device.Init(Settings());
  again.SetChecked();
  EXPECT_EQ(again.GetText(), L"Cannot init: state is not Created");

  // A state callback alone does not satisfy Start, which asks for a data callback.
  device.SetStateCallback(recorder_.State());
  start = device.Start();
  start.SetChecked();
  EXPECT_EQ(start.GetText(), L"Cannot start: sink callback not set");
  device.Stop();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Initialized);
  device.Deinit();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Created);

  // Init accepts a planar format and Start refuses it. The data callback is set so that the format
  // is the one thing left to object to.
  AudioCaptureDeviceWinmm planar(kRetry, clock_);
  ASSERT_TRUE(planar.Init(Settings(PCM16FixedP)).IsOk());
  planar.SetDataCallback(recorder_.Data());
  start = planar.Start();
  start.SetChecked();
  EXPECT_EQ(start.GetText(), L"Cannot start: wrong audio format");
}

TEST_F(CaptureDeviceTest, DeliversEveryBlockInOrderFromItsRingOnOneThread) {
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  ASSERT_TRUE(device.Init(Settings()).IsOk());
  EXPECT_EQ(fake_.backend->LastOpenedName(), L"mic");
  device.SetDataCallback(recorder_.Data());
  ASSERT_TRUE(device.Start().IsOk());
  EXPECT_TRUE(device.IsRunning());
  // Ten chunks are more than the four blocks can hold, so blocks have to be emptied and queued
  // again.
  fake_.backend->Step(10);
  ASSERT_TRUE(recorder_.WaitForBlocks(10));
  device.Stop();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Initialized);

  os::MutexLock lock(recorder_.mutex);
  EXPECT_EQ(recorder_.threads.size(), 1u);
  // The callbacks came from the device's own thread and not from the one running the test.
  EXPECT_EQ(recorder_.threads.count(std::this_thread::get_id()), 0u);
  // Four blocks of 480 stereo 16-bit frames, used in turn; the byte pattern runs on across blocks.
  EXPECT_EQ(std::set<const uint8_t*>(recorder_.pointers.begin(), recorder_.pointers.end()).size(), 4u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(recorder_.sizes[i], 1920u);
    EXPECT_EQ(recorder_.pointers[i], recorder_.pointers[i % 4]);
    // Block i starts at byte i * 1920 of the running pattern. As 1920 is 7 * 256 + 128, the first
    // bytes alternate between 0 and 128.
    EXPECT_EQ(recorder_.firstBytes[i], static_cast<uint8_t>(i * 1920));
  }
  EXPECT_EQ(device.GetCapturedFrames(), 10u * 480);
}

TEST_F(CaptureDeviceTest, BufferCallbackViewsTheBlockItselfAndTakesPrecedence) {
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  ASSERT_TRUE(device.Init(Settings()).IsOk());
  std::atomic<int> dataCalls{0};
  // Its count has to stay at 0, because the buffer callback is served in its place.
  device.SetDataCallback([&](const uint8_t*, uint32_t) { ++dataCalls; });
  device.SetBufferCallback([&](const AudioBufferHandle& buffer) {
    EXPECT_EQ(buffer->GetCodecType(), PCM16Fixed);
    EXPECT_EQ(buffer->GetFrameCount(), 480);
    // The recorder's data callback is called directly, so both kinds of callback are checked
    // through the same lists.
    recorder_.Data()(buffer->GetData(), static_cast<uint32_t>(buffer->GetDataSize()));
  });
  ASSERT_TRUE(device.Start().IsOk());
  fake_.backend->Step(8);
  ASSERT_TRUE(recorder_.WaitForBlocks(8));
  device.Stop();
  EXPECT_EQ(dataCalls.load(), 0);
  os::MutexLock lock(recorder_.mutex);
  // No copy: the buffers view the four ring blocks in turn.
  EXPECT_EQ(std::set<const uint8_t*>(recorder_.pointers.begin(), recorder_.pointers.end()).size(), 4u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(recorder_.pointers[i], recorder_.pointers[i % 4]);
    EXPECT_EQ(recorder_.sizes[i], 1920u);
    EXPECT_EQ(recorder_.firstBytes[i], static_cast<uint8_t>(i * 1920));
  }
}

TEST_F(CaptureDeviceTest, RefusedBlocksAreRetriedAfterThePauseAndReportedOnceEachWay) {
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  ASSERT_TRUE(device.Init(Settings()).IsOk());
  device.SetDataCallback(recorder_.Data());
  device.SetStateCallback(recorder_.State());
  // The first three attempts to queue a block fail and the fourth succeeds, which makes three
  // pauses.
  fake_.backend->RefuseAddBuffers(3);
  ASSERT_TRUE(device.Start().IsOk());
  // The pauses pass on the fake clock, in steps much shorter than a pause: a retry before its time
  // shows as a short gap between the attempts. Recovery ends when the fourth attempt is taken.
  const auto limit = std::chrono::steady_clock::now() + 20s;
  // Real time only limits the loop; the fake clock drives it. At 10 ms a turn, one pause of 500 ms
  // takes at least 50 turns, and the yield gives the data thread a chance to run.
  while (fake_.backend->GetStats().addBuffers < 4 && std::chrono::steady_clock::now() < limit) {
    clock_.Advance(10ms);
    std::this_thread::yield();
  }
  fake_.backend->Step(6);
  ASSERT_TRUE(recorder_.WaitForBlocks(6));
  EXPECT_EQ(device.GetState(), AudioDeviceState::Started);
  device.Stop();

  const FakeWaveBackend::Stats stats = fake_.backend->GetStats();
  EXPECT_EQ(stats.refusedAddBuffers, 3);
  // A lower bound is enough: an attempt may come later than the pause demands, but not sooner.
  for (int i = 1; i <= 3; ++i) EXPECT_GE(stats.addBufferTimes[i] - stats.addBufferTimes[i - 1], kRetry) << i;

  os::MutexLock lock(recorder_.mutex);
  // Three failures and one success make two reports, since a repeated failure changes nothing.
  ASSERT_EQ(recorder_.states.size(), 2u);
  EXPECT_EQ(recorder_.states[0].first, AudioDeviceState::Started);
  EXPECT_EQ(recorder_.states[0].second.rfind(L"waveInAddBuffer Error: Device: 'mic'; Error: Device busy", 0),
            0u);
  EXPECT_NE(recorder_.states[0].second.find(L"ErrState: Ok->Error"), std::wstring::npos);
  EXPECT_EQ(recorder_.states[1], std::make_pair(AudioDeviceState::Started, std::wstring()));
  EXPECT_EQ(recorder_.threads.size(), 1u);

  int okToError = 0, errorToOk = 0;
  // The log follows the same rule as the callback: one line for the change to the error and one
  // for the change back.
  for (const auto& line : log_.log->Entries()) {
    okToError += line.text.find(L"ErrState: Ok->Error") != std::wstring::npos;
    errorToOk += line.text.find(L"ErrState: Error->OK") != std::wstring::npos;
  }
  EXPECT_EQ(okToError, 1);
  EXPECT_EQ(errorToOk, 1);
}

// A callback that blocks holds nothing of the device: other threads use the device meanwhile, and
// Stop (which takes the device lock at once) returns only after the callback has ended.
TEST_F(CaptureDeviceTest, ABlockingCallbackLeavesTheDeviceLockFreeAndStopWaitsForIt) {
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  ASSERT_TRUE(device.Init(Settings()).IsOk());
  os::Mutex mutex;
  std::condition_variable_any cv;
  // These three are read and written under the mutex. The two atomics below are used without it.
  bool inside = false, release = false, ended = false;
  std::atomic<int> callsAfterStop{0};
  std::atomic<bool> stopReturned{false};
  device.SetDataCallback([&](const uint8_t*, uint32_t) {
    // Counted before the lock is taken, so that a call after Stop has returned is noticed even if
    // it would leave at once.
    if (stopReturned) ++callsAfterStop;
    std::unique_lock<os::Mutex> lock(mutex);
    // The first call blocks; later ones return straight away.
    if (inside) return;
    inside = true;
    cv.notify_all();
    // Waiting gives up the mutex, so the test can get in to set release. The time limit keeps a
    // failed test from hanging.
    cv.wait_for(lock, 20s, [&] { return release; });
    ended = true;
  });
  ASSERT_TRUE(device.Start().IsOk());
  fake_.backend->Step(1);
  {
    std::unique_lock<os::Mutex> lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return inside; }));
  }
  // Both take the device lock.
  EXPECT_EQ(device.GetBlockCount(), 4u);
  ErrInfo again = device.Init(Settings());
  again.SetChecked();
  EXPECT_EQ(again.GetText(), L"Cannot init: state is not Created");

  // Stop needs a thread of its own, because it returns only after the callback that this thread is
  // going to release.
  std::thread stopper([&] {
    device.Stop();
    stopReturned = true;
  });
  // Stop gets the lock and stops the stream while the callback still blocks; it returns after it.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return device.GetState() == AudioDeviceState::Initialized; }));
  EXPECT_FALSE(stopReturned.load());
  {
    // Holding the mutex keeps the callback from ending between the check of ended and the release.
    os::MutexLock lock(mutex);
    EXPECT_FALSE(ended);
    release = true;
    cv.notify_all();
  }
  // After the join Stop has returned, so ended must already be set.
  stopper.join();
  {
    os::MutexLock lock(mutex);
    EXPECT_TRUE(ended);
  }
  // Further steps after the stop would show up in callsAfterStop if a callback were still reached.
  fake_.backend->Step(4);
  device.Deinit();
  EXPECT_EQ(callsAfterStop.load(), 0);
  EXPECT_EQ(device.GetState(), AudioDeviceState::Created);
}

// Every block's callback blocks for 50 ms: Stop and Deinit from another thread neither deadlock
// nor leave a callback running, and the device starts again afterwards.
TEST_F(CaptureDeviceTest, CallbacksThatBlockFor50msAreStoppedWithoutDeadlock) {
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  ASSERT_TRUE(device.Init(Settings()).IsOk());
  std::atomic<int> running{0}, calls{0};
  device.SetDataCallback([&](const uint8_t*, uint32_t) {
    // Goes up on entry and down on exit, so 0 after Stop shows that no callback is still under
    // way.
    ++running;
    ++calls;
    std::this_thread::sleep_for(50ms);  // the blocking callback under test, not a wait of the test
    --running;
  });
  // With free pacing the chunks come without Step, so callbacks keep coming while Stop is called.
  fake_.backend->SetPacing(FakeWaveBackend::Pacing::Free);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(device.Start().IsOk());
    const int before = calls.load();
    // The count runs on across rounds, so each round waits for two calls beyond its own starting
    // value.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return calls.load() >= before + 2; }));
    device.Stop();
    EXPECT_EQ(running.load(), 0) << round;
  }
  // This time Deinit comes straight after Start, without a Stop before it, and must also wait for
  // the callback.
  ASSERT_TRUE(device.Start().IsOk());
  device.Deinit();
  EXPECT_EQ(running.load(), 0);
  EXPECT_EQ(device.GetState(), AudioDeviceState::Created);
}

TEST_F(CaptureDeviceTest, FailedResetClosesTheStreamAndLeavesTheDeviceUnstartable) {
  AudioCaptureDeviceWinmm device(kRetry, clock_);
  ASSERT_TRUE(device.Init(Settings()).IsOk());
  device.SetDataCallback(recorder_.Data());
  ASSERT_TRUE(device.Start().IsOk());
  fake_.backend->Step(2);
  ASSERT_TRUE(recorder_.WaitForBlocks(2));
  // From here the stream cannot be reset. Stop still brings the device to Initialized, but Start
  // then fails until Deinit and a new Init have opened the stream again.
  fake_.backend->FailReset(true);
  device.Stop();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Initialized);
  ErrInfo start = device.Start();
  start.SetChecked();
  EXPECT_FALSE(start.IsOk());
  device.Deinit();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Created);

  // The device opens again afterwards.
  fake_.backend->FailReset(false);
  ASSERT_TRUE(device.Init(Settings()).IsOk());
  // No callback is set again before this Start, so the one from before has outlived Deinit.
  ASSERT_TRUE(device.Start().IsOk());
  // Start sets the count back to 0, and no chunk has been stepped since, so the two blocks of the
  // first run do not show.
  EXPECT_EQ(device.GetCapturedFrames(), 0u);
}

}  // namespace
}  // namespace media
