/*
 * Chooses the processing nodes that turn one audio format into another and links them behind the
 * upstream source. The sample type is tracked in t from node to node, in the order decoder,
 * downmix, resampler, upmix, then encoder or final conversion, with steps left out where the
 * formats agree. Video gets no nodes: the upstream is either passed on or refused.
 */
#include "mediafile/conversion_chain_builder.h"

#include <vector>

#include "media/audio_codec_type.h"
#include "mediafile/audio_decoder_mpeg1.h"
#include "mediafile/audio_encoder_mpeg1.h"
#include "mediafile/audio_stream_channel_mixer.h"
#include "mediafile/audio_stream_resampler_by_soxr.h"
#include "mediafile/copy_convert_media_processor.h"

namespace media {

namespace {

// These tests rely on the order of the codec enum, so a new value must be placed inside the right
// range.
bool IsLinearPcm(int32_t t) { return t >= PCM8FixedU && t <= PCM64FloatPM; }
bool IsCompressed(int32_t t) { return t >= MP2 && t <= AC_OTHER; }

}  // namespace

ConversionChainResult BuildAudioConversionChain(const std::shared_ptr<AudioFormat>& sourceFormat,
                                                const std::shared_ptr<AudioFormat>& streamingFormat,
                                                const std::shared_ptr<MediaStreamDesc>& stream,
                                                const std::shared_ptr<IMediaSource>& upstream) {
  if (!sourceFormat || !streamingFormat) return {};
  const AudioCodecType ts = sourceFormat->GetCodecType(), tt = streamingFormat->GetCodecType();
  const uint32_t rs = sourceFormat->GetSampleFreq(), rt = streamingFormat->GetSampleFreq();
  const uint32_t cs = sourceFormat->GetNumChans(), ct = streamingFormat->GetNumChans();
  if (!(IsLinearPcm(ts) || IsCompressed(ts)) || !(IsLinearPcm(tt) || IsCompressed(tt))) return {};

  std::vector<std::shared_ptr<IMediaProcessor>> nodes;
  AudioCodecType t = ts;
  if (IsCompressed(ts)) {
    auto decoder = CreateAudioStreamDecoder(ts);
    if (!decoder) return {};
    decoder->SetStreamDesc(stream, kMediaStreamAudio);
    // Asks for the type the next steps want, to save a later conversion. MP3 to 16-bit PCM at the
    // same rate and channels decodes straight to 16 bits, whereas a rate change or an encoder asks
    // for 64-bit float.
    const AudioCodecType ask = IsCompressed(tt) || rs != rt || tt == PCM64Float ? PCM64Float
                               : cs != ct                                       ? PCM32Float
                                                                                : tt;
    // The decoder may settle on another type than asked, so its answer is what counts from here
    // on.
    t = decoder->NegotiateAudioType(ask, stream);
    if (t == AudioCodecUndefined) return {};
    nodes.push_back(decoder);
  }
  const AudioCodecType afterDecoder = t;

  bool mixed = false;
  // Reducing channels comes before resampling, so going from 6 to 2 channels resamples two
  // channels instead of six.
  if (ct < cs) {
    auto mixer = AudioStreamChannelMixer::Create(1);
    mixer->SetStreamDesc(stream, kMediaStreamAudio);
    const AudioCodecType ask =
        rs == rt ? (IsFloatAudioCodecType(tt) ? tt : GetProcessingFloatType(t)) : PCM64Float;
    t = mixer->NegotiateAudioType(ask, stream);
    mixer->SetChannels(cs, ct, rs);
    nodes.push_back(mixer);
    mixed = true;
  }
  if (rs != rt) {
    auto resampler = AudioStreamResamplerBySoXr::Create();
    resampler->SetStreamDesc(stream, kMediaStreamAudio);
    t = resampler->NegotiateAudioType(PCM64Float, stream);
    resampler->SetResampleParams(mixed ? ct : cs, rs, rt);
    nodes.push_back(resampler);
  }
  const AudioCodecType afterResampling = t;
  // Adding channels waits until after resampling for the same reason, hence the mixer is given the
  // output rate.
  if (cs < ct) {
    auto mixer = AudioStreamChannelMixer::Create(1);
    mixer->SetStreamDesc(stream, kMediaStreamAudio);
    t = mixer->NegotiateAudioType(GetProcessingFloatType(t), stream);
    mixer->SetChannels(cs, ct, rt);
    nodes.push_back(mixer);
  }
  if (IsCompressed(tt)) {
    auto encoder = CreateAudioStreamEncoder(tt);
    // The encoder has to take t exactly, as no conversion is placed ahead of it.
    if (!encoder || encoder->NegotiateAudioType(t, stream) != t || !encoder->SetOutputFormat(streamingFormat))
      return {};
    nodes.push_back(encoder);
  }
  if (!IsLinearPcm(afterDecoder) || !IsLinearPcm(afterResampling) || !IsLinearPcm(t)) return {};

  // Linking starts after the last refusal, so a failed build leaves no node holding upstream. With
  // no nodes, the end of the chain is upstream itself.
  std::shared_ptr<IMediaSource> end = upstream;
  for (auto& node : nodes) {
    node->SetSource(end);
    end = node;
  }
  // An encoder already delivers the target type, so this applies to PCM targets only.
  if (IsLinearPcm(tt) && tt != t) {
    auto convert = CopyConvertMediaProcessor::Create();
    convert->SetStreamDesc(stream, kMediaStreamAudio);
    convert->NegotiateAudioType(tt, stream);
    convert->SetSource(end);
    end = convert;
  }
  return {end, true};
}

ConversionChainResult BuildVideoConversionChain(const std::shared_ptr<VideoFormat>& sourceFormat,
                                                const std::shared_ptr<VideoFormat>& streamingFormat,
                                                const std::shared_ptr<MediaStreamDesc>& stream,
                                                const std::shared_ptr<IMediaSource>& upstream) {
  if (!sourceFormat || !streamingFormat || IsEmptyStreamDesc(stream)) return {};
  if (sourceFormat->GetCodecType() != streamingFormat->GetCodecType()) return {};
  const cmn::Rational a = sourceFormat->GetFrameRate(), b = streamingFormat->GetFrameRate();
  // Cross-multiplying compares the rates without division: 25/1 equals 50/2 because 25 * 2 = 50 *
  // 1. Widening to 64 bits first keeps the products from overflowing.
  if (uint64_t{a.numerator} * b.denominator != uint64_t{b.numerator} * a.denominator) return {};
  return {upstream, true};
}

}  // namespace media
