/*
 * Checks the partitioner through what its callback sees: the offset and the first sample of each
 * emitted frame. Ramp numbers its frames, so a first sample tells which input frame a cut started
 * at. One test chains pushes of different sizes and sample formats, and the other covers
 * partitioners that never got a frame buffer.
 */
#include "media/audio_partitioner_pcm.h"

#include <gtest/gtest.h>

#include <vector>

namespace media {
namespace {

class AudioPartitionerPcmTest : public ::testing::Test {
 protected:
  const AudioFormat format_{PCM32Float, 48000, 2};
  std::vector<int64_t> offsets_;
  std::vector<float> firstSamples_;

  void Attach(AudioPartitionerPcm& partitioner) {
    partitioner.OnFrame = [this](const AudioBuffer& frame, const SampleCounter& offset) {
      // The frame is read inside the callback, since the partitioner refills the same buffer
      // afterwards.
      offsets_.push_back(offset);
      firstSamples_.push_back(reinterpret_cast<const float*>(frame.GetFramePointer(0))[0]);
    };
  }
  // Frames numbered from start: channel 0 carries the frame index.
  AudioBufferHandle Ramp(int64_t frames, int64_t start, AudioCodecType type = PCM32Float) {
    std::vector<float> samples(frames * 2);
    for (int64_t i = 0; i < frames; ++i)
      samples[i * 2] = samples[i * 2 + 1] = static_cast<float>(start + i) / 1024;
    auto buffer = AudioBuffer::CreateWithFrames(format_, frames);
    buffer->WriteFloat(samples.data(), frames, 2, false);
    if (type == PCM32Float) return buffer;
    auto converted = AudioBuffer::CreateWithFrames(AudioFormat(type, 48000, 2), frames);
    // Goes through the float buffer, so each sample type carries the same ramp.
    converted->ConvertFrom(*buffer, 0, 0);
    return converted;
  }
};

TEST_F(AudioPartitionerPcmTest, CutsPushesIntoWholeFrames) {
  AudioPartitionerPcm partitioner(format_, 480);
  Attach(partitioner);
  partitioner.PushBuffer(*Ramp(1200, 0));
  EXPECT_EQ(offsets_, (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(firstSamples_, (std::vector<float>{0.0f, 480.0f / 1024}));
  // 1200 = 2 * 480 + 240, so 240 frames wait in the buffer.
  EXPECT_EQ(partitioner.GetFill(), 240);

  partitioner.PushBuffer(*Ramp(100, 1200, PCM16Fixed));  // still short of a frame
  EXPECT_EQ(offsets_.size(), 2u);
  // 240 + 100 + 140 = 480 completes the third frame, whose first sample is still frame 960 from
  // the first push.
  partitioner.PushBuffer(*Ramp(140, 1300, PCM16Fixed));
  ASSERT_EQ(offsets_.size(), 3u);
  EXPECT_NEAR(firstSamples_[2], 960.0f / 1024, 1e-4);
  EXPECT_EQ(partitioner.GetFill(), 0);

  std::vector<float> left(960), right(960);
  for (int i = 0; i < 960; ++i) left[i] = right[i] = static_cast<float>(1440 + i) / 1024;
  const float* channels[] = {left.data(), right.data()};
  partitioner.PushChannels(channels, 960);
  ASSERT_EQ(offsets_.size(), 5u);
  // The buffer was empty, so the 960 frames numbered from 1440 are cut at 1440 and 1920.
  EXPECT_EQ(firstSamples_[4], 1920.0f / 1024);
}

TEST_F(AudioPartitionerPcmTest, IgnoresPushesWithoutAFrameBuffer) {
  // The first has no frame length and the second a default-constructed format; the constructor
  // allocates for neither.
  for (auto* partitioner :
       {new AudioPartitionerPcm(format_, 0), new AudioPartitionerPcm(AudioFormat(), 480)}) {
    Attach(*partitioner);
    partitioner->PushBuffer(*Ramp(1000, 0));
    EXPECT_EQ(partitioner->GetFill(), 0);
    delete partitioner;
  }
  EXPECT_TRUE(offsets_.empty());
}

}  // namespace
}  // namespace media
