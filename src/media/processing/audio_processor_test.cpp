/*
 * Checks that the capture-side processors hand the near end back late by a fixed number of 10 ms
 * blocks, and how they treat block ends, mixed rates and a busy worker. The helpers build 48 kHz
 * float buffers, feed them in pieces and compute the delayed signal to compare with. The first
 * tests run without a worker, so the expected samples are known exactly. The later ones use a real
 * worker on a fake clock, hold it with a gate job and read its statistics text to learn whether
 * blocks were passed through.
 */
#include "audio_processor_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <vector>

#include "base_log/background_worker.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "media/audio_processor.h"

namespace Media::AudioProcessing {
namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kFramesPerMs = kRate / 1000;

media::AudioFormat Interleaved(uint32_t channels, uint32_t rate = kRate) {
  return media::AudioFormat(media::PCM32Float, rate, channels);
}

AudioProcessorInfo Record(AudioProcMode mode, AudioProcEngine engine, uint32_t nearCh, uint32_t outCh,
                          uint32_t farCh = 1) {
  AudioProcessorInfo info;
  info.mode = mode;
  info.engine = engine;
  info.nearEndFormat = Interleaved(nearCh);
  info.outputFormat = Interleaved(outCh);
  info.farEndFormat = Interleaved(farCh);
  return info;
}

// Interleaved samples, distinct per frame and channel.
std::vector<float> Ramp(int64_t frames, uint32_t channels, float base = 0.0f) {
  // Values run from base - 0.4 to base + 0.596 and repeat after 997 samples. One or two blocks,
  // 480 or 960 mono samples, are no multiple of 997, so output that is a block early or late
  // differs from the expected samples.
  std::vector<float> v(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < v.size(); ++i) v[i] = base + 0.001f * static_cast<float>(i % 997) - 0.4f;
  return v;
}

std::vector<float> Noise(int64_t frames, uint32_t channels, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> dist(0.0f, 0.1f);
  std::vector<float> v(static_cast<size_t>(frames) * channels);
  for (float& s : v) s = dist(rng);
  return v;
}

// The sample count must be a multiple of channels: the frame count is rounded down, while the copy
// takes the whole vector.
media::AudioBufferHandle BufferOf(const std::vector<float>& samples, uint32_t channels) {
  media::AudioBufferHandle buffer = media::AudioBuffer::CreateWithFrames(
      Interleaved(channels), static_cast<int64_t>(samples.size() / channels));
  std::memcpy(buffer->GetData(), samples.data(), samples.size() * sizeof(float));
  return buffer;
}

std::vector<float> SamplesOf(const media::AudioBufferHandle& buffer) {
  const float* p = reinterpret_cast<const float*>(buffer->GetData());
  return std::vector<float>(p, p + buffer->GetDataSize() / sizeof(float));
}

// Feeds one piece the way the capture path does: until the whole duration is consumed.
void Feed(IAudioProcessor& processor, const media::AudioBufferHandle& nearEnd,
          const media::AudioBufferHandle& farEnd, const media::AudioBufferHandle& out, int ms) {
  while (ms > 0) {
    // A call consumes at most the rest of the current block, so 13 ms asked for at a block start
    // go in as 10 and 3.
    const int n = processor.ProcessBuffers(nearEnd, farEnd, out, ms);
    // A result of 0 would repeat the loop forever; the assertion leaves Feed, though the calling
    // test runs on.
    ASSERT_GT(n, 0);
    ms -= n;
  }
}

// The near end, channel-adapted as the pass-through does it, delayed by delayFrames.
std::vector<float> Delayed(const std::vector<float>& in, uint32_t inCh, uint32_t outCh, int64_t delayFrames) {
  const int64_t frames = static_cast<int64_t>(in.size() / inCh);
  std::vector<float> out(static_cast<size_t>(frames) * outCh, 0.0f);
  // Frames before delayFrames stay zero, the silence that comes out before the first block is
  // ready. With delayFrames at or above frames the whole result is silence.
  for (int64_t i = delayFrames; i < frames; ++i) {
    const float* src = &in[static_cast<size_t>(i - delayFrames) * inCh];
    float* dst = &out[static_cast<size_t>(i) * outCh];
    // Going to mono averages channels 0 and 1 and so needs at least two input channels; any other
    // change of count copies channel 0 to each output channel.
    if (inCh == outCh)
      std::memcpy(dst, src, inCh * sizeof(float));
    else if (outCh == 1)
      dst[0] = (src[0] + src[1]) * 0.5f;
    else
      for (uint32_t k = 0; k < outCh; ++k) dst[k] = src[0];
  }
  return out;
}

struct DelayCase {
  AudioProcMode mode;
  AudioProcEngine engine;
  uint32_t nearCh;
  uint32_t outCh;
  bool inPlace;
  int delayMs;
};

class ProcessorDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ProcessorDelayTest, OutputIsTheNearEndDelayedByTheProcessorsBlocks) {
  const DelayCase c = GetParam();
  std::unique_ptr<IAudioProcessor> processor =
      CreateAudioProcessor(Record(c.mode, c.engine, c.nearCh, c.outCh));
  ASSERT_EQ(processor->Configure(Record(c.mode, c.engine, c.nearCh, c.outCh)).IsOk(), true);

