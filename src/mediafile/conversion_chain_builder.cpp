#include "mediafile/conversion_chain_builder.h"

#include "media/audio_codec_type.h"

namespace media {

namespace {

bool IsLinearPcm(int32_t t) { return t >= PCM8FixedU && t <= PCM64FloatPM; }
bool IsCompressed(int32_t t) { return t >= MP2 && t <= AC_OTHER; }

}  // namespace

ConversionChainResult BuildAudioConversionChain(const std::shared_ptr<AudioFormat>& sourceFormat,
                                                const std::shared_ptr<AudioFormat>& streamingFormat,
                                                const std::shared_ptr<MediaStreamDesc>& stream,
                                                const std::shared_ptr<IMediaSource>& upstream) {
  if (!sourceFormat || !streamingFormat) return {};
  const int32_t ts = sourceFormat->GetCodecType(), tt = streamingFormat->GetCodecType();
  if (!(IsLinearPcm(ts) || IsCompressed(ts)) || !(IsLinearPcm(tt) || IsCompressed(tt))) return {};
  // Only identical PCM formats for now: no conversion node exists yet.
  if (ts != tt || !IsLinearPcm(ts) || sourceFormat->GetSampleFreq() != streamingFormat->GetSampleFreq() ||
      sourceFormat->GetNumChans() != streamingFormat->GetNumChans())
    return {};
  return {upstream, true};
}

ConversionChainResult BuildVideoConversionChain(const std::shared_ptr<VideoFormat>& sourceFormat,
                                                const std::shared_ptr<VideoFormat>& streamingFormat,
                                                const std::shared_ptr<MediaStreamDesc>& stream,
                                                const std::shared_ptr<IMediaSource>& upstream) {
  if (!sourceFormat || !streamingFormat || IsEmptyStreamDesc(stream)) return {};
  if (sourceFormat->GetCodecType() != streamingFormat->GetCodecType()) return {};
  const cmn::Rational a = sourceFormat->GetFrameRate(), b = streamingFormat->GetFrameRate();
  if (uint64_t{a.numerator} * b.denominator != uint64_t{b.numerator} * a.denominator) return {};
  return {upstream, true};
}

}  // namespace media
