/*
 * Wraps libopus as a synchronous encoder and decoder for PCM audio buffers. Init validates the
 * format, fills in multistream defaults and creates either a plain codec for one or two channels
 * or a multistream codec for more; later calls pick the matching library function by which handle
 * is set. Encode and Decode first run their Prepare method, which checks the arguments and sets up
 * a float conversion buffer for sample types Opus does not take directly. Both return the number
 * of frames processed, with 0 for a refusal or failure. Calls made before a successful Init are
 * answered with neutral or error values.
 */
#include "media/audio_codec_sync_opus.h"

#include <opus/opus.h>
#include <opus/opus_multistream.h>

#include <algorithm>
#include <exception>
#include <string>

#include "media/opus_parameters.h"

namespace opus {

// A failed creation call of the Opus library; caught by Init.
class ErrorException : public std::exception {
 public:
  // The message is copied into a string at construction, so what() has nothing left to do that
  // could throw.
  explicit ErrorException(int code) : code_(code), text_(opus_strerror(code)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  int GetCode() const { return code_; }

 private:
  int code_;
  std::string text_;
};

}  // namespace opus

namespace media {

// Init sets exactly one of single and multi, and the destructor frees it. The struct stays behind
// one owning pointer, because a copy would destroy the same handle twice.
struct OpusEncoderState {
  int rate = 0;
  int channels = 0;
  int maxPacketBytes = 1472;
  OpusEncoder* single = nullptr;
  OpusMSEncoder* multi = nullptr;

  ~OpusEncoderState() {
    if (single) opus_encoder_destroy(single);
    if (multi) opus_multistream_encoder_destroy(multi);
  }
  // The arguments end up in a C variadic function, which cannot convert them. Callers must pass
  // the exact type the request expects, which is why they cast to opus_int32 or hand over a
  // pointer to one.
  template <typename... Args>
  int Ctl(int request, Args... args) const {
    if (single) return opus_encoder_ctl(single, request, args...);
    if (multi) return opus_multistream_encoder_ctl(multi, request, args...);
    return OPUS_INVALID_STATE;
  }
};

// As on the encoder side, one of single and multi is set. A frameSize of 0 means that no packet
// length was configured, and Decode then has to find the length of a loss by other means.
struct OpusDecoderState {
  int rate = 0;
  int channels = 0;
  int64_t frameSize = 0;
  OpusDecoder* single = nullptr;
  OpusMSDecoder* multi = nullptr;
  OpusRepacketizer* repacketizer = nullptr;