  // Pieces of uneven length that straddle block ends.
  const int pieces[] = {3, 7, 10, 13, 25, 1, 9, 12, 20};
  // The pieces add up to 100 ms. The 25 ms piece starts at 33 ms, so Feed needs three calls for
  // it: 7, 10 and 8.
  int totalMs = 0;
  for (int p : pieces) totalMs += p;
  const std::vector<float> input = Ramp(totalMs * kFramesPerMs, c.nearCh);
  media::AudioBufferHandle nearEnd = BufferOf(input, c.nearCh);
  media::AudioBufferHandle farEnd = BufferOf(Ramp(totalMs * kFramesPerMs, 1, 0.2f), 1);
  media::AudioBufferHandle out =
      c.inPlace ? nearEnd
                : media::AudioBuffer::CreateWithFrames(Interleaved(c.outCh), totalMs * kFramesPerMs);
  for (int p : pieces) Feed(*processor, nearEnd, farEnd, out, p);

  // The position must have moved once per frame, to 4800, also in place, where reading and writing
  // share one presentation time.
  EXPECT_EQ(out->GetPts(), totalMs * kFramesPerMs);
  EXPECT_EQ(SamplesOf(out), Delayed(input, c.nearCh, c.outCh, c.delayMs * kFramesPerMs));
  processor->Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Processors, ProcessorDelayTest,
    ::testing::Values(DelayCase{AudioProcMode::Sync, AudioProcEngine::None, 1, 1, false, 10},
                      DelayCase{AudioProcMode::Sync, AudioProcEngine::Bypass, 2, 1, false, 10},
                      DelayCase{AudioProcMode::Sync, AudioProcEngine::None, 2, 2, true, 10},
                      DelayCase{AudioProcMode::Async, AudioProcEngine::None, 2, 1, false, 20},
                      DelayCase{AudioProcMode::Async, AudioProcEngine::Bypass, 1, 1, true, 20},
                      DelayCase{AudioProcMode::Async, AudioProcEngine::None, 1, 2, false, 20},
                      // An engine without a worker to run it passes blocks through as well.
                      DelayCase{AudioProcMode::Async, AudioProcEngine::WebRTC3, 1, 1, false, 20}));

TEST(ProcessorChannelsTest, ChannelArraysAreDelayedByOneBlock) {
  AudioProcessorSync processor(Record(AudioProcMode::Sync, AudioProcEngine::None, 2, 2), nullptr);
  const int64_t frames = 30 * kFramesPerMs;
  // The -1 fill tells a sample that was never written from the silence expected in the first 10
  // ms.
  std::vector<float> left(frames), right(frames), outL(frames, -1.0f), outR(frames, -1.0f),
      farEnd(frames, 0.0f);
  for (int64_t i = 0; i < frames; ++i) left[i] = 0.001f * static_cast<float>(i % 500), right[i] = -left[i];
  for (int64_t done = 0; done < frames;) {
    const int64_t piece = std::min<int64_t>(7 * kFramesPerMs, frames - done);
    // The arrays carry no position, so the pointers are rebuilt at done for each call. Asking for
    // 7 ms gives steps of 7 and 3, since the second call stops at the block end.
    const float* nearArrays[] = {left.data() + done, right.data() + done};
    const float* farArrays[] = {farEnd.data() + done};
    float* outArrays[] = {outL.data() + done, outR.data() + done};
    const int n = processor.ProcessChannels(nearArrays, 2, farArrays, 1, outArrays, 2,
                                            static_cast<int>(piece / kFramesPerMs));
    done += n * kFramesPerMs;
  }
  for (int64_t i = 0; i < frames; ++i) {
    const float expectL = i < 10 * kFramesPerMs ? 0.0f : left[i - 10 * kFramesPerMs];
    ASSERT_EQ(outL[i], expectL) << i;
    ASSERT_EQ(outR[i], -expectL) << i;
  }
}

class CountingSync : public AudioProcessorSync {
 public:
  using AudioProcessorSync::AudioProcessorSync;
  // Counts, then hands on to the base class, so the processor under test still does its own work
  // for the full block.
  void OnBlockComplete() override {
    ++blocks;
    AudioProcessorSync::OnBlockComplete();
  }
  int blocks = 0;
};

