/*
 * Checks that the factory functions return the right class for each supported type and null for
 * others, and that decoders given no data report no samples. The classes are told apart with
 * dynamic_cast, since the factories return only interface pointers.
 */
#include <gtest/gtest.h>

#include "media/audio_codec_sync.h"
#include "media/audio_codec_sync_compressed_pcm.h"
#include "media/audio_codec_sync_g726.h"
#include "media/audio_codec_sync_mpeg1.h"
#include "media/audio_codec_sync_opus.h"
#include "media/library_init.h"

namespace media {
namespace {

TEST(AudioCodecSyncFactoryTest, MapsCodecTypesToImplementations) {
  for (int32_t type : {MP2, MP3}) {
    auto encoder = CreateAudioStreamEncoderSync(type);
    auto decoder = CreateAudioStreamDecoderSync(type);
    // The cast gives null for a missing object as well as for a wrong class. The check is fatal
    // because the pointers are dereferenced just below.
    ASSERT_TRUE(dynamic_cast<AudioEncoderSyncMpeg1*>(encoder.get())) << type;
    ASSERT_TRUE(dynamic_cast<AudioDecoderSyncMpeg1*>(decoder.get())) << type;
    EXPECT_FALSE(encoder->GetFrameSize().has_value());
    EXPECT_TRUE(encoder->GetSupportedInputTypes().empty());
    EXPECT_EQ(encoder->AsEncoder(), encoder.get());
    EXPECT_EQ(decoder->AsDecoder(), decoder.get());
  }
  EXPECT_TRUE(dynamic_cast<AudioEncoderSyncOpus*>(CreateAudioStreamEncoderSync(OPUS).get()));
  EXPECT_TRUE(dynamic_cast<AudioDecoderSyncOpus*>(CreateAudioStreamDecoderSync(OPUS).get()));
  EXPECT_TRUE(
      dynamic_cast<AudioEncoderSyncCompressedPcm*>(CreateAudioStreamEncoderSync(CompressedPCM).get()));
  EXPECT_TRUE(
      dynamic_cast<AudioDecoderSyncCompressedPcm*>(CreateAudioStreamDecoderSync(CompressedPCM).get()));
  EXPECT_TRUE(dynamic_cast<AudioEncoderSyncG726*>(CreateAudioStreamEncoderSync(G726).get()));
  EXPECT_TRUE(dynamic_cast<AudioDecoderSyncG726*>(CreateAudioStreamDecoderSync(G726).get()));
  // Raw PCM types, codecs without a case and plain numbers such as 99 must all fall through to
  // null in both directions.
  for (int32_t type :
       {0, int32_t{PCM16Fixed}, int32_t{PCM32Float}, int32_t{AAC}, int32_t{AC3}, int32_t{AC_OTHER}, 99}) {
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
    // The result is not checked: a decode without data has to return 0 whether or not the format
    // was accepted.
    decoder->Init(format);
    EXPECT_EQ(decoder->Decode(nullptr, *output, 0), 0) << type;
    // A buffer object that holds no bytes must act like the null pointer above.
    EXPECT_EQ(decoder->Decode(std::make_shared<AlignedMemoryBuffer>(), *output, 0), 0) << type;
  }
}

}  // namespace
}  // namespace media
