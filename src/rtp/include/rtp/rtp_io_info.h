#pragma once
// Description of an RTP audio stream pair: how each direction is carried, what the stream holds,
// and the helpers that derive packet sizes and texts from it. Plain value records.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/metrics_labels.h"
#include "media/audio_format.h"
#include "net/sock_addr.h"
#include "rtp/rtp_io_sync_params.h"

namespace Network {

class PacketPipeManager;
// Applied by a sender to every packet before sending.
class IRtpPacketTransformer;

// One direction: two UDP addresses (to bind when receiving, destinations when sending) or a
// named packet pipe of the TCP link.
struct RtpTransportInfo {
  SockAddr IpAddress1;
  SockAddr IpAddress2;
  bool SyncSend = true;
  uint32_t SendQueueSize = 100;
  bool UseTcp = false;
  PacketPipeManager* PipeManager = nullptr;  // not owned
  std::wstring PipeId;
  uint32_t RecvDelay = 5;     // ms
  uint32_t RecvDelayMax = 9;  // ms

  // UDP transport; an empty host leaves its address unset. Resolution failures are not reported.
  void SetAddresses(const std::wstring& host1, const std::wstring& host2, int port);
  void SetPipe(PacketPipeManager* manager, const std::wstring& pipeId);
  bool IsValid() const;
  // SyncSend and SendQueueSize are not compared.
  bool operator==(const RtpTransportInfo& other) const;
  bool operator!=(const RtpTransportInfo& other) const { return !(*this == other); }
};

enum RtpPayloadProtocolVersion : uint32_t {
  RtpProtocolLegacy = 0,
  RtpProtocolLegacyCorrection = 1,
  RtpProtocolMultiPcm = 2,
  RtpProtocolCompressed = 3,
  RtpProtocolCompressedPcm = 4,
  RtpProtocolCompressedLavx = 5,
};

struct RtpTransportContext : RtpTransportInfo {
  uint32_t ProtocolVersion = RtpProtocolCompressedLavx;
  uint32_t RtpSyncProtocolVersion = 1;
  media::AudioFormat RtpFormat;
  std::optional<uint32_t> RtpAudioDataLength;  // ms of audio per packet
  std::optional<uint16_t> PayloadType;
  ::Corvane::Core::RtpIoSyncParams RtpIoSyncParams;

  // Sample frames in one packet; empty when neither the codec parameters nor the data length say.
  std::optional<uint32_t> GetPacketSamples() const;
  // Frames of one packet, or of 10 ms at the stream's rate when the stream does not say.
  uint32_t GetPacketSamplesOrTenMs() const;
  // Largest payload of one packet; never throws. A PCM stream over the pipe without
  // RtpAudioDataLength, and compressed PCM without its parameters, answer 1420; Opus without its
  // parameters 1460.
  uint32_t GetMaxPayloadSize() const;
  std::wstring ToString() const;
};

struct RtpIoInfo : RtpTransportContext {
  std::wstring Name;
  RtpTransportInfo RecvTransport;
  RtpTransportInfo SendTransport;
  uint32_t ReservedValue = 0;  // not compared
  std::vector<std::optional<int32_t>> ReservedList;
  bool SyncSend = true;
  uint32_t SendQueueSize = 100;
  bool AutoReopenSockets = false;
  bool RecvResampleOnPull = false;
  bool SendResampleOnPull = false;
  std::shared_ptr<IRtpPacketTransformer> PacketTransformer;  // not compared
  bool AltStretchMapping = false;
  bool InitReceiver = true;
  bool InitSender = true;
  // Hosts whose RTP the receiver plays besides those of SendTransport (only the address counts):
  // every configured server and the peer of the live server link.
  std::vector<SockAddr> AcceptedSenders;

  bool operator==(const RtpIoInfo& other) const;
  bool operator!=(const RtpIoInfo& other) const { return !(*this == other); }
};

enum class StretchBufferType : uint32_t { DD = 0, Soxr = 1, Bypass = 2, Channels = 3 };

StretchBufferType StretchTypeForScheme(int32_t scheme);
StretchBufferType PtpStretchTypeForScheme(int32_t scheme);

// Names of the sync schemes and resampler types as the stream texts show them; empty when unknown.
std::wstring RtpSyncSchemeName(int32_t scheme);
std::wstring RtpResamplerTypeName(int32_t type);

// {"device_id": UTF-8 of the name}.
metrics::Labels MakeDeviceLabels(const std::wstring& name);

}  // namespace Network

namespace media {
// The PCM types of 16 bits and more stored least-significant byte first.
bool IsLsbFirstPcmType(int32_t type);
// The LSB-first form of an MSB-first PCM type; every other value unchanged.
AudioCodecType ToLsbFirstType(int32_t type);
}  // namespace media
