/*
 * Describes an RTP stream's transport and format, and derives from them the values used to size
 * its packets. The transport is either a pair of addresses or a named pipe, and setting one
 * switches the other off. Packet length in samples and the largest payload come from the codec
 * parameters where the codec has them, otherwise from the configured audio length or fixed limits.
 * The remaining functions map scheme, resampler and sample type numbers to names or related types.
 */
#include "rtp/rtp_io_info.h"

#include <algorithm>
#include <cstdint>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "media/compressed_pcm_parameters.h"
#include "media/opus_parameters.h"
#include "rtp/rtp_io_sync_names.h"

namespace Network {

namespace {
const media::impl::LibraryInitTerm g_libraryRef;

void SetAddress(SockAddr& address, const std::wstring& host, int port) {
  if (host.empty())
    address.Clear();
  else
    address.Set(host, port);
}

// A number that is not in the table gives an empty string, not an error.
template <size_t N>
std::wstring NameOf(const Corvane::Core::RtpIoSyncName (&names)[N], int32_t number) {
  for (const auto& n : names)
    if (n.number == number) return n.name;
  return {};
}

}  // namespace

void RtpTransportInfo::SetAddresses(const std::wstring& host1, const std::wstring& host2, int port) {
  SetAddress(IpAddress1, host1, port);
  SetAddress(IpAddress2, host2, port);
  PipeManager = nullptr;
  UseTcp = false;
}

void RtpTransportInfo::SetPipe(PacketPipeManager* manager, const std::wstring& pipeId) {
  IpAddress1.Clear();
  IpAddress2.Clear();
  UseTcp = true;
  PipeManager = manager;
  PipeId = pipeId;
}

// A pipe needs both its manager and an id; for addresses one of the two is enough.
bool RtpTransportInfo::IsValid() const {
  if (UseTcp) return PipeManager != nullptr && !PipeId.empty();
  return IpAddress1.IsAddrSet() || IpAddress2.IsAddrSet();
}

bool RtpTransportInfo::operator==(const RtpTransportInfo& o) const {
  return IpAddress1 == o.IpAddress1 && IpAddress2 == o.IpAddress2 && RecvDelay == o.RecvDelay &&
         RecvDelayMax == o.RecvDelayMax && UseTcp == o.UseTcp && PipeId == o.PipeId &&
         PipeManager == o.PipeManager;
}

// No value means that neither the codec nor the configuration gives a length. Zero is possible
// too, for Opus without a set frame size, so callers have to allow for both.
std::optional<uint32_t> RtpTransportContext::GetPacketSamples() const {
  // The local shared pointer keeps the parameters alive while the plain pointers from AsOpus and
  // AsCompressedPcm are used.
  const std::shared_ptr<media::CodecParameters> pars = RtpFormat.GetCodecParameters();
  const uint32_t rate = RtpFormat.GetSampleFreq();
  if (RtpFormat.GetCodecType() == media::OPUS && pars && pars->AsOpus()) {
    // Without a frame size ("Default") this side sends the codec's default frame.
    const int64_t us = pars->AsOpus()->EncoderFrameSizeToMicroseconds();
    // At 48000 Hz a frame of 2500 microseconds gives 48 * 2500 / 1000 = 120 samples.
    return us > 0 ? static_cast<uint32_t>(int64_t{rate / 1000} * us / 1000) : 0;
  }
  // A length past 32 bits of frames is as long as they go, not wrapped into a short one.
  const auto frames = [](uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)); };
  if (RtpFormat.GetCodecType() == media::CompressedPCM && pars && pars->AsCompressedPcm())
    return frames(uint64_t{rate / 1000} * pars->AsCompressedPcm()->FrameLengthMs);
  // Multiplying before dividing keeps rates that are not whole thousands exact: 44100 * 10 / 1000
  // is 441, where 44 * 10 would give 440.
  if (RtpAudioDataLength) return frames(uint64_t{rate} * *RtpAudioDataLength / 1000);
  return std::nullopt;
}

// An unknown length and a zero length both fall back to 10 ms, which is 480 samples at 48000 Hz,
// so callers do not get zero for a usable rate.
uint32_t RtpTransportContext::GetPacketSamplesOrTenMs() const {
  const uint32_t packet = GetPacketSamples().value_or(0);
  return packet != 0 ? packet : RtpFormat.GetSampleFreq() / 100;
}

