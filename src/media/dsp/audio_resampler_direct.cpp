/*
 * Turns a type number into a newly allocated resampler behind the IAudioResamplerDirect interface,
 * which the caller owns through a raw pointer.
 */
#include "media/audio_resampler_direct.h"

#include "audio_resampler_engine_bez3f.h"
#include "audio_resampler_engine_chb.h"
#include "audio_resampler_engines.h"
#include "audio_resampler_t.h"
#include "media/audio_resampler_soxr.h"

namespace dsp {

// An unknown number gives nullptr, so the result has to be checked before use.
IAudioResamplerDirect* CreateAudioResamplerDirect(unsigned type) {
  switch (type) {
    case 0:
      return new AudioResamplerT<AudioResamplerEngineLin>();
    case 1:
      return new AudioResamplerT<AudioResamplerEngineBez2>();
    case 2:
      return new AudioResamplerT<AudioResamplerEngineBez3>();
    case 3:
      return new AudioResamplerT<AudioResamplerEngineChb<4, 4>>();
    case 4:
      return new AudioResamplerT<AudioResamplerEngineBez3f>();
    case 5:
      return new AudioResamplerT<AudioResamplerEngineBez6>();
    case 6:
      return new AudioResamplerT<AudioResamplerEngineLg6>();
    case 7:
      return new AudioResamplerSoxr();
    default:
      return nullptr;
  }
}

// The numbers differ from CreateAudioResamplerDirect: 1 is Bez3 here but Bez2 there, and 3 is
// Bez3f here. An unlisted number falls back to Bez6 instead of nullptr.
IAudioResamplerDirect* CreateStretchSenderResampler(unsigned type) {
  switch (type) {
    case 1:
      return new AudioResamplerT<AudioResamplerEngineBez3>();
    case 3:
      return new AudioResamplerT<AudioResamplerEngineBez3f>();
    case 10:
      return new AudioResamplerSoxr();
    default:
      return new AudioResamplerT<AudioResamplerEngineBez6>();
  }
}

}  // namespace dsp