TEST(ProcessorBlocksTest, PiecesAreCutAtBlockEnds) {
  CountingSync processor(Record(AudioProcMode::Sync, AudioProcEngine::None, 1, 1), nullptr);
  media::AudioBufferHandle first = BufferOf(Ramp(25 * kFramesPerMs, 1), 1);
  media::AudioBufferHandle second = BufferOf(Ramp(10 * kFramesPerMs, 1), 1);
  media::AudioBufferHandle farEnd = BufferOf(Ramp(35 * kFramesPerMs, 1), 1);
  // Each step gives the buffer, the ms asked for, the ms expected back and the total of completed
  // blocks. The third step leaves a block half full with the last 5 ms of first; the 10 ms asked
  // of second are then cut to 5, which completes block 3, and its last 5 ms start block 4.
  struct Step {
    media::AudioBufferHandle* buffer;
    int askMs;
    int consumedMs;
    int blocks;
  } steps[] = {
      {&first, 25, 10, 1}, {&first, 15, 10, 2}, {&first, 5, 5, 2}, {&second, 10, 5, 3}, {&second, 5, 5, 3}};
  for (const Step& s : steps) {
    EXPECT_EQ(processor.ProcessBuffers(*s.buffer, farEnd, *s.buffer, s.askMs), s.consumedMs) << s.askMs;
    EXPECT_EQ(processor.blocks, s.blocks);
  }
  EXPECT_EQ(processor.ProcessBuffers(second, farEnd, second, 0), 0);
}

TEST(ProcessorRatesTest, FormatsOfDifferentRatesAreRefused) {
  testing_support::ScopedFakeLog log(testing_support::FakeProcessLog::kAllLevels, L"\r\n");
  AudioProcessorInfo mixed = Record(AudioProcMode::Sync, AudioProcEngine::None, 1, 1);
  mixed.outputFormat = Interleaved(1, 16000);

  // Synchronous: logged, and without a set the near end goes straight out.
  std::unique_ptr<IAudioProcessor> sync = CreateAudioProcessor(mixed);
  EXPECT_FALSE(log->Matching(L"differ in sample rate").empty());
  const std::vector<float> input = Ramp(20 * kFramesPerMs, 1);
  media::AudioBufferHandle nearEnd = BufferOf(input, 1);
  media::AudioBufferHandle farEnd = BufferOf(input, 1);
  Feed(*sync, nearEnd, farEnd, nearEnd, 20);
  EXPECT_EQ(SamplesOf(nearEnd), input);

  // Asynchronous: an error, and the earlier configuration goes on.
  AudioProcessorInfo good = Record(AudioProcMode::Async, AudioProcEngine::None, 1, 1);
  std::unique_ptr<IAudioProcessor> async = CreateAudioProcessor(good);
  ErrInfo err = async->Configure(mixed);
  ASSERT_FALSE(err.IsOk());
  EXPECT_NE(err.GetText().find(L"differ in sample rate"), std::wstring::npos);
  err.SetChecked();
  media::AudioBufferHandle nearAsync = BufferOf(input, 1);
  media::AudioBufferHandle farAsync = BufferOf(input, 1);
  Feed(*async, nearAsync, farAsync, nearAsync, 20);
  // The input lasts 20 ms, just as long as the delay of two blocks, so only silence is expected;
  // output taken straight from the near end would fail here.
  EXPECT_EQ(SamplesOf(nearAsync), Delayed(input, 1, 1, 20 * kFramesPerMs));
}

// ---- the asynchronous processor on a real worker ----

class AsyncWorkerTest : public ::testing::Test {
 protected:
  AsyncWorkerTest() {
    os::BackgroundWorkerOptions options;
    // The worker gets a raw pointer to clock_, so the clock must outlive it: clock_ is declared
    // first, and the destructor stops the worker before the members go.
    options.clock = &clock_;
    options.log = statsLog_;
    worker_ = std::make_shared<os::BackgroundWorker>(L"RtpAudioClient.BgWorker.AsyncAudioProcessor", options);
    worker_->Start(2, 0);
    RunOnWorker();  // arms the statistics minute
  }
  ~AsyncWorkerTest() override { worker_->Stop(); }

