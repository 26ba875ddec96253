/*
 * Picks the media class for an open file by the extension of its name, then by its content. A
 * creator takes the file by reference and gives it up only on constructing an object, so a refusal
 * before that leaves it with the caller. The shared factory holds the creators in a fixed order,
 * WAV before MPEG.
 */
#include "mediafile/media_file_factory.h"

#include <atomic>

#include "base/file_system.h"
#include "mediafile/mpeg_v1_audio_file.h"
#include "mediafile/riff_wave_audio_file.h"
#include "mediafile/wave_header.h"

namespace media {

namespace {

std::atomic<MediaFileFactory*> g_factory{nullptr};

template <typename Reader>
std::shared_ptr<IMediaFile> Keep(std::shared_ptr<Reader> reader) {
  // A reader that could not open is dropped here, and the file handed to it does not come back.
  if (reader && reader->IsOpened()) return reader;
  return nullptr;
}

}  // namespace

std::shared_ptr<IMediaFile> CreateRiffWaveAudioFile(std::unique_ptr<fs::IFile>& file, const std::wstring& name,
                                                    uint64_t initialSize) {
  if (!file || !HasFileExtension(L"WAV", name)) return nullptr;
  WaveHeader header;
  if (!ParseWaveHeader(header, file.get())) return nullptr;
  return Keep(std::make_shared<RiffWaveAudioFile>(std::move(file), name, initialSize, header));
}

std::shared_ptr<IMediaFile> CreateMpegV1AudioFile(std::unique_ptr<fs::IFile>& file, const std::wstring& name,
                                                  uint64_t initialSize) {
  if (!file || !(HasFileExtension(L"MP3", name) || HasFileExtension(L"MP2", name))) return nullptr;
  return Keep(std::make_shared<MpegV1AudioFile>(std::move(file), name, initialSize));
}

MediaFileFactory::MediaFileFactory() : creators_{&CreateRiffWaveAudioFile, &CreateMpegV1AudioFile} {}

// A repeated init deletes the earlier factory, so a pointer obtained before it must not be kept.
void InitMediaFileFactory() { delete g_factory.exchange(new MediaFileFactory()); }

void TermMediaFileFactory() { delete g_factory.exchange(nullptr); }

const MediaFileFactory* GetMediaFileFactory() { return g_factory.load(); }

}  // namespace media
