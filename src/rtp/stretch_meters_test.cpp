/*
 * Pins down the arithmetic of the small building blocks behind the stretch buffers: the sliding
 * median, the input/output ratio, the averaged fill deviation and the two-half swap buffer. Each
 * test feeds counted frames or samples and checks the exact step at which a result changes, so an
 * off-by-one in a window or a period shows up. Time is given by the frame counts alone, with no
 * clock involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rtp/fill_deviation_meter.h"
#include "rtp/io_ratio_meter.h"
#include "rtp/median_filter.h"
#include "rtp/swap_audio_buffer.h"

namespace {

TEST(MedianFilterTest, FollowsTheWindow) {
  dsp::MedianFilter m;
  m.Push(3);  // N = 0 takes nothing
  EXPECT_EQ(m.Median(), 0);

  m.Reset(10, 0.0);
  for (int i = 0; i < 5; ++i) m.Push(4);
  EXPECT_EQ(m.Median(), 2);  // half-way between the largest 0 and the smallest 4
  m.Push(4);
  EXPECT_EQ(m.Median(), 4);
  // The sum covers the whole window: six 4s and the four 0s still left.
  EXPECT_EQ(m.Sum(), 24);

  m.Reset(100, 1.0);
  // 51 ones remain among the 100 values, so the two middle ones are both 1.0. The next push makes
  // it 50 against 50 and the median (1.0 + 1.5) / 2 = 1.25; one more puts both middle values at
  // 1.5.
  for (int i = 0; i < 49; ++i) m.Push(1.5);
  EXPECT_EQ(m.Median(), 1.0);
  m.Push(1.5);
  EXPECT_EQ(m.Median(), 1.25);
  m.Push(1.5);
  EXPECT_EQ(m.Median(), 1.5);

  // With an odd length the middle value is returned as it is, without averaging.
  m.Reset(3, 0.0);
  for (double x : {5.0, 1.0, 3.0}) m.Push(x);
  EXPECT_EQ(m.Median(), 3.0);
  m.Push(-2.0);  // window {1, 3, -2}
  EXPECT_EQ(m.Median(), 1.0);
  m.Fill(7.0);
  EXPECT_EQ(m.Median(), 7.0);
}

TEST(IoRatioMeterTest, MeasurementsCloseAfterTheMinimumChunk) {
  IoRatioMeter meter;
  meter.Init(48000, 48000 * 1000, 4800);
  // 48000000 / 4800 = 10000 measurements, plus 10 spare entries.
  EXPECT_EQ(meter.GetCapacity(), 10010u);
  EXPECT_EQ(meter.GetRatio(), 1.0);
  meter.OnInput(480);  // before any output: not counted
  int closedAt = 0;
  for (int i = 1; i <= 12 && !closedAt; ++i) {
    if (meter.OnOutput(480)) closedAt = i;
    meter.OnInput(490);
  }
  // The first output opens the measurement, and ten more of 480 frames make up the 4800 needed.
  // Ten inputs of 490 lie between, hence 4900 / 4800.
  EXPECT_EQ(closedAt, 11);
  EXPECT_DOUBLE_EQ(meter.GetRatio(), 490.0 * 10 / 4800);
  meter.Clear();
  EXPECT_EQ(meter.GetRatio(), 1.0);
}

TEST(IoRatioMeterTest, TheWindowDropsOldMeasurements) {
  IoRatioMeter meter;
  meter.Init(1000, 1000, 100);  // 20 entries
  meter.OnOutput(100);
  for (int i = 0; i < 50; ++i) {
    // The first 20 measurements have ratio 2, so one of them left in the window would lift the
    // result above 1.
    meter.OnInput(i < 20 ? 200 : 100);
    meter.OnOutput(100);
  }
  // Only the last ten measurements (1000 frames of output), all at ratio 1, remain.
  EXPECT_DOUBLE_EQ(meter.GetRatio(), 1.0);
}

TEST(FillDeviationMeterTest, OneMeanPerPeriod) {
  FillDeviationMeter meter;
  meter.Init(48000, 48000, 10000, 10);
  int firstPush = 0;
  for (int i = 1; i <= 600; ++i) {
    meter.Add(100, 480);
    if (!firstPush && meter.Median() != 0) firstPush = i;
  }
  // From ten zeros the median moves at the fifth mean (pushed at the 501st Add), to half of it.
  EXPECT_EQ(firstPush, 501);
  // Five zeros and five means of 100 are in the window, so the median is (0 + 100) / 2.
  EXPECT_EQ(meter.Median(), 50);
  meter.Add(100, 480);  // the sixth mean
  EXPECT_EQ(meter.Median(), 100);
  EXPECT_EQ(meter.Total(), 601u * 480);
  EXPECT_EQ(meter.Mean(), 100);
  FillDeviationMeter single;
  single.Init(48000, 48000, 10000, 1);
  int at = 0;
  for (int i = 1; i <= 201 && !at; ++i) {
    single.Add(7, 480);
    if (single.Median() != 0) at = i;
  }
  // With a median window of one, the first mean shows at once. It covers 100 blocks of 480 frames
  // and is pushed by the Add after them.
  EXPECT_EQ(at, 101);
  single.Reset();
  EXPECT_EQ(single.Median(), 0);
  EXPECT_EQ(single.Mean(), 0);
}

TEST(FillDeviationMeterTest, KeepsAtMostTheWindow) {
  FillDeviationMeter meter;
  meter.Init(1000000, 3, 10, 1);
  for (int d : {10, 20, 30, 40}) meter.Add(d, 1);
  EXPECT_EQ(meter.Mean(), 30);  // 20, 30, 40
}

TEST(SwapAudioBufferTest, LimitsAndSwaps) {
  Media::SwapAudioBuffer swap;
  // Preset to a value other than zero, so that the check below proves Swap writes it.
  uint64_t frames = 9;
  EXPECT_EQ(swap.Swap(frames), nullptr);
  EXPECT_EQ(frames, 0u);
  const std::vector<float> src(400, 1.0f);
  EXPECT_FALSE(swap.Write(src.data(), 1));

  swap.Setup(1, 1000);
  EXPECT_TRUE(swap.Write(src.data(), 400));
  EXPECT_TRUE(swap.Write(src.data(), 400));
  EXPECT_TRUE(swap.Write(src.data(), 100));  // 900 held
  // False reports that not all frames fitted, although the 100 that did are kept.
  EXPECT_FALSE(swap.Write(src.data(), 200));  // 100 copied
  EXPECT_FALSE(swap.Write(src.data(), 1));    // nothing
  const float* half = swap.Swap(frames);
  EXPECT_EQ(frames, 1000u);
  ASSERT_NE(half, nullptr);
  // The last sample comes from the write that was cut short.
  EXPECT_EQ(half[999], 1.0f);

  swap.Setup(2, 10);
  // Three stereo frames make six samples, so index 5 is the last one the writer fills.
  EXPECT_TRUE(swap.WriteFrom(
      [](float* dst, const media::SampleCounter& n, const media::SampleCounter& offset,
         dsp::AudioChannelPlacement placement, std::optional<size_t> channel) {
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(placement, dsp::AudioChannelPlacement::Interleaved);
        for (int64_t i = 0; i < n * 2; ++i) dst[i] = static_cast<float>(i);
      },
      3));
  half = swap.Swap(frames);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(half[5], 5.0f);
  // The other half is now written; the one handed out stays as it was.
  swap.Write(src.data(), 2);
  EXPECT_EQ(half[5], 5.0f);
  swap.Clear();
  swap.Swap(frames);
  EXPECT_EQ(frames, 0u);
}

}  // namespace