  AudioProcessorInfo WebRtcRecord(bool skipWhenBusy) {
    AudioProcessorInfo info = Record(AudioProcMode::Async, AudioProcEngine::WebRTC3, 1, 1);
    info.worker = worker_;
    info.skipWhenBusy = skipWhenBusy;
    return info;
  }
  void RunOnWorker() {
    static const int key = 0;
    worker_->Post(&key, [] {});
    worker_->Wait(&key);
  }
  // The worker's statistics block for the minute that ends now.
  std::wstring NextStatistics() {
    // Only the fake clock moves, so no real minute passes; a job then has to run on the worker
    // before the lines are read.
    clock_.Advance(std::chrono::seconds(60));
    RunOnWorker();
    std::wstring all;
    for (const auto& line : statsLog_->Lines()) all += line;
    return all;
  }

  testing_support::FakeClock clock_;
  std::shared_ptr<testing_support::FakeProcessLog> statsLog_ =
      std::make_shared<testing_support::FakeProcessLog>(testing_support::FakeProcessLog::kAllLevels, L"\r\n");
  std::shared_ptr<os::BackgroundWorker> worker_;
};

TEST_F(AsyncWorkerTest, BusyWorkerPassesTheBlockThroughWithoutWaiting) {
  std::unique_ptr<IAudioProcessor> processor = CreateAudioProcessor(WebRtcRecord(true));
  // A job of the processor's own workflow holds the worker until released.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  worker_->Post(processor.get(), [gate] { gate.wait(); });

  const int64_t block = 10 * kFramesPerMs;
  const std::vector<float> input = Ramp(3 * block, 1);
  media::AudioBufferHandle nearEnd = BufferOf(input, 1);
  media::AudioBufferHandle farEnd = BufferOf(Noise(3 * block, 1, 5), 1);
  // Feeding runs on its own thread, so a capture side that waits for the worker fails the test
  // after 60 s and doesn't hang it.
  auto feeding = std::async(std::launch::async, [&] { Feed(*processor, nearEnd, farEnd, nearEnd, 30); });
  const bool finished = feeding.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // Released before the wait and the assertion: a feeder stuck behind the gate could never finish,
  // and the future's destructor would block the test's exit.
  release.set_value();
  feeding.wait();
  ASSERT_TRUE(finished) << "the capture side waited for the worker";

  // Block 1 went to the worker; blocks 2 and 3 were passed through, block 2 comes out during 3.
  const std::vector<float> out = SamplesOf(nearEnd);
  // Output frames 960 to 1439 must equal input frames 480 to 959: one block late, where a
  // processed block would come two blocks late.
  EXPECT_TRUE(std::equal(out.begin() + 2 * block, out.end(), input.begin() + block));
  processor->Stop();
  EXPECT_NE(NextStatistics().find(L"Error: BufferProcessingTimeout=2"), std::wstring::npos);
}

class AsyncConcurrencyTest : public AsyncWorkerTest, public ::testing::WithParamInterface<bool> {};

// Capture keeps filling its set while the worker processes the other one (ThreadSanitizer
// watches); a worker that stalls at the start leaves the capture side free.
TEST_P(AsyncConcurrencyTest, CaptureAndWorkerNeverShareASet) {
  const bool skipWhenBusy = GetParam();
  std::unique_ptr<IAudioProcessor> processor = CreateAudioProcessor(WebRtcRecord(skipWhenBusy));
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  worker_->Post(processor.get(), [gate] { gate.wait(); });

  const int blocks = 120;
  const int64_t block = 10 * kFramesPerMs;
  media::AudioBufferHandle nearEnd = BufferOf(Noise(blocks * block, 1, 1), 1);
  media::AudioBufferHandle farEnd = BufferOf(Noise(blocks * block, 1, 2), 1);
  if (skipWhenBusy) {
    // The first five blocks meet a closed gate, so some are passed through and the timeout entry
    // is certain; the other 115 are fed after the release.
    for (int b = 0; b < 5; ++b) Feed(*processor, nearEnd, farEnd, nearEnd, 10);
    release.set_value();
    for (int b = 5; b < blocks; ++b) Feed(*processor, nearEnd, farEnd, nearEnd, 10);
  } else {
    // Waiting for the worker is what this setting asks for; the gate opens from here.
    release.set_value();
    // The gate had to open first: feeding runs on this thread, and a wait for the held worker
    // would never end.
    for (int b = 0; b < blocks; ++b) Feed(*processor, nearEnd, farEnd, nearEnd, 10);
  }
  processor->Stop();
  const std::wstring stats = NextStatistics();
  // The entry must be there with skipWhenBusy set and missing without it.
  EXPECT_EQ(stats.find(L"BufferProcessingTimeout") != std::wstring::npos, skipWhenBusy);
  for (float s : SamplesOf(nearEnd)) ASSERT_TRUE(std::isfinite(s));
}

INSTANTIATE_TEST_SUITE_P(SkipWhenBusy, AsyncConcurrencyTest, ::testing::Bool());

}  // namespace
}  // namespace Media::AudioProcessing
