/*
 * Turns pushed PCM into compressed RTP packets. A push goes into the cutter, which calls
 * EncodeFrame for each full frame; the encoder answers through OnEncoded, and SendFrame wraps the
 * bytes into one packet or several fragments for the base class to number and send. All of this
 * runs inside the push, with encodeMutex_ held from the encode through the send. Init builds the
 * chain after the base is up, and the cutter comes last because its presence is what lets pushes
 * through.
 */
#include "rtp_audio_sender_compressed.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "media/audio_codec_type.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_stream_coders.h"

namespace Network {

RtpAudioSenderCompressed::~RtpAudioSenderCompressed() { ReleaseChain(); }

ErrInfo RtpAudioSenderCompressed::Init(const RtpAudioSenderParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpAudioSenderCompressed::Init");
  const media::AudioCodecType type = params.RtpFormat.GetCodecType();
  if (!media::IsValidAudioCodecType(type) || type == media::AudioCodecUndefined)
    return result.SetErrorText(L"Can't initialize RtpAudioSender: audio format is invalid");
  if (!media::IsCompressedAudioCodecType(type))
    return result.SetErrorText(StringFormat(L"Can't init RtpAudioSenderCompressed with the following codec: %ls",
                                            params.RtpFormat.ToString().c_str()));
  // The codec checks above return before this point, so a rejected codec leaves an earlier chain
  // as it was.
  ReleaseChain();
  ErrInfo base = RtpAudioSenderBase::Init(params);
  if (!base.IsOk()) return base;
  base.SetChecked();
  // Runs after the base Init because it works from params_, which this class itself never sets.
  return _initEncoder(params_.RtpFormat);
}

void RtpAudioSenderCompressed::Deinit() {
  RtpAudioSenderBase::Deinit();
  ReleaseChain();
}

void RtpAudioSenderCompressed::ReleaseChain() {
  // The cutter goes first: both push methods test it, so without it no new frame reaches the
  // output buffer or the encoder released below.
  cutter_.reset();
  {
    os::MutexLock lock(encodeMutex_);
    output_ = media::AudioBufferHandle();
    // Cleared so that the first failure after the next Init is logged again.
    encodeFailing_ = false;
  }
  encoder_.reset();
}

std::shared_ptr<media::IAudioStreamEncoderSync> RtpAudioSenderCompressed::MakeEncoder(int32_t codecType) {
  return media::CreateAudioStreamEncoderSync(codecType);
}

ErrInfo RtpAudioSenderCompressed::_initEncoder(const media::AudioFormat& format) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpAudioSenderCompressed::_initEncoder");
  if (!format.IsValid() || !format.IsCompressed())
    return result.SetErrorText(L"Can't initialize encoder with non-compressed format");
  if (!format.GetCodecParameters())
    return result.SetErrorText(L"Can't get codec parameters from compressed audio format.");
  const std::wstring typeName = media::AudioCodecTypeToString(format.GetCodecType());
  const uint32_t maxPayload = params_.GetMaxPayloadSize();
  try {
    if (encoder_) encoder_->Reset();
    encoder_ = MakeEncoder(format.GetCodecType());
    if (!encoder_)
      return result.SetErrorText(L"Encoder of requested type was not created: " + typeName);
    // Every outcome but Ok drops the encoder and returns before a cutter exists, so later pushes
    // are ignored and the sender stays silent.
    switch (InitStreamEncoder(*encoder_, params_)) {
      case StreamCoderSetup::Ok:
        break;
      case StreamCoderSetup::NoFrameSize:
        encoder_.reset();
        return result.SetErrorText(
            StringFormat(L"Init: Encoder %ls reports no frame size", typeName.c_str()));
      case StreamCoderSetup::NoSettings:
      case StreamCoderSetup::Refused:
        Log(0, StringFormat(L"RtpAudioSender \"%ls\": Init: Encoder %ls setup failed", name_.c_str(),
                            typeName.c_str()));
        encoder_.reset();
        return result.SetErrorText(StringFormat(L"Init: Encoder %ls setup failed", typeName.c_str()));
    }
    // Called from within Encode, so encodeMutex_ is already held by EncodeFrame; SendFrame must
    // not take it again.
    encoder_->OnEncoded = [this](const uint8_t* data, uint64_t bytes, const media::SampleCounter& frames) {
      SendFrame(data, bytes, frames.Get());
    };
  } catch (const std::exception& e) {
    encoder_.reset();
    return result.SetErrorText(cmn::Utf8ToWide(e.what()));
  }

