/*
 * Tests RtpIoInfo, RtpTransportInfo and RtpTransportContext as plain values: which addresses or
 * pipe make a transport valid, which fields take part in equality, and which packet length,
 * payload limit and text follow from the audio format. Two small factories build formats with
 * codec parameters; the other formats are made in place. The tests open no socket or pipe, and a
 * made-up pointer stands where a pipe manager is needed. Several tests go on changing one object,
 * so the order of their steps matters: a field set early still counts in later checks.
 */
#include "rtp/rtp_io_info.h"

#include <gtest/gtest.h>

#include "media/compressed_pcm_parameters.h"
#include "media/opus_parameters.h"

namespace Network {
namespace {

media::AudioFormat Opus(uint32_t rate, int32_t frameSize) {
  auto pars = std::make_shared<media::OpusAudioCodecParameters>();
  pars->FrameSize = frameSize;
  // MaxPayloadSize expects this 700 back for protocol version 5, and 1420 in spite of it for
  // version 2.
  pars->MaxEncodedLength = 700;
  return media::AudioFormat(media::OPUS, rate, 1, pars);
}

// The default maxEncoded of 1432 lies above the UDP bound of 1420 that MaxPayloadSize expects, so
// a large frame sent over UDP shows the bound and not the codec's own limit.
media::AudioFormat CompressedPcm(uint32_t rate, uint32_t chans, media::AudioCodecType pcm, uint32_t frameMs,
                                 uint32_t maxEncoded = 1432) {
  auto pars = std::make_shared<media::CompressedPcmAudioCodecParameters>();
  pars->PcmCodecType = pcm;
  pars->FrameLengthMs = frameMs;
  pars->MaxEncodedLength = maxEncoded;
  return media::AudioFormat(media::CompressedPCM, rate, chans, pars);
}

TEST(RtpIoInfoTest, Defaults) {
  RtpIoInfo info;
  EXPECT_FALSE(info.RecvTransport.IsValid());
  EXPECT_FALSE(info.SendTransport.IsValid());
  EXPECT_EQ(info.ProtocolVersion, 5u);
  EXPECT_EQ(info.RtpSyncProtocolVersion, 1u);
  EXPECT_EQ(info.RtpIoSyncParams.Scheme, 0);
  EXPECT_EQ(info.RtpIoSyncParams.ResamplerType, 5);
  EXPECT_TRUE(info.InitReceiver);
  EXPECT_TRUE(info.InitSender);
  EXPECT_EQ(info.RecvTransport.RecvDelay, 5u);
  EXPECT_EQ(info.RecvTransport.RecvDelayMax, 9u);
}

TEST(RtpIoInfoTest, TransportValidity) {
  // Just a non-null marker: no PacketPipeManager lives at this address, so SetPipe, IsValid and
  // the other calls tested here must not dereference it.
  PacketPipeManager* const fakeManager = reinterpret_cast<PacketPipeManager*>(0x10);
  RtpTransportInfo t;
  t.SetAddresses(L"", L"", 5004);
  EXPECT_FALSE(t.IsValid());
  // One usable address is enough, and it may be the second one; the first then stays unset.
  t.SetAddresses(L"", L"127.0.0.1", 5004);
  EXPECT_TRUE(t.IsValid());
  EXPECT_EQ(t.IpAddress2.ToString(), L"127.0.0.1:5004");
  EXPECT_FALSE(t.IpAddress1.IsAddrSet());

  // SetPipe drops the addresses set before, so a transport does not keep both kinds of target. The
  // pipe needs a manager and an id together: the next steps give one without the other and expect
  // an invalid transport.
  t.SetPipe(fakeManager, L"");
  EXPECT_FALSE(t.IsValid());
  EXPECT_FALSE(t.IpAddress2.IsAddrSet());
  t.SetPipe(nullptr, L"audio");
  EXPECT_FALSE(t.IsValid());
  t.SetPipe(fakeManager, L"audio");
  EXPECT_TRUE(t.IsValid());
  // Going back to addresses clears PipeManager and leaves UseTcp false, but PipeId keeps its old
  // text. A left-over id is therefore no sign that a pipe is in use.
  t.SetAddresses(L"10.0.0.1", L"", 1);
  EXPECT_FALSE(t.UseTcp);
  EXPECT_EQ(t.PipeManager, nullptr);
  EXPECT_EQ(t.PipeId, L"audio");
}

TEST(RtpIoInfoTest, EqualityIgnoresOnlyTheDocumentedFields) {
  const RtpIoInfo base;
  RtpIoInfo same = base;
  // SyncSend and SendQueueSize are skipped here inside the nested transports, while the fields of
  // the same names on RtpIoInfo itself do count, as the list of changes below shows.
  same.RecvTransport.SyncSend = false;
  same.SendTransport.SendQueueSize = 3;
  same.ReservedValue = 9;
  // The deleter does nothing because no object exists at 0x20; the default one would call delete
  // on that address when the last copy goes.
  same.PacketTransformer = std::shared_ptr<IRtpPacketTransformer>(
      reinterpret_cast<IRtpPacketTransformer*>(0x20), [](IRtpPacketTransformer*) {});
  EXPECT_EQ(same, base);

  // Each entry changes one field to a value other than its default, such as ProtocolVersion from 5
  // to 4 or RecvDelay from 5 to 6. A length of 0 also counts as a change, since an unset length
  // differs from a set 0. A new field that takes part in equality needs an entry here.
  std::vector<std::function<void(RtpIoInfo&)>> changes = {
      [](RtpIoInfo& i) { i.RtpAudioDataLength = 0; },
      [](RtpIoInfo& i) { i.PayloadType = 0; },
      [](RtpIoInfo& i) { i.ProtocolVersion = 4; },
      [](RtpIoInfo& i) { i.RtpSyncProtocolVersion = 2; },
      [](RtpIoInfo& i) { i.RtpFormat = media::AudioFormat(media::PCM16Fixed, 48000, 1); },
      [](RtpIoInfo& i) { i.RtpIoSyncParams.ResamplerType = 7; },
      [](RtpIoInfo& i) { i.Name = L"n"; },
      [](RtpIoInfo& i) { i.RecvTransport.RecvDelay = 6; },
      [](RtpIoInfo& i) { i.SendTransport.PipeId = L"p"; },
      [](RtpIoInfo& i) { i.ReservedList.push_back(std::nullopt); },
      [](RtpIoInfo& i) { i.SyncSend = false; },
      [](RtpIoInfo& i) { i.SendQueueSize = 1; },
      [](RtpIoInfo& i) { i.AutoReopenSockets = true; },
      [](RtpIoInfo& i) { i.RecvResampleOnPull = true; },
      [](RtpIoInfo& i) { i.SendResampleOnPull = true; },
      [](RtpIoInfo& i) { i.AltStretchMapping = true; },
      [](RtpIoInfo& i) { i.InitReceiver = false; },
      [](RtpIoInfo& i) { i.InitSender = false; },
      [](RtpIoInfo& i) { i.UseTcp = true; },
      [](RtpIoInfo& i) { i.IpAddress1.Set(L"127.0.0.1", 1); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // A fresh copy for each round keeps the changes apart, so a failure points to one field. The
    // printed index counts from 0: "change 3" is RtpSyncProtocolVersion.
    RtpIoInfo changed = base;
    changes[i](changed);
    EXPECT_NE(changed, base) << "change " << i;
  }
}

TEST(RtpIoInfoTest, PacketSamples) {
  RtpTransportContext c;
  // 20 ms at 48000 Hz: 48 * 20 = 960 samples.
  c.RtpFormat = Opus(48000, media::OpusFrame20);
  EXPECT_EQ(c.GetPacketSamples(), 960u);
  // Compressed PCM counts whole samples per millisecond: 44100 / 1000 gives 44, times 10 is 440.
  // Plain PCM with the same 10 ms multiplies first and gets 441 below.
  c.RtpFormat = CompressedPcm(44100, 1, media::PCM16Fixed, 10);
  EXPECT_EQ(c.GetPacketSamples(), 440u);
  // Plain PCM carries no frame length of its own, so without RtpAudioDataLength there is no
  // answer, which is not the same as 0.
  c.RtpFormat = media::AudioFormat(media::PCM16Fixed, 44100, 1);
  EXPECT_EQ(c.GetPacketSamples(), std::nullopt);
  c.RtpAudioDataLength = 10;
  EXPECT_EQ(c.GetPacketSamples(), 441u);
  c.RtpFormat = media::AudioFormat(media::PCM16Fixed, 48000, 2);
  EXPECT_EQ(c.GetPacketSamples(), 480u);
  c.RtpFormat = media::AudioFormat(media::OPUS, 48000, 2);  // no parameters: the length rule
  EXPECT_EQ(c.GetPacketSamples(), 480u);
  // Lengths past 32 bits of frames are as long as they go, never wrapped into a short packet.
  c.RtpFormat = CompressedPcm(16000, 1, media::PCM16Fixed, 268435457);
  // 268435457 ms * 16 samples is 2^32 + 16, which would wrap to a packet of 16 samples in 32 bits.
  // The 10 ms still set in RtpAudioDataLength play no part, as the codec's frame length comes
  // first.
  EXPECT_EQ(c.GetPacketSamples(), UINT32_MAX);
  c.RtpFormat = media::AudioFormat(media::PCM16Fixed, 192000, 2);
  c.RtpAudioDataLength = 4294967295u;
  EXPECT_EQ(c.GetPacketSamples(), UINT32_MAX);
}

// Without a frame size this side sends the codec's default frame.
TEST(RtpIoInfoTest, PacketSamplesWithoutAFrameSize) {
  RtpTransportContext c;
  c.RtpAudioDataLength = 10;
  // Both default-frame results equal 10 ms: 16 * 10 = 160 and 48 * 10 = 480.
  c.RtpFormat = Opus(16000, media::OpusFrameDefault);
  EXPECT_EQ(c.GetPacketSamples(), 160u);
  c.RtpFormat = Opus(48000, media::OpusFrameDefault);
  EXPECT_EQ(c.GetPacketSamples(), 480u);
  c.RtpFormat = Opus(48000, 0);  // an unknown name: no frame
  // The answer is a set 0, not nullopt and not the 480 samples of the 10 ms length, so callers
  // have to check for 0 as well.
  EXPECT_EQ(c.GetPacketSamples(), 0u);
}

TEST(RtpIoInfoTest, MaxPayloadSize) {
  PacketPipeManager* const fakeManager = reinterpret_cast<PacketPipeManager*>(0x10);
  struct Case {
    uint32_t version;
    bool pipe;
    media::AudioFormat format;
    std::optional<uint32_t> lengthMs;
    // For compressed PCM the limit is the smaller of MaxEncodedLength and the raw frame plus 2
    // bytes: 48 frames * 2 channels * 2 bytes + 2 = 194, and 480 * 8 * 4 + 2 = 15362. UDP caps
    // that at 1420, the pipe does not. Plain PCM on the pipe gets its exact packet: 480 * 2 * 3 =
    // 2880.
    uint32_t expected;
  } cases[] = {
      {0, true, media::AudioFormat(media::PCM16Fixed, 48000, 2), {}, 1420},
      {2, false, Opus(48000, media::OpusFrame20), {}, 1420},
      {5, false, media::AudioFormat(media::PCM16Fixed, 48000, 2), {}, 1420},
      {5, true, media::AudioFormat(media::PCM24Fixed, 48000, 2), 10, 2880},
      {5, false, media::AudioFormat(), {}, 1460},
      {5, false, Opus(48000, media::OpusFrame20), {}, 700},
      {5, false, CompressedPcm(48000, 2, media::PCM16Fixed, 1), {}, 194},
      {5, false, CompressedPcm(48000, 8, media::PCM32Float, 10), {}, 1420},
      {5, true, CompressedPcm(48000, 8, media::PCM32Float, 10, 5000), {}, 5000},
      {5, true, CompressedPcm(48000, 8, media::PCM32Float, 10, 99999), {}, 15362},
      {5, false, media::AudioFormat(media::G726, 8000, 1), {}, 1420},
      {5, false, media::AudioFormat(media::MP3, 48000, 2), {}, 1460},
      {5, false, media::AudioFormat(media::OPUS, 48000, 2), {}, 1460},
      {5, true, media::AudioFormat(media::OPUS, 48000, 2), {}, 1460},
      {5, false, media::AudioFormat(media::CompressedPCM, 48000, 2), {}, 1420},
      {5, true, media::AudioFormat(media::CompressedPCM, 48000, 2), {}, 1420},
      // PCM over the pipe without a packet length: the UDP bound rather than an exception.
      {5, true, media::AudioFormat(media::PCM16Fixed, 48000, 2), {}, 1420},
  };
  for (const Case& c : cases) {
    RtpTransportContext t;
    t.ProtocolVersion = c.version;
    // Without SetPipe the transport counts as UDP, even though no address is set.
    if (c.pipe) t.SetPipe(fakeManager, L"x");
    t.RtpFormat = c.format;
    t.RtpAudioDataLength = c.lengthMs;
    EXPECT_EQ(t.GetMaxPayloadSize(), c.expected) << t.ToString();
  }
}

TEST(RtpIoInfoTest, TextForm) {
  RtpTransportContext t;
  t.RtpFormat = media::AudioFormat(media::PCM16Fixed, 48000, 2);
  // UseTcp alone does not change the text: it reads UDP until SetPipe supplies a pipe.
  t.UseTcp = true;
  EXPECT_EQ(t.ToString(),
            L"[PCM 16bit fixed LSB-first interleaved 48000Hz stereo], transport=UDP, protocol=5, "
            L"sync=[NoSync:Bez6]");
  t.SetPipe(reinterpret_cast<PacketPipeManager*>(0x10), L"x");
  // Scheme 10 and resampler -1 give the two halves of the sync text. The rtp_frame part appears
  // once a packet length is set.
  t.RtpIoSyncParams = {10, -1};
  t.RtpAudioDataLength = 20;
  EXPECT_EQ(t.ToString(),
            L"[PCM 16bit fixed LSB-first interleaved 48000Hz stereo], transport=TCP, protocol=5, "
            L"sync=[PtpOff_VQ5XX:None], rtp_frame=[20ms]");
}

TEST(RtpIoInfoTest, SchemeAndTypeHelpers) {
  // The two helpers answer differently for one scheme: 10 is Bypass here and Soxr for PTP, while 1
  // is Channels here and Bypass for PTP. Swapping the calls would pick the wrong buffer.
  EXPECT_EQ(StretchTypeForScheme(10), StretchBufferType::Bypass);
  EXPECT_EQ(PtpStretchTypeForScheme(10), StretchBufferType::Soxr);
  EXPECT_EQ(StretchTypeForScheme(1), StretchBufferType::Channels);
  EXPECT_EQ(PtpStretchTypeForScheme(1), StretchBufferType::Bypass);
  EXPECT_EQ(StretchTypeForScheme(6), StretchBufferType::Soxr);
  EXPECT_EQ(StretchTypeForScheme(0), StretchBufferType::Bypass);
  EXPECT_EQ(PtpStretchTypeForScheme(2), StretchBufferType::Soxr);

  for (int32_t t = 0; t <= 31; ++t) {
    // From 3 to 22 the types come in pairs, odd for LSB-first and the next even number for its
    // MSB-first twin: 4 maps to 3 and 22 to 21. Numbers outside the pairs map to themselves.
    const bool lsb = t >= 3 && t <= 21 && t % 2 == 1;
    EXPECT_EQ(media::IsLsbFirstPcmType(t), lsb) << t;
    const int32_t expected = (t >= 4 && t <= 22 && t % 2 == 0) ? t - 1 : t;
    EXPECT_EQ(media::ToLsbFirstType(t), expected) << t;
    // The loop runs past both ends to check that unknown numbers pass through unchanged, but
    // sample info is compared just for 1 to 22.
    if (t >= 1 && t <= 22) {
      // The LSB-first form keeps everything but the byte order.
      media::SampleTypeInfo info = media::GetSampleTypeInfo(t);
      info.isMsbFirst = false;
      EXPECT_EQ(media::GetSampleTypeInfo(media::ToLsbFirstType(t)), info) << t;
    }
  }
  // U+00E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(MakeDeviceLabels(L"Rx \u00e9"), (metrics::Labels{{"device_id", "Rx \xc3\xa9"}}));
  // A lone surrogate has no UTF-8 form: the label stays, empty.
  EXPECT_EQ(MakeDeviceLabels(std::wstring(L"Rx ") + static_cast<wchar_t>(0xD800)),
            (metrics::Labels{{"device_id", ""}}));
}

}  // namespace
}  // namespace Network
