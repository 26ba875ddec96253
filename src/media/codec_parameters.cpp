/*
 * Maps a codec type number to its parameter object and fills that object from JSON.
 * ReadCodecParameters creates the object through CreateCodecParameters and lets the object's own
 * FromJson read the settings. Both return null for a type that has no parameter class here.
 */
#include "media/codec_parameters.h"

#include <exception>
#include <typeinfo>

#include "json/unfit_items.h"
#include "json/value.h"

#include "media/audio_codec_type.h"
#include "media/compressed_pcm_parameters.h"
#include "media/g726_parameters.h"
#include "media/library_init.h"
#include "media/mpeg_parameters.h"
#include "media/opus_parameters.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

// Compares dynamic types alone; a class with fields has to override this to compare them too.
bool CodecParameters::IsEqual(const CodecParameters& other) const { return typeid(*this) == typeid(other); }

std::shared_ptr<CodecParameters> CreateCodecParameters(int32_t codecType) {
  switch (codecType) {
    case MP2:
      return std::make_shared<Mp2AudioCodecParameters>();
    case MP3:
      return std::make_shared<Mp3AudioCodecParameters>();
    case OPUS:
      return std::make_shared<OpusAudioCodecParameters>();
    case CompressedPCM:
      return std::make_shared<CompressedPcmAudioCodecParameters>();
    case G726:
      return std::make_shared<G726AudioCodecParameters>();
    default:
      return nullptr;
  }
}

std::shared_ptr<CodecParameters> ReadCodecParameters(int32_t codecType, const JSON::Value* json) {
  // A null json is read as an empty object, so FromJson still runs and applies its own fallbacks.
  static const JSON::Object kNoSettings;
  std::shared_ptr<CodecParameters> params = CreateCodecParameters(codecType);
  if (!params) return nullptr;
  try {
    // A setting its reader cannot take runs its own default; the settings beside it stand.
    const JSON::UnfitItems::OwnDefaults settings;
    params->FromJson(json ? *json : kNoSettings);
  } catch (const std::exception&) {
    // The throw may have come after some fields were set, so a new object replaces the half-read
    // one.
    params = CreateCodecParameters(codecType);
  }
  return params;
}

}  // namespace media
