/*
 * Maps a codec type to a new encoder or decoder object behind the common interface. The object is
 * only constructed here, so the caller still has to call Init, and a type without a case yields
 * null, which the caller must check.
 */
#include "media/audio_codec_sync.h"
#include "media/audio_codec_sync_compressed_pcm.h"
#include "media/audio_codec_sync_g726.h"
#include "media/audio_codec_sync_mpeg1.h"
#include "media/audio_codec_sync_opus.h"

namespace media {

std::shared_ptr<IAudioStreamEncoderSync> CreateAudioStreamEncoderSync(int32_t codecType) {
  switch (codecType) {
    case MP2:
    case MP3:
      return std::make_shared<AudioEncoderSyncMpeg1>();
    case OPUS:
      return std::make_shared<AudioEncoderSyncOpus>();
    case CompressedPCM:
      return std::make_shared<AudioEncoderSyncCompressedPcm>();
    case G726:
      return std::make_shared<AudioEncoderSyncG726>();
    default:
      return nullptr;
  }
}

// Handles the same types as the encoder switch; a codec meant to work both ways needs a case in
// each.
std::shared_ptr<IAudioStreamDecoderSync> CreateAudioStreamDecoderSync(int32_t codecType) {
  switch (codecType) {
    case MP2:
    case MP3:
      return std::make_shared<AudioDecoderSyncMpeg1>();
    case OPUS:
      return std::make_shared<AudioDecoderSyncOpus>();
    case CompressedPCM:
      return std::make_shared<AudioDecoderSyncCompressedPcm>();
    case G726:
      return std::make_shared<AudioDecoderSyncG726>();
    default:
      return nullptr;
  }
}

}  // namespace media