uint32_t RtpTransportContext::GetMaxPayloadSize() const {
  constexpr uint32_t kUdpPayload = 1420;
  constexpr uint32_t kUnknownPayload = 1460;
  // Up to this protocol version the format plays no part and the UDP limit applies.
  if (ProtocolVersion <= RtpProtocolMultiPcm) return kUdpPayload;
  const media::AudioCodecType type = RtpFormat.GetCodecType();
  if (media::IsPcmAudioCodecType(type)) {
    // Over TCP with a known length the result is one whole packet, which may exceed the UDP limit:
    // 10 ms at 48000 Hz with 4-byte frames is 480 * 4 = 1920 bytes.
    if (!UseTcp || !RtpAudioDataLength) return kUdpPayload;
    const uint64_t frames = uint64_t{RtpFormat.GetSampleFreq()} * RtpAudioDataLength.value() / 1000;
    return static_cast<uint32_t>(uint64_t{RtpFormat.GetFrameBytes()} * frames);
  }
  if (!media::IsCompressedAudioCodecType(type)) return kUnknownPayload;
  const std::shared_ptr<media::CodecParameters> pars = RtpFormat.GetCodecParameters();
  switch (type) {
    case media::OPUS:
      if (pars && pars->AsOpus()) return pars->AsOpus()->MaxEncodedLength;
      return kUnknownPayload;
    case media::CompressedPCM: {
      const media::CompressedPcmAudioCodecParameters* pcm = pars ? pars->AsCompressedPcm() : nullptr;
      if (!pcm) return kUdpPayload;
      const uint64_t bytes =
          static_cast<uint64_t>(media::GetSampleTypeInfo(pcm->PcmCodecType).bytesPerSample);
      const uint64_t frames = uint64_t{RtpFormat.GetSampleFreq()} * pcm->FrameLengthMs / 1000;
      const uint64_t encoded = RtpFormat.GetNumChans() * bytes * frames + 2;
      const uint64_t limit = UseTcp ? pcm->MaxEncodedLength : kUdpPayload;
      // Two channels of 2-byte samples at 48000 Hz need 2 * 2 * 240 + 2 = 962 bytes for 5 ms,
      // which fits. For 10 ms it is 1922, which UDP cuts to 1420 and TCP to the codec's own
      // maximum.
      return static_cast<uint32_t>(std::min(encoded, limit));
    }
    case media::G726:
      return kUdpPayload;
    default:
      return kUnknownPayload;
  }
}

std::wstring RtpTransportContext::ToString() const {
  std::wstring text =
      StringFormat(L"[%ls], transport=%ls, protocol=%d, sync=[%ls:%ls]", RtpFormat.ToString().c_str(),
                   PipeManager ? L"TCP" : L"UDP", static_cast<int>(ProtocolVersion),
                   RtpSyncSchemeName(RtpIoSyncParams.Scheme).c_str(),
                   RtpResamplerTypeName(RtpIoSyncParams.ResamplerType).c_str());
  if (RtpAudioDataLength)
    text = StringFormat(L"%ls, rtp_frame=[%dms]", text.c_str(), static_cast<int>(*RtpAudioDataLength));
  return text;
}

bool RtpIoInfo::operator==(const RtpIoInfo& o) const {
  // The casts select the comparison of the base class. The other fields are listed by hand, so a
  // new field must be added here or a change in it will go unnoticed.
  return static_cast<const RtpTransportInfo&>(*this) == static_cast<const RtpTransportInfo&>(o) &&
         ProtocolVersion == o.ProtocolVersion && RtpSyncProtocolVersion == o.RtpSyncProtocolVersion &&
         RtpFormat == o.RtpFormat && PayloadType == o.PayloadType &&
         RtpAudioDataLength == o.RtpAudioDataLength && RtpIoSyncParams == o.RtpIoSyncParams &&
         Name == o.Name && RecvTransport == o.RecvTransport && SendTransport == o.SendTransport &&
         ReservedList == o.ReservedList && SyncSend == o.SyncSend && SendQueueSize == o.SendQueueSize &&
         AutoReopenSockets == o.AutoReopenSockets && RecvResampleOnPull == o.RecvResampleOnPull &&
         SendResampleOnPull == o.SendResampleOnPull && AltStretchMapping == o.AltStretchMapping &&
         InitReceiver == o.InitReceiver && InitSender == o.InitSender && AcceptedSenders == o.AcceptedSenders;
}

// Unlisted schemes mean Bypass. This mapping and the PTP one below differ on purpose-bearing
// values: scheme 1 gives Channels only here, and scheme 10 gives Soxr only there.
StretchBufferType StretchTypeForScheme(int32_t scheme) {
  switch (scheme) {
    case 1:
      return StretchBufferType::Channels;
    case 2:
    case 6:
      return StretchBufferType::Soxr;
    default:
      return StretchBufferType::Bypass;
  }
}

StretchBufferType PtpStretchTypeForScheme(int32_t scheme) {
  switch (scheme) {
    case 2:
    case 6:
    case 10:
      return StretchBufferType::Soxr;
    default:
      return StretchBufferType::Bypass;
  }
}

std::wstring RtpSyncSchemeName(int32_t scheme) { return NameOf(Corvane::Core::kRtpSyncSchemeNames, scheme); }

std::wstring RtpResamplerTypeName(int32_t type) {
  return NameOf(Corvane::Core::kRtpResamplerTypeNames, type);
}

// Label values are UTF-8, so the wide device name is converted first.
metrics::Labels MakeDeviceLabels(const std::wstring& name) { return {{"device_id", cmn::WideToUtf8(name)}}; }

}  // namespace Network

namespace media {

// Within 3 to 21 the odd numbers are the LSB-first types; each has its counterpart one number
// higher.
bool IsLsbFirstPcmType(int32_t type) { return type >= 3 && type <= 21 && (type % 2) == 1; }

// Turns an even type from 4 to 22 into the odd one below it, so 4 becomes 3 and 22 becomes 21.
// Other values, including types that are LSB-first already, come back unchanged.
AudioCodecType ToLsbFirstType(int32_t type) {
  if (type >= 4 && type <= 22 && type % 2 == 0) return static_cast<AudioCodecType>(type - 1);
  return static_cast<AudioCodecType>(type);
}

}  // namespace media
