/*
 * Describes an audio stream by codec, sample rate and channel count, with an optional codec
 * parameter object held by shared pointer. Copying clones that object, while Set keeps the pointer
 * it is given and so shares it with the caller. The size and text methods look up the sample
 * layout belonging to the codec type. The JSON pair writes and reads the same fields, and reading
 * takes the codec type first because it decides which parameter object is created.
 */
#include "media/audio_format.h"

#include <sstream>

#include "json/unfit_items.h"
#include "json/value.h"
#include "media/library_init.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

AudioFormat::AudioFormat(const AudioFormat& other)
    : MediaFormat(other),
      codecType_(other.codecType_),
      sampleFreq_(other.sampleFreq_),
      numChans_(other.numChans_),
      parameters_(other.parameters_ ? other.parameters_->Clone() : nullptr) {}

AudioFormat& AudioFormat::operator=(const AudioFormat& other) {
  if (this == &other) return *this;
  mediaType_ = other.mediaType_;
  codecType_ = other.codecType_;
  sampleFreq_ = other.sampleFreq_;
  numChans_ = other.numChans_;
  parameters_ = other.parameters_ ? other.parameters_->Clone() : nullptr;
  return *this;
}

// The parameters go before the library reference held by the base.
AudioFormat::~AudioFormat() { parameters_.reset(); }

void AudioFormat::Set(int32_t codecType, uint32_t sampleFreq, uint32_t numChans,
                      std::shared_ptr<CodecParameters> parameters) {
  codecType_ = static_cast<AudioCodecType>(codecType);
  sampleFreq_ = sampleFreq;
  numChans_ = numChans;
  parameters_ = std::move(parameters);
}

// Bytes of one sample across all channels, or 0 for a codec that is not PCM, so a caller that
// divides by the result must check for 0 first.
uint32_t AudioFormat::GetFrameBytes() const {
  if (!IsPcmAudioCodecType(codecType_)) return 0;
  return static_cast<uint32_t>(GetSampleTypeInfo(codecType_).bytesPerSample) * numChans_;
}

uint64_t AudioFormat::BytesForDurationMs(uint64_t ms) const {
  if (!IsPcmAudioCodecType(codecType_)) return 0;
  const uint64_t bytes = static_cast<uint64_t>(GetSampleTypeInfo(codecType_).bytesPerSample);
  // Dividing last keeps the fraction until the end: 1 ms of mono 16-bit sound at 44100 Hz is 1 * 2
  // * 1 * 44100 / 1000 = 88.2, cut to 88.
  return ms * bytes * numChans_ * sampleFreq_ / 1000;
}

std::wstring AudioFormat::ToString() const {
  if (!IsValidAudioCodecType(codecType_)) return {};
  std::wostringstream out;
  if (IsPcmAudioCodecType(codecType_)) {
    const SampleTypeInfo& info = GetSampleTypeInfo(codecType_);
    out << L"PCM " << info.bitsPerSample << L"bit " << (info.isFloat ? L"float" : L"fixed") << L" "
        << (info.isMsbFirst ? L"MSB-first" : L"LSB-first") << L" "
        << (info.isPlanar ? L"planar" : L"interleaved") << L" ";
  } else {
    out << AudioCodecTypeToString(codecType_) << L"  ";
  }
  out << sampleFreq_ << L"Hz ";
  if (numChans_ == 1)
    out << L"mono";
  else if (numChans_ == 2)
    out << L"stereo";
  else
    out << numChans_ << L" chans";
  if (parameters_) {
    const std::wstring text = parameters_->ToString();
    if (!text.empty()) out << L": " << text;
  }
  return out.str();
}

bool AudioFormat::operator==(const AudioFormat& other) const {
  if (mediaType_ != other.mediaType_ || codecType_ != other.codecType_ || sampleFreq_ != other.sampleFreq_ ||
      numChans_ != other.numChans_)
    return false;
  // Two absent parameter sets are equal and one absent set is unequal, whichever side lacks it.
  // Past this line both pointers can be dereferenced.
  if (!parameters_ || !other.parameters_) return !parameters_ && !other.parameters_;
  return parameters_->IsEqual(*other.parameters_);
}

void AudioFormat::ToJson(JSON::Value& json) const {
  json[L"CodecType"] = AudioCodecTypeToString(codecType_);
  json[L"SampleFreq"] = sampleFreq_;
  json[L"NumChans"] = numChans_;
  if (parameters_) {
    JSON::Value& pars = json[L"CodecPars"];
    pars.MakeObject();
    parameters_->ToJson(pars);
  }
}

bool AudioFormat::FromJson(const JSON::Value& json) {
  codecType_ = AudioCodecTypeFromString(json.GetWStringOr(L"CodecType", L"Undefined"));
  sampleFreq_ = json.GetUInt32Or(L"SampleFreq", 0);
  numChans_ = json.GetUInt32Or(L"NumChans", 0);
  // Drops the parameters of an earlier read, because the returns below can leave without creating
  // new ones.
  parameters_.reset();
  const JSON::Value* pars = json.FindItem(L"CodecPars");
  if (!pars) return true;
  parameters_ = CreateCodecParameters(codecType_);
  // A codec type for which no parameter object is made, such as PCM16Fixed, ignores CodecPars and
  // the read still succeeds.
  if (!parameters_) return true;
  // A setting its reader cannot take runs its own default; the settings beside it stand.
  const JSON::UnfitItems::OwnDefaults settings;
  return parameters_->FromJson(*pars);
}

}  // namespace media