  ~OpusDecoderState() {
    if (single) opus_decoder_destroy(single);
    if (multi) opus_multistream_decoder_destroy(multi);
    if (repacketizer) opus_repacketizer_destroy(repacketizer);
  }
};

namespace {

// One stream per channel when nothing says otherwise; written into the format's own parameters.
void ApplyMultistreamDefaults(OpusAudioCodecParameters& params, uint32_t channels) {
  // Applies only when both streams and mapping are unset, so a partial setup is left for
  // IsValidForChannels to judge. Three channels become 3 streams, 0 coupled, mapping 0, 1, 2.
  if (channels > 2 && params.Streams == 0 && params.ChannelMapping.empty()) {
    params.Streams = channels;
    params.CoupledStreams = 0;
    params.ChannelMapping.resize(channels);
    for (uint32_t i = 0; i < channels; ++i) params.ChannelMapping[i] = static_cast<uint8_t>(i);
  }
}

// Multiplying before the last division keeps fractions of a millisecond: 2500 us at 8000 Hz is
// 2500 * 8 / 1000 = 20 frames. The rate is cut to whole kilohertz first, which is exact for the
// rates Opus supports.
int64_t FramesOf(int64_t us, uint32_t rate) { return us > 0 ? us * (rate / 1000) / 1000 : 0; }

// The configured frame: 0 for "Default", whose packets may be of any length.
int64_t FrameSizeFor(const OpusAudioCodecParameters& params, uint32_t rate) {
  return FramesOf(params.FrameSizeToMicroseconds(), rate);
}

}  // namespace

AudioEncoderSyncOpus::AudioEncoderSyncOpus() = default;
AudioEncoderSyncOpus::~AudioEncoderSyncOpus() = default;

void AudioEncoderSyncOpus::Deinit() {
  Close();
  inputType_ = AudioCodecUndefined;
  position_ = 0;
  conversion_ = AudioBufferHandle();
}

// Clears the signal history but keeps the encoder open with its settings and frame size, unlike
// Deinit, which needs a new Init afterwards.
void AudioEncoderSyncOpus::Reset() {
  ResetCodecState();
  position_ = 0;
  conversion_ = AudioBufferHandle();
}

void AudioEncoderSyncOpus::Close() {
  state_.reset();
  // A frame size of 0 is what GetFrameSize reports for a closed encoder, and PrepareEncode refuses
  // it as well.
  frameSize_ = 0;
}

// A format that fails the first checks leaves an already open encoder running. From Close onwards
// the old encoder is gone, whatever the result.
bool AudioEncoderSyncOpus::Init(const AudioFormat& format) {
  if (!format.IsValid() || format.GetCodecType() != OPUS) return false;
  const uint32_t rate = format.GetSampleFreq(), channels = format.GetNumChans();
  auto base = format.GetCodecParameters();
  if (!base) return false;
  Close();
  auto* params = base->AsOpus();
  if (!params) return false;
  ApplyMultistreamDefaults(*params, channels);
  if (!params->IsValidForChannels(channels)) return false;

  try {
    // The new state stays local until creation has succeeded, so a throw frees a half-built one
    // through its destructor and state_ remains empty.
    auto state = std::make_unique<OpusEncoderState>();
    state->rate = static_cast<int>(rate);
    state->channels = static_cast<int>(channels);
    int error = OPUS_OK;
    // One Opus stream carries at most two channels; more need the multistream API with a stream
    // layout.
    if (channels <= 2) {
      state->single = opus_encoder_create(state->rate, state->channels, params->Application, &error);
    } else {
      state->multi = opus_multistream_encoder_create(state->rate, state->channels, params->Streams,
                                                     params->CoupledStreams, params->ChannelMapping.data(),
                                                     params->Application, &error);
    }
    if (error != OPUS_OK) throw opus::ErrorException(error);
    if (!state->single && !state->multi) throw opus::ErrorException(OPUS_ALLOC_FAIL);
    state_ = std::move(state);
  } catch (const opus::ErrorException&) {
    return false;
  }

  // Opus takes the packet limit as a signed int, so larger values are cut to INT32_MAX before the
  // cast.
  state_->maxPacketBytes = static_cast<int>(std::min<uint32_t>(params->MaxEncodedLength, INT32_MAX));
  // Error correction follows the expected loss alone: any percentage above 0 turns it on. The
  // results of these two requests are not checked, so a refusal here does not fail Init.
  state_->Ctl(OPUS_SET_INBAND_FEC_REQUEST, params->PacketsLossPercents > 0 ? 1 : 0);
  state_->Ctl(OPUS_SET_PACKET_LOSS_PERC_REQUEST, static_cast<opus_int32>(params->PacketsLossPercents));
  // DTX is switched only if the signal type was accepted first. With DTX the encoder is told to
  // expect voice, otherwise it chooses by itself.
  if (params->DTX) {
    if (state_->Ctl(OPUS_SET_SIGNAL_REQUEST, static_cast<opus_int32>(OPUS_SIGNAL_VOICE)) == OPUS_OK)
      state_->Ctl(OPUS_SET_DTX_REQUEST, 1);
  } else {
    if (state_->Ctl(OPUS_SET_SIGNAL_REQUEST, static_cast<opus_int32>(OPUS_AUTO)) == OPUS_OK)
      state_->Ctl(OPUS_SET_DTX_REQUEST, 0);
  }
  // From here on a refused setting fails Init. frameSize_ is still 0 at that point, so Encode
  // refuses to run on a half-configured encoder.
  if (state_->Ctl(OPUS_SET_COMPLEXITY_REQUEST, static_cast<opus_int32>(params->Complexity)) != OPUS_OK)
    return false;
  if (state_->Ctl(OPUS_SET_BITRATE_REQUEST, static_cast<opus_int32>(params->Bitrate)) != OPUS_OK)
    return false;
  if (state_->Ctl(OPUS_SET_VBR_REQUEST, static_cast<opus_int32>(params->VBR ? 1 : 0)) != OPUS_OK)
    return false;
  if (params->VBR && state_->Ctl(OPUS_SET_VBR_CONSTRAINT_REQUEST,
                                 static_cast<opus_int32>(params->VbrConstraint ? 1 : 0)) != OPUS_OK)
    return false;
  // The encoder needs a definite length, so the default setting gives a real frame here (10 ms,
  // 480 frames at 48 kHz), whereas FrameSizeFor gives the decoder 0.
  frameSize_ = FramesOf(params->EncoderFrameSizeToMicroseconds(), rate);
  return true;
}

void AudioEncoderSyncOpus::ResetCodecState() {
  if (state_) state_->Ctl(OPUS_RESET_STATE);
}

std::vector<AudioCodecType> AudioEncoderSyncOpus::GetSupportedInputTypes() const {
  return {PCM32Float, PCM16Fixed};
}

// Accepts only a whole number of frames behind the offset. With frames of 480, an input of 1440 at
// offset 480 leaves 960 and passes, while 700 at offset 0 is refused.
bool AudioEncoderSyncOpus::PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>& output,
                                         const AudioBuffer& input, SampleCounter offset) {
  if (!state_ || frameSize_ <= 0 || !output || offset < 0 || !input.IsPcm() || !input.GetFormat())
    return false;
  if (input.GetChannelCount() != static_cast<uint32_t>(state_->channels)) return false;
  const int64_t n = input.GetFrameCount() - offset;
  if (n < frameSize_ || n % frameSize_ != 0) return false;
  const AudioCodecType type = input.GetCodecType();
  if (type == PCM32Float || type == PCM16Fixed) {
    inputType_ = type;
    // Encode takes the conversion path whenever conversion_ is set, so a buffer left from an
    // earlier call has to go.
    conversion_ = AudioBufferHandle();
  } else {
    inputType_ = PCM32Float;
    // The buffer covers the whole remaining input, because Encode converts each frame to its own
    // position in it. It is reused while the length stays the same.
    if (!conversion_ || conversion_->GetFrameCount() != n) {
      AudioFormat floatFormat(*input.GetFormat());
      floatFormat.SetCodecType(PCM32Float);
      conversion_ = AudioBuffer::CreateWithFrames(floatFormat, n);
      if (!conversion_) return false;
    }
  }
  // Room for the worst case, one full-size packet per frame. Encode lets Opus write behind the
  // current size and calls Resize afterwards, so this space must exist beforehand.
  const uint64_t reserve =
      static_cast<uint64_t>(n / frameSize_) * static_cast<uint64_t>(state_->maxPacketBytes);
  return output->Reserve(reserve);
}

// The lookahead is counted in samples per channel. A closed encoder reports 0, a failed query -1.
std::optional<SampleCounter> AudioEncoderSyncOpus::GetDelay() const {
  if (!state_) return SampleCounter(0);
  opus_int32 lookahead = 0;
  if (state_->Ctl(OPUS_GET_LOOKAHEAD_REQUEST, &lookahead) != OPUS_OK) return SampleCounter(-1);
  return SampleCounter(lookahead);
}

// Codes the input frame by frame and returns the frames coded. A failure in the middle returns 0
// even though earlier packets may already have gone to OnEncoded.
SampleCounter AudioEncoderSyncOpus::Encode(const std::shared_ptr<AlignedMemoryBuffer>& output,
                                           const AudioBuffer& input, SampleCounter offset) {
  if (!PrepareEncode(output, input, offset)) return 0;
  const int64_t n = input.GetFrameCount() - offset;
  output->Resize(0);
  position_ = 0;
  const int frame = static_cast<int>(frameSize_);
  while (position_ < n) {
    const uint8_t* source;
    if (conversion_) {
      if (conversion_->ConvertFrom(input, position_, offset + position_, frameSize_) != frameSize_) return 0;
      source = conversion_->GetFramePointer(position_);
    } else {
      source = input.GetFramePointer(offset + position_);
    }
    if (!source) return 0;
    // With a callback, each packet is written to the start of the buffer and overwrites the one
    // before, so the callback must use the data before it returns. Without one, packets are
    // appended back to back.
    uint8_t* dst = OnEncoded ? output->GetData() : output->GetData() + output->GetSize();
    const int room = state_->maxPacketBytes;
    int bytes;
    if (inputType_ == PCM16Fixed) {
      const auto* pcm = reinterpret_cast<const opus_int16*>(source);
      bytes = state_->single ? opus_encode(state_->single, pcm, frame, dst, room)
                             : opus_multistream_encode(state_->multi, pcm, frame, dst, room);
    } else {
      const auto* pcm = reinterpret_cast<const float*>(source);
      bytes = state_->single ? opus_encode_float(state_->single, pcm, frame, dst, room)
                             : opus_multistream_encode_float(state_->multi, pcm, frame, dst, room);
    }
    // The length is read back from the packet itself, since one packet can hold several Opus
    // frames: six of 960 samples make 5760. A negative library code passes through unchanged.
    int64_t frames = bytes;
    if (bytes > 0) {
      const int count = opus_packet_get_nb_frames(dst, bytes);
      frames = count > 0 ? int64_t{count} * opus_packet_get_samples_per_frame(dst, state_->rate) : count;
    }
    if (bytes <= 0 || frames <= 0) {
      // A length of 0 tells the callback about the failure, and the frame count then carries the
      // Opus error code, or 0 if nothing was produced.
      if (OnEncoded) OnEncoded(dst, 0, SampleCounter(frames));
      output->Resize(0);
      return 0;
    }
    if (OnEncoded) {
      // The size is set before the call so that the output buffer describes exactly this packet
      // while the callback runs.
      output->Resize(static_cast<uint64_t>(bytes));
      OnEncoded(dst, static_cast<uint64_t>(bytes), SampleCounter(frames));
    } else {
      output->Resize(output->GetSize() + static_cast<uint64_t>(bytes));
    }
    position_ = position_ + frames;
  }
  return position_;
}

// Returns the Opus status, so success is 0 and not the new rate. The change applies to the open
// encoder and is not written back to the format's parameters.
int AudioEncoderSyncOpus::SetBitrate(int bitsPerSecond) {
  if (!state_) return -1;
  return state_->Ctl(OPUS_SET_BITRATE_REQUEST, static_cast<opus_int32>(bitsPerSecond));
}

int AudioEncoderSyncOpus::GetBitrate() const {
  if (!state_) return -1;
  opus_int32 rate = 0;
  return state_->Ctl(OPUS_GET_BITRATE_REQUEST, &rate) == OPUS_OK ? rate : -1;
}

// The size of a frame at the current bit rate, for example 480 * 8000 / 48000 = 80 bytes at 64
// kbit/s. PrepareEncode reserves by maxPacketBytes instead, because a single packet may be larger
// than this.
uint64_t AudioEncoderSyncOpus::GetMaxFrameBytes() const {
  if (!state_ || state_->rate <= 0) return 0;
  const int bitrate = GetBitrate();
  if (bitrate <= 0) return 0;
  return static_cast<uint64_t>(frameSize_.Get()) * static_cast<uint64_t>(bitrate / 8) /
         static_cast<uint64_t>(state_->rate);
}

bool AudioEncoderSyncOpus::IsInbandFecEnabled() const {
  opus_int32 on = 0;
  return state_ && state_->Ctl(OPUS_GET_INBAND_FEC_REQUEST, &on) == OPUS_OK && on != 0;
}

// ---- decoder ----

AudioDecoderSyncOpus::AudioDecoderSyncOpus() = default;
AudioDecoderSyncOpus::~AudioDecoderSyncOpus() = default;

bool AudioDecoderSyncOpus::Init(const AudioFormat& format) {
  if (!format.IsValid() || format.GetCodecType() != OPUS) return false;
  format_ = format;
  const uint32_t rate = format.GetSampleFreq(), channels = format.GetNumChans();
  auto base = format.GetCodecParameters();
  auto* params = base ? base->AsOpus() : nullptr;
  if (!params) return false;
  ApplyMultistreamDefaults(*params, channels);
  // The stored format may share its parameters with the argument or hold its own. If they are
  // shared, the second call changes nothing, because Streams is already set.
  if (auto* own = format_.GetCodecParameters() ? format_.GetCodecParameters()->AsOpus() : nullptr)
    ApplyMultistreamDefaults(*own, channels);
  if (!params->IsValidForChannels(channels)) return false;
  try {
    auto state = std::make_unique<OpusDecoderState>();
    state->rate = static_cast<int>(rate);
    state->channels = static_cast<int>(channels);
    int error = OPUS_OK;
    if (channels <= 2) {
      state->single = opus_decoder_create(state->rate, state->channels, &error);
    } else {
      state->multi =
          opus_multistream_decoder_create(state->rate, state->channels, params->Streams,
                                          params->CoupledStreams, params->ChannelMapping.data(), &error);
      if (error == OPUS_OK) {
        state->repacketizer = opus_repacketizer_create();
        if (!state->repacketizer) throw opus::ErrorException(OPUS_ALLOC_FAIL);
        opus_repacketizer_init(state->repacketizer);
      }
    }
    // Checked after both branches, so it covers the plain and the multistream decoder alike.
    if (error != OPUS_OK) throw opus::ErrorException(error);
    if (!state->single && !state->multi) throw opus::ErrorException(OPUS_ALLOC_FAIL);
    state->frameSize = FrameSizeFor(*params, rate);
    state_ = std::move(state);
  } catch (const opus::ErrorException&) {
    // A failed creation also drops a decoder left from an earlier Init.
    state_.reset();
    return false;
  }
  return true;
}

// Forgets the signal history but keeps rate, channels and configured frame size, so decoding can
// go on without a new Init.
void AudioDecoderSyncOpus::Reset() {
  if (state_) {
    if (state_->single) opus_decoder_ctl(state_->single, OPUS_RESET_STATE);
    if (state_->multi) opus_multistream_decoder_ctl(state_->multi, OPUS_RESET_STATE);
    if (state_->repacketizer) opus_repacketizer_init(state_->repacketizer);
  }
  conversion_ = AudioBufferHandle();
}

std::vector<AudioCodecType> AudioDecoderSyncOpus::GetSupportedOutputTypes() const {
  return {PCM32Float, PCM16Fixed};
}

SampleCounter AudioDecoderSyncOpus::GetFrameSamples(const uint8_t* data, uint64_t bytes) const {
  if (!state_) return 0;
  // Zero bytes stand for a lost packet and come with a null pointer, so this test has to precede
  // the one for null data.
  if (bytes == 0) return state_->frameSize;
  if (!data || bytes > INT32_MAX) return 0;
  const auto length = static_cast<opus_int32>(bytes);
  // Multistream packets join several streams in a framing that this parser does not expect, so the
  // full check is limited to the plain decoder. For them the first stream gives the length.
  if (state_->single) {
    // Full parse so that a packet with inconsistent frame lengths is refused as well.
    const unsigned char* frames[48];
    opus_int16 sizes[48];
    if (opus_packet_parse(data, length, nullptr, frames, sizes, nullptr) <= 0) return 0;
  }
  const int count = opus_packet_get_nb_frames(data, length);
  if (count <= 0) return 0;
  const int64_t samples = int64_t{count} * opus_packet_get_samples_per_frame(data, state_->rate);
  // Opus allows at most 120 ms per packet, 5760 samples at 48 kHz. A header claiming 48 frames of
  // 20 ms would give 46080 and is refused.
  if (samples <= 0 || samples > int64_t{state_->rate} * 120 / 1000) return 0;
  return samples;
}

int AudioDecoderSyncOpus::GetFrameChannels(const uint8_t* data, uint64_t bytes) const {
  if (!state_) return 0;
  // The header byte describes just one stream, so a multistream decoder answers with its
  // configured count, as does a call without data.
  if (!data || state_->multi) return state_->channels;
  if (bytes == 0) return 0;
  const int channels = opus_packet_get_nb_channels(data);
  return channels > 0 ? channels : 0;
}

// Computed from the stored format, not from the decoder state. 0 means that packets may have any
// length.
SampleCounter AudioDecoderSyncOpus::GetFrameSize() const {
  auto base = format_.GetCodecParameters();
  const auto* params = base ? base->AsOpus() : nullptr;
  return params ? FrameSizeFor(*params, format_.GetSampleFreq()) : 0;
}

bool AudioDecoderSyncOpus::PrepareDecode(const std::shared_ptr<AlignedMemoryBuffer>&, AudioBuffer& output,
                                         SampleCounter offset) {
  if (!state_ || !output.IsValid() || !output.IsPcm() || offset < 0) return false;
  if (output.GetChannelCount() != static_cast<uint32_t>(state_->channels)) return false;
  const AudioCodecType type = output.GetCodecType();
  if (type == PCM32Float || type == PCM16Fixed) return true;
  // Created from the room behind the offset and then kept until Reset. A direct output type never
  // gets here.
  if (!conversion_) {
    const int64_t frames = output.GetFrameCount() - offset;
    if (frames <= 0) return false;
    AudioFormat floatFormat(*output.GetFormat());
    floatFormat.SetCodecType(PCM32Float);
    conversion_ = AudioBuffer::CreateWithFrames(floatFormat, frames);
  }
  return static_cast<bool>(conversion_);
}

SampleCounter AudioDecoderSyncOpus::Decode(const std::shared_ptr<AlignedMemoryBuffer>& frame,
                                           AudioBuffer& output, SampleCounter offset) {
  if (!PrepareDecode(frame, output, offset)) return 0;
  // A null or empty buffer means a lost packet. Opus gets a null pointer for it and fills the gap
  // with concealment audio.
  const uint8_t* packet = frame && frame->GetSize() > 0 ? frame->GetData() : nullptr;
  const uint64_t packetBytes = packet ? frame->GetSize() : 0;
  if (packetBytes > INT32_MAX) return 0;

  const AudioCodecType type = output.GetCodecType();
  const bool direct = type == PCM32Float || type == PCM16Fixed;
  AudioBuffer& target = direct ? output : *conversion_;
  // The conversion buffer is filled from its start; the caller's offset comes in later, when the
  // result is converted into the output.
  const int64_t start = direct ? offset.Get() : 0;
  uint8_t* dst = target.GetFramePointer(start);
  if (!dst) return 0;
  const int64_t room = target.GetFrameCount() - start;
  int64_t capacity;
  if (packet) {
    // For a real packet this is just an upper limit. A packet longer than the room makes Opus
    // return an error, and Decode then returns 0.
    capacity = std::min<int64_t>(int64_t{state_->rate} / 1000 * 120, room);
  } else {
    // For a loss Opus produces as many samples as it is asked for, so the capacity must equal the
    // length of the missing audio. The configured frame comes first, then the last packet, then
    // the default frame.
    capacity = state_->frameSize;
    // Without a configured frame the loss is as long as the last packet (or the default frame).
    if (capacity == 0) {
      opus_int32 last = 0;
      const int rc = state_->single ? opus_decoder_ctl(state_->single, OPUS_GET_LAST_PACKET_DURATION(&last))
                                    : opus_multistream_decoder_ctl(state_->multi, OPUS_GET_LAST_PACKET_DURATION(&last));
      if (rc == OPUS_OK && last > 0) capacity = last;
    }
    if (capacity == 0) capacity = FramesOf(OpusAudioCodecParameters().EncoderFrameSizeToMicroseconds(), state_->rate);
    // Concealment is not shortened to fit: 500 free frames are refused when 960 are due.
    if (room < capacity) return 0;
  }
  if (capacity <= 0) return 0;
  const auto length = static_cast<opus_int32>(packetBytes);
  const int cap = static_cast<int>(capacity);
  int decoded;
  // The conversion buffer is float, so converted output types take the float branch.
  if (target.GetCodecType() == PCM16Fixed) {
    auto* pcm = reinterpret_cast<opus_int16*>(dst);
    decoded = state_->single ? opus_decode(state_->single, packet, length, pcm, cap, 0)
                             : opus_multistream_decode(state_->multi, packet, length, pcm, cap, 0);
  } else {
    auto* pcm = reinterpret_cast<float*>(dst);
    decoded = state_->single ? opus_decode_float(state_->single, packet, length, pcm, cap, 0)
                             : opus_multistream_decode_float(state_->multi, packet, length, pcm, cap, 0);
  }
  // Leaving before ResizeFrames keeps the output's frame count as it was when a packet is refused.
  if (decoded <= 0) return 0;
  if (!direct && output.ConvertFrom(*conversion_, offset, 0, decoded) != decoded) return 0;
  // The output ends right after the decoded audio: 960 frames at offset 100 leave 1060, even if it
  // held 2000 before. Callers that reuse a buffer must enlarge it again to get the full room back.
  output.ResizeFrames(offset + decoded);
  return decoded;
}

}  // namespace media
