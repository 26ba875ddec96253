#include <gtest/gtest.h>

#include "media/audio_codec_sync.h"
#include "media/audio_codec_sync_compressed_pcm.h"
#include "media/audio_codec_sync_g726.h"
#include "media/audio_codec_sync_mpeg1.h"
#include "media/audio_codec_sync_opus.h"
#include "media/audio_partitioner_pcm.h"
#include "media/library_init.h"

namespace media {
namespace {

TEST(AudioCodecSyncFactoryTest, MapsCodecTypesToImplementations) {
  for (int32_t type : {MP2, MP3}) {
    auto encoder = CreateAudioStreamEncoderSync(type);
    auto decoder = CreateAudioStreamDecoderSync(type);
    ASSERT_TRUE(dynamic_cast<AudioEncoderSyncMpeg1*>(encoder.get())) << type;
    ASSERT_TRUE(dynamic_cast<AudioDecoderSyncMpeg1*>(decoder.get())) << type;
    EXPECT_FALSE(encoder->GetFrameSize().has_value());
    EXPECT_TRUE(encoder->GetSupportedInputTypes().empty());
    EXPECT_EQ(encoder->AsEncoder(), encoder.get());
    EXPECT_EQ(decoder->AsDecoder(), decoder.get());
  }
  EXPECT_TRUE(dynamic_cast<AudioEncoderSyncOpus*>(CreateAudioStreamEncoderSync(OPUS).get()));
  EXPECT_TRUE(dynamic_cast<AudioDecoderSyncOpus*>(CreateAudioStreamDecoderSync(OPUS).get()));
  EXPECT_TRUE(dynamic_cast<AudioEncoderSyncCompressedPcm*>(CreateAudioStreamEncoderSync(CompressedPCM).get()));
  EXPECT_TRUE(dynamic_cast<AudioDecoderSyncCompressedPcm*>(CreateAudioStreamDecoderSync(CompressedPCM).get()));
  EXPECT_TRUE(dynamic_cast<AudioEncoderSyncG726*>(CreateAudioStreamEncoderSync(G726).get()));
  EXPECT_TRUE(dynamic_cast<AudioDecoderSyncG726*>(CreateAudioStreamDecoderSync(G726).get()));
  for (int32_t type : {0, int32_t{PCM16Fixed}, int32_t{PCM32Float}, int32_t{AAC}, int32_t{AC3}, int32_t{AC_OTHER}, 99}) {
    EXPECT_FALSE(CreateAudioStreamEncoderSync(type)) << type;
    EXPECT_FALSE(CreateAudioStreamDecoderSync(type)) << type;
  }
}

TEST(AudioCodecSyncFactoryTest, EmptyFrameMemoryDecodesNothingOutsideOpus) {
  impl::LibraryInitTerm library;
  auto output = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 8000, 1), 2000);
  for (int32_t type : {MP2, CompressedPCM, G726}) {
    auto decoder = CreateAudioStreamDecoderSync(type);
    auto format = AudioFormat(type, 8000, 1, CreateCodecParameters(type));
    decoder->Init(format);
    EXPECT_EQ(decoder->Decode(nullptr, *output, 0), 0) << type;
    EXPECT_EQ(decoder->Decode(std::make_shared<AlignedMemoryBuffer>(), *output, 0), 0) << type;
  }
}

class AudioPartitionerPcmTest : public ::testing::Test {
 protected:
  const AudioFormat format_{PCM32Float, 48000, 2};
  std::vector<int64_t> offsets_;
  std::vector<float> firstSamples_;

  void Attach(AudioPartitionerPcm& partitioner) {
    partitioner.OnFrame = [this](const AudioBuffer& frame, const SampleCounter& offset) {
      offsets_.push_back(offset);
      firstSamples_.push_back(reinterpret_cast<const float*>(frame.GetFramePointer(0))[0]);
    };
  }
  // Frames numbered from start: channel 0 carries the frame index.
  AudioBufferHandle Ramp(int64_t frames, int64_t start, AudioCodecType type = PCM32Float) {
    std::vector<float> samples(frames * 2);
    for (int64_t i = 0; i < frames; ++i) samples[i * 2] = samples[i * 2 + 1] = static_cast<float>(start + i) / 1024;
    auto buffer = AudioBuffer::CreateWithFrames(format_, frames);
    buffer->WriteFloat(samples.data(), frames, 2, false);
    if (type == PCM32Float) return buffer;
    auto converted = AudioBuffer::CreateWithFrames(AudioFormat(type, 48000, 2), frames);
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
  EXPECT_EQ(partitioner.GetFill(), 240);

  partitioner.PushBuffer(*Ramp(100, 1200, PCM16Fixed));  // still short of a frame
  EXPECT_EQ(offsets_.size(), 2u);
  partitioner.PushBuffer(*Ramp(140, 1300, PCM16Fixed));
  ASSERT_EQ(offsets_.size(), 3u);
  EXPECT_NEAR(firstSamples_[2], 960.0f / 1024, 1e-4);
  EXPECT_EQ(partitioner.GetFill(), 0);

  std::vector<float> left(960), right(960);
  for (int i = 0; i < 960; ++i) left[i] = right[i] = static_cast<float>(1440 + i) / 1024;
  const float* channels[] = {left.data(), right.data()};
  partitioner.PushChannels(channels, 960);
  ASSERT_EQ(offsets_.size(), 5u);
  EXPECT_EQ(firstSamples_[4], 1920.0f / 1024);
}

TEST_F(AudioPartitionerPcmTest, IgnoresPushesWithoutAFrameBuffer) {
  for (auto* partitioner : {new AudioPartitionerPcm(format_, 0), new AudioPartitionerPcm(AudioFormat(), 480)}) {
    Attach(*partitioner);
    partitioner->PushBuffer(*Ramp(1000, 0));
    EXPECT_EQ(partitioner->GetFill(), 0);
    delete partitioner;
  }
  EXPECT_TRUE(offsets_.empty());
}

}  // namespace
}  // namespace media
