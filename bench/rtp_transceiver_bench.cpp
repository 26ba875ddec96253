/*
 * Packets are built before the timed loop; inside it each one is copied, stamped with a running
 * sequence number and timestamp, and handed to the receiver, so the measured time covers the copy
 * as well as the receiver's work. PCM and Opus share one routine and differ only in the format
 * passed in, and the raw socket case reports through the same counter so that the figures can be
 * set side by side. The latency case does not rely on elapsed time: two transceivers share one
 * fake clock, and the result is a distance in sample frames between the pushed impulse and the
 * pulled one.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/process_log.h"
#include "base_testing/fake_clock.h"
#include "base_testing/wait_until.h"
#include "core/metrics_registry.h"
#include "media/audio_codec_sync.h"
#include "media/library_init.h"
#include "media/opus_parameters.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"
#include "rtp/media_metric_ids.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"
#include "rtp/rtp_stretch_transceiver.h"

// The stretch receiver's packet path (arrival filter, reorder queue, depacketizer or Opus decoder,
// bypass push) for one 10 ms packet of 48 kHz stereo, fed straight into its datagram entry; the
// counter "ppm_of_10ms" is the share of a 10 ms interval (goal: under 1 %, 10000 ppm), and
// "processing_total_us" the receiver's own processing_total_time average. Beside it a raw loopback
// sendto + recvfrom of the same datagram. Then the push-to-pull latency of two transceivers on
// loopback, stepped by 10 ms: "ratio" is the latency over RecvDelay plus one packet (goal: at most 1.0).
namespace {

using namespace std::chrono_literals;
namespace ids = metrics::media_ids;

// The rate flag multiplies 1e-8 by the iterations and divides by the elapsed time; the invert flag
// then turns that over, leaving seconds per iteration divided by 1e-8. An iteration of 2 us gives
// 2e-6 / 1e-8 = 200, which is 200 millionths of 10 ms.
void SetPpmCounter(benchmark::State& state) {
  state.counters["ppm_of_10ms"] =
      benchmark::Counter(1e-8, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The 10 ms Opus frame matches the 480-frame blocks that Payloads() encodes, so one block makes
// one packet.
media::AudioFormat Opus10() {
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  params->FrameSize = media::OpusFrame10;
  params->Application = media::OpusAppAudio;
  params->Bitrate = 64000;
  return media::AudioFormat(media::OPUS, 48000, 2, params);
}

// 100 packets of a 1 kHz tone in the format, headers without sequence numbers.
std::vector<std::vector<uint8_t>> Payloads(const media::AudioFormat& format) {
  std::vector<std::vector<uint8_t>> out;
  std::vector<float> samples(480 * 2);
  auto block = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 480);
  std::shared_ptr<media::IAudioStreamEncoderSync> encoder;
  std::vector<uint8_t> encoded;
  if (format.IsCompressed()) {
    encoder = media::CreateAudioStreamEncoderSync(format.GetCodecType());
    encoder->Init(format);
    // The callback replaces the contents of the local buffer, which the packet loop reads straight
    // after Encode(); this depends on the encoder calling back before Encode() returns.
    encoder->OnEncoded = [&](const uint8_t* bytes, uint64_t n, const media::SampleCounter&) {
      encoded.assign(bytes, bytes + n);
    };
  }
  const uint8_t pt = Network::GetRtpPayloadType(format, Network::RtpProtocolCompressedLavx);
  for (int p = 0; p < 100; ++p) {
    // A period is 48 samples, so each 480-frame packet holds ten whole periods. The tone runs on
    // without a jump between packets, also from packet 99 back to packet 0 when the caller reuses
    // the set.
    for (int i = 0; i < 480; ++i)
      samples[2 * i] = samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * (p * 480 + i) / 48.0));
    block->WriteFloat(samples.data(), 480, 2, false);
    std::vector<uint8_t> packet(Network::kRtpHeaderSize);
    Network::InitRtpHeader(packet.data(), 2);
    Network::SetRtpPayloadType(packet.data(), pt);
    if (encoder) {
      auto memory = std::make_shared<media::AlignedMemoryBuffer>();
      encoder->Encode(memory, *block, 0);
      packet.insert(packet.end(), encoded.begin(), encoded.end());
    } else {
      // 480 frames of two 16-bit channels take 1920 bytes.
      std::vector<uint8_t> pcm(480 * 4);
      block->Read(pcm.data(), 16, false, 2, false);
      packet.insert(packet.end(), pcm.begin(), pcm.end());
    }
    out.push_back(std::move(packet));
  }
  return out;
}

void ReceivePackets(benchmark::State& state, const media::AudioFormat& format) {
  // Declared first and so destroyed last, after the receiver, the manager and the buffers below.
  media::impl::LibraryInitTerm library;
  cmn::SetProcessLog(nullptr);
  metrics::Registry registry;
  auto manager = Network::CreateNetManager(L"bench", true, 0, false);
  auto receiver = Network::RtpStretchReceiver::Create(registry, {{"device_id", "bench"}}, {L"bench"}, manager);
  Network::RtpStretchReceiverParams params;
  params.RtpFormat = format;
  params.RtpAudioDataLength = 10;
  params.StretchBufferType = static_cast<uint32_t>(Network::StretchBufferType::Bypass);
  params.RecvDelay = 20;
  params.RecvDelayMax = 60;
  params.QueueSize = 2;
  params.IpAddress1 = Network::net_testing::FreeUdpLoopbackAddr();
  ErrInfo init = receiver->Init(params);
  if (!init.IsOk()) {
    state.SkipWithError("receiver Init failed");
    return;
  }
  // Built ahead of the loop, so that encoding and tone generation stay out of the measured time.
  const auto payloads = Payloads(format);
  auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM16Fixed, 48000, 2), 480);
  Network::SockAddr from;
  uint16_t seq = 0;
  for (auto _ : state) {
    // The receiver takes ownership of the packet, so each iteration needs a new one; the prepared
    // payload itself is left unchanged for its next use.
    auto packet = Network::Packet::Create(payloads[seq % 100].size());
    packet->Append(payloads[seq % 100].data(), payloads[seq % 100].size());
    Network::SetRtpSequence(packet->Data(), seq);
    // The timestamp counts sample frames, 480 for each packet: sequence number 3 goes with
    // timestamp 1440. Both fields have to be written before the packet is moved away below.
    Network::SetRtpTimestamp(packet->Data(), seq * 480u);
    ++seq;
    receiver->OnDataReceived(nullptr, std::move(packet), from);
    // The pull takes audio out again after each packet, as a playback device would, but its cost
    // is kept out of the result.
    state.PauseTiming();
    receiver->Pull(*out);
    state.ResumeTiming();
  }
  SetPpmCounter(state);
  for (const metrics::MetricFamily& f : registry.Collect()) {
    if (f.name != "Benchmarks") continue;
    for (const metrics::ClientMetric& m : f.metrics) {
      // The two labels may come in any order, so both flags are gathered over the whole label list
      // before the value is looked at.
      bool total = false, net0 = false;
      for (const auto& l : m.labels) {
        total |= l.name == ids::kParamProcessingTotalTime.first && l.value == ids::kParamProcessingTotalTime.second;
        net0 |= l.name == ids::kNetworks[0].first && l.value == ids::kNetworks[0].second;
      }
      // A metric that holds another kind of value yields null here and is passed over. If nothing
      // matches, the counter is simply absent from the report.
      if (const auto* d = std::get_if<metrics::ClientMetric::DurationStat>(&m.value); d && total && net0)
        state.counters["processing_total_us"] = static_cast<double>(d->avg);
    }
  }
  receiver->Deinit();
}

void BM_ReceivePcm(benchmark::State& state) { ReceivePackets(state, media::AudioFormat(media::PCM16Fixed, 48000, 2)); }
void BM_ReceiveOpus(benchmark::State& state) { ReceivePackets(state, Opus10()); }

void BM_RawRecvfrom(benchmark::State& state) {
  Network::net_testing::RawUdpPeer a, b;
  // 12 header bytes and 1920 bytes of PCM make 1932, the size given in the benchmark's name.
  const std::string datagram(12 + 480 * 4, 'x');
  for (auto _ : state) {
    a.SendBytes(b.Addr(), datagram);
    benchmark::DoNotOptimize(b.Receive(1000));
  }
  SetPpmCounter(state);
}

// Push-to-pull latency in audio time: an impulse pushed into A at a block start is found in B's
// pulls; both sides step by 10 ms.
void BM_PushToPullLatency(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  cmn::SetProcessLog(nullptr);
  testing_support::FakeClock clock;
  metrics::Registry registry;
  auto manager = Network::CreateNetManager(L"bench", true, 0, false);
  const Network::SockAddr portA = Network::net_testing::FreeUdpLoopbackAddr();
  const Network::SockAddr portB = Network::net_testing::FreeUdpLoopbackAddr();
  constexpr uint32_t kDelay = 15, kPacketMs = 10;
  // Describes one side. The caller swaps the two ports between A and B, so that what one side
  // sends arrives where the other listens.
  auto info = [&](const wchar_t* name, const Network::SockAddr& recv, const Network::SockAddr& send) {
    Network::RtpIoInfo i;
    i.Name = name;
    i.RtpFormat = media::AudioFormat(media::PCM16Fixed, 48000, 2);
    i.RtpAudioDataLength = kPacketMs;
    i.RecvTransport.IpAddress1 = recv;
    i.RecvTransport.RecvDelay = kDelay;
    i.RecvTransport.RecvDelayMax = 2 * kDelay;
    i.SendTransport.IpAddress1 = send;
    i.ProtocolVersion = Network::RtpProtocolCompressedLavx;
    return i;
  };
  // Overwritten by each iteration, so the counters after the loop show the last one.
  double latencyMs = 0;
  for (auto _ : state) {
    auto a = Network::RtpStretchTransceiver::Create(registry, manager, L"A", clock);
    auto b = Network::RtpStretchTransceiver::Create(registry, manager, L"B", clock);
    if (!a->Init(info(L"A", portA, portB)).IsOk() || !b->Init(info(L"B", portB, portA)).IsOk()) {
      state.SkipWithError("transceiver Init failed");
      return;
    }
    a->Start();
    b->Start();
    auto block = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 480);
    auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 480);
    std::vector<float> samples(960), pulled(960);
    // 20 blocks of silence, 200 ms, go through before the impulse, and 20 blocks from the impulse
    // on are left to find it.
    constexpr int kImpulseBlock = 20;
    int64_t found = -1;
    for (int i = 0; i < 40 && found < 0; ++i) {
      std::fill(samples.begin(), samples.end(), 0.0f);
      if (i == kImpulseBlock) samples[0] = samples[1] = 1.0f;
      block->WriteFloat(samples.data(), 480, 2, false);
      a->PushCapture(*block);
      // Whatever A has sent by now has reached B's stretch buffer before the pull.
      const int64_t packets = int64_t{480} * (i + 1) / 355;
      auto receiver = b->GetReceiver();
      // The wait assumes datagrams of 355 frames, and the integer division counts only full ones.
      // After the first block 480 / 355 = 1, so position 355 is awaited and 125 frames are still
      // with the sender; after the third 1440 / 355 = 4, so 1420. Awaiting every pushed frame
      // would stall on that remainder.
      testing_support::WaitUntil([&] { return receiver->GetSyncPosition() >= packets * 355; });
      // The clock moves only after the data has arrived, so that real network delay does not enter
      // the audio-time result.
      clock.Advance(10ms);
      b->PullPlayback(*out);
      out->ReadFloat(pulled.data(), 2, false);
      // Only the left channel is searched, at half the impulse's height. The position counts
      // frames over all pulls, on the same scale as the pushed blocks.
      for (int k = 0; k < 480 && found < 0; ++k)
        if (pulled[2 * k] > 0.5f) found = int64_t{i} * 480 + k;
    }
    // The impulse was pushed at frame 20 * 480 = 9600. Found in pull 22 at k = 240, it lies at
    // 10800, so 1200 frames or 25 ms later, and the ratio is 25 / (15 + 10) = 1.0. An impulse that
    // never turned up gives -1, and thus a negative ratio.
    latencyMs = found < 0 ? -1 : static_cast<double>(found - kImpulseBlock * 480) / 48.0;
    b->Deinit();
    a->Deinit();
  }
  state.counters["latency_ms"] = latencyMs;
  state.counters["ratio"] = latencyMs / (kDelay + kPacketMs);
}

BENCHMARK(BM_ReceivePcm)->Name("RtpStretchReceiver/packet 10ms s16 stereo");
BENCHMARK(BM_ReceiveOpus)->Name("RtpStretchReceiver/packet 10ms opus stereo");
BENCHMARK(BM_RawRecvfrom)->Name("raw sendto+recvfrom/1932 bytes loopback");
// The iteration count is fixed because the result is in the counters, not in the time per
// iteration.
BENCHMARK(BM_PushToPullLatency)->Name("RtpStretchTransceiver/push-to-pull latency s16 stereo")->Iterations(5);

}  // namespace