  // The encoder is fed float PCM at the rate and channel count of the compressed format.
  media::AudioFormat frameFormat(media::PCM32Float, format.GetSampleFreq(), format.GetNumChans());
  const media::SampleCounter frameSize = encoder_->GetFrameSize().value_or(media::SampleCounter(0));
  {
    os::MutexLock lock(encodeMutex_);
    // A starting size only; EncodeFrame replaces the buffer when the encoder needs more.
    output_ = media::AudioBuffer::CreateWithBytes(format, maxPayload);
  }
  cutter_ = std::make_unique<media::AudioPartitionerPcm>(frameFormat, frameSize);
  cutter_->OnFrame = [this](const media::AudioBuffer& frame, const media::SampleCounter& offset) {
    EncodeFrame(frame, offset);
  };
  return result;
}

std::unique_ptr<Packet> RtpAudioSenderCompressed::CreatePacket(size_t bytes) {
  auto packet = std::make_unique<Packet>(bytes);
  packet->Resize(bytes);
  // A packet shorter than the header is returned without one, since writing it would run past the
  // end.
  if (bytes < kRtpHeaderSize) return packet;
  InitRtpHeader(packet->Data(), 2);
  SetRtpPayloadType(packet->Data(), CompressedStreamPayloadType(params_));
  return packet;
}

void RtpAudioSenderCompressed::DoPush(const media::AudioBuffer& buffer) {
  if (cutter_) cutter_->PushBuffer(buffer);
}

void RtpAudioSenderCompressed::DoPushChannels(const std::vector<float*>& channels, uint32_t frames) {
  // A push whose channel count differs from the stream format is dropped whole, before any metric
  // is touched.
  if (!cutter_ || channels.size() != params_.RtpFormat.GetNumChans()) return;
  OnProcessBegin();
  cutter_->PushChannels(channels.data(), frames);
  // Counts the pushed audio, not the encoded frames: 480 frames at 48000 Hz add 10000 microseconds
  // even if no full frame came out.
  OnProcessEnd(DurationUs(frames));
}

void RtpAudioSenderCompressed::EncodeFrame(const media::AudioBuffer& frame, media::SampleCounter offset) {
  if (!encoder_) return;
  OnEncodeBegin();
  {
    os::MutexLock lock(encodeMutex_);
    // Half as much again as the encoder's largest frame, but at least the payload limit: a largest
    // frame of 3000 bytes asks for 4500.
    const uint64_t need =
        std::max<uint64_t>(encoder_->GetMaxFrameBytes() * 3 / 2, params_.GetMaxPayloadSize());
    if (!output_ || output_->GetCapacity() < need) output_ = media::AudioBuffer::CreateWithBytes(params_.RtpFormat, need);
    // Encode reports progress as a frame count, so zero or less is a failure. The packets leave
    // during this call, which puts their sending inside the measured encoding time.
    const bool encoded = output_ && encoder_->Encode(output_->GetMemory(), frame, offset) > 0;
    if (!encoded && !encodeFailing_)
      Log(0, StringFormat(L"RtpAudioSender \"%ls\": Encode: encoder %ls failed", name_.c_str(),
                          media::AudioCodecTypeToString(params_.RtpFormat.GetCodecType()).c_str()));
    encodeFailing_ = !encoded;
  }
  OnEncodeEnd();
}

void RtpAudioSenderCompressed::SendFrame(const uint8_t* data, uint64_t bytes, int64_t frames) {
  if (!data || bytes == 0) return;
  // The pipe carries any size; a UDP datagram at most kRtpMaxDatagramSize bytes.
  if (bytes + kRtpHeaderSize <= kRtpMaxDatagramSize || params_.UseTcp) {
    auto packet = CreatePacket(bytes + kRtpHeaderSize);
    std::memcpy(packet->Data() + kRtpHeaderSize, data, bytes);
    SendPacket(std::move(packet));
  } else {
    const uint16_t count = GetRtpFragmentCountForFrame(bytes);
    for (uint16_t i = 0; i < count; ++i) {
      // Fragments are cut at fixed offsets, so a receiver can place each one from its index alone.
      const uint64_t start = uint64_t{kRtpMaxFragmentPayload} * i;
      // The last fragment takes what is left, which may be nothing: with 1452-byte fragments, 2904
      // bytes in three fragments give 1452, 1452 and 0.
      const uint64_t n = std::min<uint64_t>(kRtpMaxFragmentPayload, bytes - start);
      // Created at full datagram size and trimmed after the copy, once the real length is known.
      auto packet = CreatePacket(kRtpMaxDatagramSize);
      SetRtpExtension(packet->Data(), true);
      SetRtpFragmentExtension(packet->Data(), i, count);
      std::memcpy(packet->Data() + kRtpFragmentHeaderSize, data + start, n);
      packet->Resize(n + kRtpFragmentHeaderSize);
      SendPacket(std::move(packet));
    }
  }
  // Advanced once, after the last fragment, so all packets of a frame carry the same timestamp.
  if (frames > 0) AdvanceTimestamp(static_cast<uint64_t>(frames));
}

}  // namespace Network
