/*
 * Checks the two audio packet renderers and the factory that picks between them. Packets are built
 * by hand with chosen timestamps, fragment indices and payloads, pushed through Process(), and
 * what comes out is collected as byte strings in a Sink. The fragment tests cover joining, loss,
 * timestamp order and size limits; the missed-packet tests cover silence inserted into timestamp
 * gaps. The gap tests depend on the order of their calls, since each packet moves the timestamp
 * the renderer expects next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base_testing/fake_process_log.h"
#include "media/compressed_pcm_parameters.h"
#include "media/opus_parameters.h"
#include "rtp/compressed_pcm_frame_header.h"
#include "rtp/rtp_audio_packet_renderer.h"
#include "rtp/rtp_fragmented_packet_renderer.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_missed_packets_renderer.h"

namespace Network {
namespace {

RtpStretchReceiverParams OpusParams() {
  RtpStretchReceiverParams p;
  p.RtpFormat = media::AudioFormat(media::OPUS, 48000, 2, std::make_shared<media::OpusAudioCodecParameters>());
  p.QueueSize = 2;
  return p;
}

// At 48000 Hz a 10 ms packet is 480 frames, the step behind the timestamps in the gap tests: 0,
// 480, 960 and so on.
RtpStretchReceiverParams CompressedPcmParams() {
  auto params = std::make_shared<media::CompressedPcmAudioCodecParameters>();
  params->PcmCodecType = media::PCM16Fixed;
  params->FrameLengthMs = 10;
  RtpStretchReceiverParams p;
  p.RtpFormat = media::AudioFormat(media::CompressedPCM, 48000, 2, params);
  p.ProtocolVersion = RtpProtocolCompressedPcm;
  p.QueueSize = 2;
  return p;
}

// Builds fragment idx of cnt for the frame at timestamp ts. The packet is created with room for
// header and payload but first sized to the header alone, so that Append() puts the payload right
// behind it.
std::unique_ptr<Packet> Fragment(uint32_t ts, uint16_t idx, uint16_t cnt, const std::string& payload,
                                 uint16_t seq = 0) {
  auto p = Packet::Create(kRtpFragmentHeaderSize + payload.size());
  p->Resize(kRtpFragmentHeaderSize);
  InitRtpHeader(p->Data(), 2);
  SetRtpPayloadType(p->Data(), 81);
  SetRtpExtension(p->Data(), true);
  SetRtpSequence(p->Data(), seq);
  SetRtpTimestamp(p->Data(), ts);
  SetRtpFragmentExtension(p->Data(), idx, cnt);
  p->Append(payload.data(), payload.size());
  return p;
}

// Builds an unfragmented packet: plain RTP header, no extension bit, sequence left as
// InitRtpHeader() set it. The type argument lets the same helper serve the Opus tests (81) and the
// compressed PCM tests (82).
std::unique_ptr<Packet> Whole(uint32_t ts, uint8_t type, const std::string& payload) {
  auto p = Packet::Create(kRtpHeaderSize + payload.size());
  p->Resize(kRtpHeaderSize);
  InitRtpHeader(p->Data(), 2);
  SetRtpPayloadType(p->Data(), type);
  SetRtpTimestamp(p->Data(), ts);
  p->Append(payload.data(), payload.size());
  return p;
}

// Includes the RTP header, which is why many checks skip kRtpHeaderSize bytes before they compare
// the payload.
std::string Bytes(const Packet& p) { return std::string(p.Data(), p.Data() + p.Size()); }

// What reached the callback: a packet's bytes, or "<empty>".
struct Sink {
  // The lambda keeps a pointer to this Sink, so the Sink must outlive the renderer; the tests
  // declare it first for that reason. The value of frames is handed back on each call, and the gap
  // tests pass 480 to match one 10 ms packet. A null packet is recorded as "<empty>" so that it
  // can be told apart from a packet without payload.
  IRtpAudioPacketRenderer::Callback Callback(media::SampleCounter frames = 0) {
    return [this, frames](std::unique_ptr<Packet> p) {
      out.push_back(p ? Bytes(*p) : std::string("<empty>"));
      return frames;
    };
  }
  std::vector<std::string> out;
};

TEST(RtpAudioPacketRendererTest, FactoryByCodec) {
  struct Case {
    int32_t codec;
    int kind;  // 0 none, 1 fragments, 2 missed packets
  };
  for (const Case& c : {Case{media::OPUS, 1}, Case{media::G726, 1}, Case{media::AC_OTHER, 1},
                        Case{media::CompressedPCM, 2}, Case{media::PCM16Fixed, 0}, Case{media::MP3, 0}}) {
    RtpStretchReceiverParams p;
    p.RtpFormat = media::AudioFormat(c.codec, 48000, 2);
    // For the codecs without a renderer r is null, and dynamic_cast of a null pointer gives null,
    // so both checks below hold for kind 0 without a special case.
    auto r = CreateRtpAudioPacketRenderer(p);
    EXPECT_EQ(dynamic_cast<RtpFragmentedPacketRenderer*>(r.get()) != nullptr, c.kind == 1) << c.codec;
    EXPECT_EQ(dynamic_cast<RtpMissedPacketsRenderer*>(r.get()) != nullptr, c.kind == 2) << c.codec;
  }
}

// Covers the three ways to be refused: a codec the renderer doesn't handle, a missing callback,
// and Process() without a successful Init(). The first two messages name the concrete renderer,
// while the third carries the common RtpPacketRenderer prefix.
TEST(RtpAudioPacketRendererTest, InitErrorsNameTheirRenderer) {
  RtpStretchReceiverParams pcm;
  pcm.RtpFormat = media::AudioFormat(media::PCM16Fixed, 48000, 2);
  RtpFragmentedPacketRenderer fragments(pcm);
  RtpMissedPacketsRenderer missed(pcm);
  ErrInfo e1 = fragments.Init([](std::unique_ptr<Packet>) { return media::SampleCounter(0); });
  ErrInfo e2 = missed.Init([](std::unique_ptr<Packet>) { return media::SampleCounter(0); });
  // rfind() with position 0 can match only at the start, so this is a prefix test; the format
  // description after the bracket is left unchecked.
  EXPECT_EQ(e1.GetText().rfind(L"RtpFragmentedPacketRenderer: Can't initialize - invalid audio format (", 0), 0u);
  EXPECT_EQ(e2.GetText().rfind(L"RtpMissedPacketsRenderer: Can't initialize - invalid audio format (", 0), 0u);

  RtpFragmentedPacketRenderer f2(OpusParams());
  RtpMissedPacketsRenderer m2(CompressedPcmParams());
  EXPECT_EQ(f2.Init(nullptr).GetText(), L"RtpFragmentedPacketRenderer: Can't initialize - callback is not set");
  EXPECT_EQ(m2.Init(nullptr).GetText(), L"RtpMissedPacketsRenderer: Can't initialize - callback is not set");
  EXPECT_EQ(f2.Process(Whole(0, 81, "x")).GetText(), L"RtpPacketRenderer: Can't process packet - not initialized yet");
  EXPECT_EQ(m2.Process(Whole(0, 82, "x")).GetText(), L"RtpPacketRenderer: Can't process packet - not initialized yet");
  // A null packet is accepted even before a successful Init(), unlike the real packets above.
  EXPECT_TRUE(f2.Process(nullptr).IsOk());
}

// Nothing may come out before the last fragment arrives. The joined packet then has the first
// fragment's header, including its sequence number 5, followed by the payloads "aa", "bb" and "c"
// in index order.
TEST(RtpAudioPacketRendererTest, FragmentsJoinInOrder) {
  Sink sink;
  RtpFragmentedPacketRenderer r(OpusParams());
  ASSERT_TRUE(r.Init(sink.Callback()).IsOk());
  EXPECT_TRUE(r.Process(Fragment(960, 0, 3, "aa", 5)).IsOk());
  r.Process(Fragment(960, 1, 3, "bb", 6));
  EXPECT_TRUE(sink.out.empty());
  r.Process(Fragment(960, 2, 3, "c", 7));
  ASSERT_EQ(sink.out.size(), 1u);
  std::string expected = Bytes(*Fragment(960, 0, 3, "", 5)).substr(0, kRtpHeaderSize) + "aabbc";
  // The first byte of a fragment also carries the extension bit. The joined packet has no fragment
  // extension left, so only version 2 remains, which is 0x80.
  expected[0] = static_cast<char>(0x80);  // X cleared
  EXPECT_EQ(sink.out[0], expected);
}

// Each block uses its own renderer, so no half-built frame leaks from one case into the next. A
// frame that reaches its last index with a piece missing still produces a packet, but one with the
// header only, so the callback learns that a frame was due.
TEST(RtpAudioPacketRendererTest, IncompleteAndInterruptedFrames) {
  const std::string header = std::string(Bytes(*Whole(960, 81, "")));
  {
    SCOPED_TRACE("0 and 2 of 3: header only");
    Sink sink;
    RtpFragmentedPacketRenderer r(OpusParams());
    r.Init(sink.Callback());
    r.Process(Fragment(960, 0, 3, "aa"));
    r.Process(Fragment(960, 2, 3, "cc"));
    ASSERT_EQ(sink.out.size(), 1u);
    EXPECT_EQ(sink.out[0], header);
  }
  {
    SCOPED_TRACE("a lost packet drops the frame; the rest starts a new one");
    Sink sink;
    RtpFragmentedPacketRenderer r(OpusParams());
    r.Init(sink.Callback());
    r.Process(Fragment(960, 0, 3, "aa"));
    // Null stands for a lost packet and throws away "aa". Fragments 1 and 2 then form a new set
    // that lacks index 0, so the result is again just a header.
    r.Process(nullptr);
    r.Process(Fragment(960, 1, 3, "bb"));
    r.Process(Fragment(960, 2, 3, "cc"));
    ASSERT_EQ(sink.out.size(), 1u);
    EXPECT_EQ(sink.out[0].size(), kRtpHeaderSize);
  }
  {
    SCOPED_TRACE("a newer timestamp discards the older frame silently");
    Sink sink;
    RtpFragmentedPacketRenderer r(OpusParams());
    r.Init(sink.Callback());
    r.Process(Fragment(960, 1, 3, "bb"));
    r.Process(Fragment(1920, 0, 1, "zz"));
    ASSERT_EQ(sink.out.size(), 1u);
    EXPECT_EQ(sink.out[0].substr(kRtpHeaderSize), "zz");
  }
  {
    SCOPED_TRACE("a whole packet passes while a frame is in progress");
    Sink sink;
    RtpFragmentedPacketRenderer r(OpusParams());
    r.Init(sink.Callback());
    r.Process(Fragment(960, 0, 2, "aa"));
    // The whole packet has the same timestamp as the frame being collected, yet it goes straight
    // to the callback and leaves "aa" in place to be joined with "bb" afterwards.
    r.Process(Whole(960, 81, "w"));
    r.Process(Fragment(960, 1, 2, "bb"));
    ASSERT_EQ(sink.out.size(), 2u);
    EXPECT_EQ(sink.out[0].substr(kRtpHeaderSize), "w");
    EXPECT_EQ(sink.out[1].substr(kRtpHeaderSize), "aabb");
  }
}

// Timestamps compare in serial-number order: across the 32-bit wrap a newer frame still discards
// an unfinished older one instead of being joined to it, and an older fragment does not.
TEST(RtpAudioPacketRendererTest, NewerTimestampsAcrossTheWrap) {
  // The first row steps from 0xFFFFFC40 to 0x00000200, which is 0x5C0 or 1472 ticks forward modulo
  // 2^32, although the plain number gets smaller. The last row is the same distance backwards.
  struct Case {
    uint32_t first, second;
    bool discarded;  // the unfinished first frame is dropped by the second's fragment
  } cases[] = {
      {0xFFFFFC40u, 0x00000200u, true},   // wrapped forward
      {0xFFFFFFFFu, 0x00000000u, true},   // the wrap itself
      {0x7FFFFF00u, 0x80000100u, true},   // past the sign bit, no wrap
      {960, 1920, true},                  // plain forward
      {0x00000200u, 0xFFFFFC40u, false},  // backwards across the wrap: older
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    Sink sink;
    RtpFragmentedPacketRenderer r(OpusParams());
    ASSERT_TRUE(r.Init(sink.Callback()).IsOk());
    r.Process(Fragment(c.first, 0, 2, "aa"));
    // This fragment is a complete frame by itself (index 0 of 1), so "zz" comes out only if the
    // renderer has first let go of the unfinished frame.
    r.Process(Fragment(c.second, 0, 1, "zz"));
    ASSERT_EQ(sink.out.size(), 1u);
    // Joined, the set is incomplete and goes on as a header-only packet.
    EXPECT_EQ(sink.out[0].substr(kRtpHeaderSize), c.discarded ? "zz" : "");
  }
}

TEST(RtpAudioPacketRendererTest, FragmentSizesAreBounded) {
  Sink sink;
  RtpFragmentedPacketRenderer r(OpusParams());
  r.Init(sink.Callback());
  // Shorter than the fragment header: dropped, the frame in progress stays.
  r.Process(Fragment(960, 0, 2, "aa"));
  // Built as a normal fragment and then cut to 15 bytes, which is below kRtpFragmentHeaderSize, so
  // its index and count can't be read in full.
  auto runt = Fragment(960, 1, 2, "");
  runt->Resize(15);
  r.Process(std::move(runt));
  r.Process(Fragment(960, 1, 2, "bb"));
  ASSERT_EQ(sink.out.size(), 1u);
  EXPECT_EQ(sink.out[0].substr(kRtpHeaderSize), "aabb");

  // More payload than the count can carry (1 x 1452): the frame is dropped.
  sink.out.clear();
  // 1453 is one byte over the limit for a single fragment, so this probes the boundary itself.
  r.Process(Fragment(1920, 0, 1, std::string(1453, 'x')));
  EXPECT_TRUE(sink.out.empty());
  // A huge count still joins at most 64 KiB.
  for (uint16_t i = 0; i < 46; ++i) r.Process(Fragment(2880, i, 60000, std::string(1452, 'y')));
  EXPECT_TRUE(sink.out.empty());
  // 45 fragments of 1452 bytes make 65340 and still fit in 65536, while the 46th brings the total
  // to 66792. A fresh frame must come through afterwards, which shows that the renderer recovers.
  r.Process(Fragment(3840, 0, 1, "ok"));
  ASSERT_EQ(sink.out.size(), 1u);
}

// One renderer is carried through the whole sequence. After "b" at 480 the next expected timestamp
// is 960, so "c" at 1440 leaves a gap of 480 samples, which is one packet of silence placed before
// it.
TEST(RtpAudioPacketRendererTest, SilenceFillsTimestampGaps) {
  // The last two bytes are 0x01E0, or 480 frames, and the second is the channel count. The
  // inserted packet is expected with timestamp 0 rather than the position of the gap. Its size is
  // 12 header bytes plus these 4.
  const std::string silence480 = Bytes(*Whole(0, 82, "")) + std::string("\x07\x02\x01\xE0", 4);
  Sink sink;
  RtpMissedPacketsRenderer r(CompressedPcmParams());
  EXPECT_EQ(r.GetMaxMissedFrames(), 4u);
  ASSERT_TRUE(r.Init(sink.Callback(480)).IsOk());
  EXPECT_TRUE(r.Process(Whole(0, 82, "a")).IsOk());
  EXPECT_TRUE(r.Process(Whole(480, 82, "b")).IsOk());
  EXPECT_TRUE(r.Process(Whole(1440, 82, "c")).IsOk());
  ASSERT_EQ(sink.out.size(), 4u);
  EXPECT_EQ(sink.out[2], silence480);
  EXPECT_EQ(sink.out[2].size(), 16u);
  EXPECT_EQ(sink.out[3].substr(kRtpHeaderSize), "c");

  // A gap of exactly four packets.
  sink.out.clear();
  // "c" ended at 1440 + 480 = 1920, so a packet at 3840 leaves 1920 samples, exactly 4 x 480. That
  // equals GetMaxMissedFrames() and is still filled: four silences plus "d" make five.
  EXPECT_TRUE(r.Process(Whole(1920 + 1920, 82, "d")).IsOk());
  EXPECT_EQ(sink.out.size(), 5u);

  // Five packets: too many, nothing inserted, the packet still passes.
  sink.out.clear();
  // "d" ended at 4320 and this one starts 2400 later, five packets on and one over the limit.
  ErrInfo err = r.Process(Whole(4320 + 2400, 82, "e"));
  EXPECT_EQ(err.GetText(), L"Too many missed samples: 2400");
  ASSERT_EQ(sink.out.size(), 1u);

  // Backwards: a huge unsigned gap; the next expected timestamp follows the packet.
  sink.out.clear();
  EXPECT_FALSE(r.Process(Whole(100, 82, "f")).IsOk());
  EXPECT_TRUE(r.Process(Whole(580, 82, "g")).IsOk());
  EXPECT_EQ(sink.out.size(), 2u);

  // After a reset the first packet never brings silence.
  sink.out.clear();
  // Reset() forgets the expected timestamp, so 99999 counts as a new start instead of a gap.
  r.Reset();
  EXPECT_TRUE(r.Process(Whole(99999, 82, "h")).IsOk());
  EXPECT_EQ(sink.out.size(), 1u);
  EXPECT_TRUE(r.Process(nullptr).IsOk());
  EXPECT_EQ(sink.out.size(), 1u);
}

// Without codec parameters no silence frame can be described, so the callback gets a null packet
// in its place. The gap is still measured: 10 ms is 480 frames, and 960 - 480 leaves room for one.
TEST(RtpAudioPacketRendererTest, SilenceWithoutParametersIsAnEmptyPacket) {
  RtpStretchReceiverParams p = CompressedPcmParams();
  p.RtpFormat.SetCodecParameters(nullptr);
  p.RtpAudioDataLength = 10;  // the packet length then comes from the data length
  Sink sink;
  RtpMissedPacketsRenderer r(p);
  r.Init(sink.Callback(480));
  r.Process(Whole(0, 82, "a"));
  r.Process(Whole(960, 82, "b"));
  ASSERT_EQ(sink.out.size(), 3u);
  EXPECT_EQ(sink.out[1], "<empty>");
}

// With neither codec parameters nor a data length the gap can't be divided into packets. Process()
// reports that, but "b" is still delivered, hence two entries and no silence.
TEST(RtpAudioPacketRendererTest, UnknownPacketLengthIsReported) {
  RtpStretchReceiverParams p = CompressedPcmParams();
  p.RtpFormat.SetCodecParameters(nullptr);
  Sink sink;
  RtpMissedPacketsRenderer r(p);
  r.Init(sink.Callback(480));
  r.Process(Whole(0, 82, "a"));
  EXPECT_EQ(r.Process(Whole(960, 82, "b")).GetText(), L"Couldn't calculate frame size, RtpContext is corrupted");
  EXPECT_EQ(sink.out.size(), 2u);
}

// Frames is written most significant byte first, so 0x1234 ends up as 12 34 in the last two bytes.
// PCM64Float maps to kind 0.
TEST(RtpAudioPacketRendererTest, FrameHeaderBytes) {
  CompressedPcmFrameHeader h;
  h.SampleKind = CompressedPcmFrameHeader::SampleKindOf(media::PCM32Float);
  h.Channels = 1;
  h.Frames = 0x1234;
  EXPECT_EQ(h.ToBytes(), std::string("\x13\x01\x12\x34", 4));
  EXPECT_EQ(CompressedPcmFrameHeader::SampleKindOf(media::PCM24Fixed), 2);
  EXPECT_EQ(CompressedPcmFrameHeader::SampleKindOf(media::PCM32Fixed), 3);
  EXPECT_EQ(CompressedPcmFrameHeader::SampleKindOf(media::PCM64Float), 0);
}

}  // namespace
}  // namespace Network
