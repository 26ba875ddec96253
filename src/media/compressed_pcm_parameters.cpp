/*
 * Holds the settings of the CompressedPCM codec: comparing, validating, copying, and turning them
 * into JSON or text. The reader treats its fields in two ways: codec type, frame length and buffer
 * size are reset to fixed fallbacks when absent, whereas the noise gate values survive from before
 * the call. Validation looks at the parameters attached to a given format rather than at the
 * object it is called on.
 */
#include "media/compressed_pcm_parameters.h"

#include <sstream>

#include "json/value.h"
#include "media/library_init.h"
#include "media/audio_codec_type.h"
#include "media/audio_format.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

bool CompressedPcmAudioCodecParameters::IsEqual(const CodecParameters& other) const {
  // The cast drops const just to call the accessor; nothing is modified. Another codec's
  // parameters give null and compare unequal.
  const CompressedPcmAudioCodecParameters* o = const_cast<CodecParameters&>(other).AsCompressedPcm();
  // Floats are compared exactly, so a NaN threshold or delay makes an object unequal even to
  // itself.
  return o && PcmCodecType == o->PcmCodecType && FrameLengthMs == o->FrameLengthMs &&
         MaxEncodedLength == o->MaxEncodedLength && ThresholdDb == o->ThresholdDb && DelayMs == o->DelayMs;
}

bool CompressedPcmAudioCodecParameters::IsValid(const AudioFormat& format) const {
  if (!format.IsValid() || format.GetCodecType() != CompressedPCM) return false;
  if (format.GetSampleFreq() != 16000 && format.GetSampleFreq() != 48000) return false;
  if (format.GetNumChans() > 255) return false;
  const std::shared_ptr<CodecParameters> own = format.GetCodecParameters();
  const CompressedPcmAudioCodecParameters* pars = own ? own->AsCompressedPcm() : nullptr;
  // A format without parameters, or with those of another codec, is invalid whatever this object
  // holds.
  if (!pars) return false;
  switch (pars->PcmCodecType) {
    case PCM16Fixed:
    case PCM24Fixed:
    case PCM32Fixed:
    case PCM32Float:
      break;
    default:
      return false;
  }
  // The encoded buffer must hold at least one sample per channel plus 2 bytes: stereo PCM32Float
  // needs 2 * 4 + 2 = 10. Working in 64 bits keeps the product from overflowing.
  const uint64_t needed = uint64_t{format.GetNumChans()} *
                              static_cast<uint64_t>(GetSampleTypeInfo(pars->PcmCodecType).bytesPerSample) +
                          2;
  return pars->MaxEncodedLength >= needed;
}

std::shared_ptr<CodecParameters> CompressedPcmAudioCodecParameters::Clone() const {
  return std::make_shared<CompressedPcmAudioCodecParameters>(*this);
}

void CompressedPcmAudioCodecParameters::ToJson(JSON::Value& json) const {
  json[L"PcmCodecType"] = AudioCodecTypeToString(PcmCodecType);
  json[L"FrameLengthMs"] = FrameLengthMs;
  json[L"MaxEncodedLength"] = MaxEncodedLength;
  JSON::Value& gate = json[L"NoiseGateParams"];
  gate[L"ThresholdDb"] = static_cast<double>(ThresholdDb);
  gate[L"DelayMs"] = static_cast<double>(DelayMs);
}

bool CompressedPcmAudioCodecParameters::FromJson(const JSON::Value& json) {
  // A name that names no codec runs the setting's default, as an absent one does.
  PcmCodecType =
      TryAudioCodecTypeFromString(json.GetWStringOr(L"PcmCodecType", L"PCM16Fixed"), L"PcmCodecType")
          .value_or(PCM16Fixed);
  // Absent fields do not keep their earlier value here: reading an empty object sets 1 and 1472.
  FrameLengthMs = json.GetUInt32Or(L"FrameLengthMs", 1);
  MaxEncodedLength = json.GetUInt32Or(L"MaxEncodedLength", 1472);
  // Without "NoiseGateParams" the gate keeps its settings.
  const JSON::Value* gate =
      json.GetType() == JSON::ValueType::Object ? json.FindItem(L"NoiseGateParams") : nullptr;
  // Returning early is still a success; this reader has no path that returns false.
  if (!gate) return true;
  // The current value serves as the fallback, so a gate object naming one setting leaves the other
  // unchanged.
  ThresholdDb = gate->GetFloatOr(L"ThresholdDb", ThresholdDb);
  DelayMs = gate->GetFloatOr(L"DelayMs", DelayMs);
  return true;
}

// The noise gate settings are not part of this text.
std::wstring CompressedPcmAudioCodecParameters::ToString() const {
  std::wostringstream out;
  out << L"Codec=" << AudioCodecTypeToString(PcmCodecType) << L", Frame=" << FrameLengthMs << L"ms, Buffer="
      << MaxEncodedLength;
  return out.str();
}

}  // namespace media
