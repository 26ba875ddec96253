/*
 * Drives the node with a scripted source whose buffers come out in push order, one per
 * GetMediaData call. The first test follows one stream through negotiation, conversion and the end
 * of the script. The second mixes two streams, changes the type between buffers, and checks
 * interface queries, forwarding and Reset.
 */
#include "mediafile/copy_convert_media_processor.h"

#include <gtest/gtest.h>

#include "mediafile_testing/scripted_source.h"

namespace media {
namespace {

using mediafile_testing::ScriptedSource;

TEST(CopyConvertMediaProcessorTest, ConvertsTheTypeAndKeepsEverythingElse) {
  auto stream = std::make_shared<MediaStreamDesc>(L"s");
  auto source = std::make_shared<ScriptedSource>();
  // Four samples in two channels make 2 frames, so the next buffer starts at 480 + 2 = 482, and
  // its single frame leads to 483.
  source->Push(AudioFormat(PCM32Float, 48000, 2), 480, {0.5, -0.25, 0.125, 1.0}, stream);
  source->Push(AudioFormat(PCM32Float, 48000, 2), 482, {0.0, 0.5}, stream);
  // Mono in a stereo stream: ConvertFrom writes every output sample, the missing channel silent.
  source->Push(AudioFormat(PCM32Float, 48000, 1), 483, {0.25}, stream);
  auto node = CopyConvertMediaProcessor::Create();
  EXPECT_TRUE(node->GetMediaData().IsEmpty());
  node->SetStreamDesc(stream, kMediaStreamAudio);
  EXPECT_EQ(node->NegotiateAudioType(PCM16Fixed, stream), PCM16Fixed);
  EXPECT_EQ(node->NegotiateAudioType(AudioCodecUndefined, stream), PCM16Fixed);
  // The refused type must leave PCM16Fixed in effect, as the converted buffers below show.
  EXPECT_EQ(node->NegotiateAudioType(MP3, stream), AudioCodecUndefined);
  node->SetSource(source);

  MediaBuffer b = node->GetMediaData();
  ASSERT_TRUE(b.audio);
  EXPECT_EQ(b.audio->GetCodecType(), PCM16Fixed);
  EXPECT_EQ(b.audio->GetSampleRate(), 48000u);
  EXPECT_EQ(b.audio->GetChannelCount(), 2u);
  EXPECT_EQ(b.audio->GetFrameCount(), 2);
  EXPECT_EQ(b.audio->GetPts(), 480);
  const auto* s = reinterpret_cast<const int16_t*>(b.audio->GetData());
  // Full scale is 32768: 0.5 gives 16384 and -0.25 gives -8192, while 1.0 would give 32768 and is
  // held at 32767.
  EXPECT_EQ((std::vector<int16_t>(s, s + 4)), (std::vector<int16_t>{16384, -8192, 4096, 32767}));
  EXPECT_EQ(node->GetMediaData().audio->GetPts(), 482);
  b = node->GetMediaData();
  ASSERT_TRUE(b.audio);
  s = reinterpret_cast<const int16_t*>(b.audio->GetData());
  EXPECT_EQ(b.audio->GetChannelCount(), 2u);
  EXPECT_EQ(s[0], 8192);
  EXPECT_EQ(s[1], 0);
  EXPECT_TRUE(node->GetMediaData().IsEmpty());
}

TEST(CopyConvertMediaProcessorTest, PassesOtherStreamsAndRebuildsItsFormatWhenRetyped) {
  auto stream = std::make_shared<MediaStreamDesc>(L"s");
  auto source = std::make_shared<ScriptedSource>();
  auto other = source->Push(AudioFormat(PCM32Float, 8000, 1), 0, {0.5}, std::make_shared<MediaStreamDesc>(L"t"));
  source->Push(AudioFormat(PCM32Float, 8000, 1), 0, {0.5}, stream);
  source->Push(AudioFormat(PCM32Float, 16000, 1), 1, {0.5}, stream);
  auto node = CopyConvertMediaProcessor::Create();
  StreamDescPtr unnamed;
  MakeStreamDesc(unnamed, L"");
  // A refused stream is not adopted, so the next call can still claim the node for its own stream.
  EXPECT_EQ(node->NegotiateAudioType(PCM16Fixed, unnamed), AudioCodecUndefined);
  EXPECT_EQ(node->NegotiateAudioType(PCM16Fixed, stream), PCM16Fixed);  // adopts the stream
  node->SetSource(source);
  // The same pointer proves that a buffer of another stream is handed on without a copy.
  EXPECT_EQ(node->GetMediaData().audio.get(), other.get());
  EXPECT_EQ(node->GetMediaData().audio->GetSampleRate(), 8000u);
  // Retyping drops the format made at 8000 Hz; if it were kept, the next buffer would report 8000
  // instead of 16000.
  EXPECT_EQ(node->NegotiateAudioType(PCM24Fixed, stream), PCM24Fixed);
  MediaBuffer b = node->GetMediaData();
  EXPECT_EQ(b.audio->GetCodecType(), PCM24Fixed);
  EXPECT_EQ(b.audio->GetSampleRate(), 16000u);
  EXPECT_EQ(node->QueryIface(kIfaceMediaProcessor), static_cast<IMediaProcessor*>(node.get()));
  EXPECT_EQ(node->QueryIface(kIfaceAudioStreamDecoder), nullptr);
  EXPECT_EQ(node->SetOutputBufferFrames(512, stream), 512);
  EXPECT_EQ(source->askedFrames, (std::vector<int64_t>{512}));
  node->Reset();
  EXPECT_EQ(node->GetOutputType(), PCM32Float);
  EXPECT_FALSE(node->GetSource());
}

}  // namespace
}  // namespace media
