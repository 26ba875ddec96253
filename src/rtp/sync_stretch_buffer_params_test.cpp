/*
 * Pins the default values of the stretch buffer, sender and receiver parameters, and checks how
 * settings pass from one parameter type to another. The copy test fills a source with distinctive
 * values, converts it with FromSyncParams and then copies it with Copy, which shows what the
 * conversion replaces and the plain copy keeps.
 */
#include "rtp/sync_stretch_buffer_params.h"

#include <gtest/gtest.h>

#include "media/compressed_pcm_parameters.h"
#include "rtp/rtp_audio_sender_params.h"
#include "rtp/rtp_stretch_receiver_params.h"

namespace Media {
namespace {

TEST(StretchBufferParamsTest, Defaults) {
  const SyncStretchBufferParams sync;
  EXPECT_EQ(sync.StretchBufferType, 1u);
  EXPECT_TRUE(sync.ResampleOnPull);
  EXPECT_TRUE(sync.BufferName.empty());
  EXPECT_FALSE(sync.LogOn || sync.StateLogOn || sync.TraceLogOn || sync.UseIoRatioMeter);
  EXPECT_EQ(sync.InitialRatio, 1.0);
  EXPECT_EQ(sync.ProtocolVersion, 5u);

  const SoxrStretchBufferParams soxr;
  // Sample format is fixed from the start, while rate and channels stay 0 until a source supplies
  // them.
  EXPECT_EQ(soxr.RtpFormat, media::AudioFormat(media::PCM32Float, 0, 0));
  EXPECT_EQ(soxr.RatioSlewMs, 32u);
  EXPECT_EQ(soxr.RatioUpdatePeriodMs, 500u);
  EXPECT_EQ(soxr.MaxRatioChangePercent, 5.0);
  EXPECT_EQ(soxr.InitialRatio, 1.0);

  const Network::RtpAudioSenderParams sender;
  EXPECT_FALSE(sender.LocalAddress1.IsAddrSet() || sender.LocalAddress2.IsAddrSet());
  EXPECT_FALSE(sender.AutoReopenSockets);
  EXPECT_EQ(sender.ReservedValue1, 5u);
  EXPECT_EQ(sender.ReservedValue2, 9u);
  EXPECT_FALSE(sender.PacketTransformer);

  const Network::RtpStretchReceiverParams receiver;
  EXPECT_EQ(receiver.QueueSize, 4u);
  EXPECT_EQ(receiver.LateTolerance, 200u);
  EXPECT_FALSE(receiver.AutoReopenSockets);
}

TEST(StretchBufferParamsTest, SoxrCopyOfSyncParams) {
  // Attached so that the test can see the codec parameters disappear in the conversion.
  auto pars = std::make_shared<media::CompressedPcmAudioCodecParameters>();
  SyncStretchBufferParams source;
  source.RtpFormat = media::AudioFormat(media::CompressedPCM, 44100, 3, pars);
  source.RtpAudioDataLength = 10;
  source.RecvDelay = 40;
  source.RtpIoSyncParams = {2, 7};
  // Differs from the default of 1, as the values below differ from theirs, so a field left out of
  // the copy would show.
  source.StretchBufferType = 3;
  source.ResampleOnPull = false;
  source.BufferName = L"Rx";
  source.TraceLogOn = true;
  source.InitialRatio = 0.99981399375;
  source.UseIoRatioMeter = true;

  SoxrStretchBufferParams soxr;
  // Set away from the defaults first; otherwise the expected 32, 500 and 5 could not tell a reset
  // from fields left untouched.
  soxr.RatioSlewMs = 1;
  soxr.RatioUpdatePeriodMs = 2;
  soxr.MaxRatioChangePercent = 3;
  soxr.FromSyncParams(source);
  EXPECT_EQ(soxr.RatioSlewMs, 32u);
  EXPECT_EQ(soxr.RatioUpdatePeriodMs, 500u);
  EXPECT_EQ(soxr.MaxRatioChangePercent, 5.0);
  EXPECT_EQ(soxr.RtpFormat, media::AudioFormat(media::PCM32Float, 44100, 3));
  EXPECT_FALSE(soxr.RtpFormat.GetCodecParameters());
  EXPECT_EQ(soxr.RtpAudioDataLength, 10u);
  EXPECT_EQ(soxr.RecvDelay, 40u);
  EXPECT_EQ(soxr.RtpIoSyncParams, source.RtpIoSyncParams);
  EXPECT_EQ(soxr.StretchBufferType, 3u);
  EXPECT_FALSE(soxr.ResampleOnPull);
  EXPECT_EQ(soxr.BufferName, L"Rx");
  EXPECT_TRUE(soxr.TraceLogOn);
  // An exact comparison is right here, because the double is copied and not computed.
  EXPECT_EQ(soxr.InitialRatio, 0.99981399375);
  EXPECT_TRUE(soxr.UseIoRatioMeter);
  // The conversion changes only its own object; the source is still compressed.
  EXPECT_EQ(source.RtpFormat.GetCodecType(), media::CompressedPCM);

  SyncStretchBufferParams copy;
  copy.Copy(source);
  EXPECT_EQ(copy.BufferName, L"Rx");
  // Unlike FromSyncParams, Copy keeps the compressed format.
  EXPECT_EQ(copy.RtpFormat, source.RtpFormat);
  EXPECT_EQ(copy.InitialRatio, source.InitialRatio);
}

}  // namespace
}  // namespace Media
