#pragma once
// The process-wide list of media file creators: each turns an open file and its name into a ready
// media file when the name's extension and then the content fit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mediafile/media_file_interfaces.h"

namespace fs {
class IFile;
}

namespace media {

// A creator that refuses the name or (for WAVE) the header leaves the file with the caller; one
// that constructed a reader has taken the file, so `file` is empty afterwards whether the reader
// opened or not.
using MediaFileCreator = std::shared_ptr<IMediaFile> (*)(std::unique_ptr<fs::IFile>& file, const std::wstring& name,
                                                         uint64_t initialSize);

// Names ending in ".WAV" in any case, with a valid header.
std::shared_ptr<IMediaFile> CreateRiffWaveAudioFile(std::unique_ptr<fs::IFile>& file, const std::wstring& name,
                                                    uint64_t initialSize);
// Names ending in ".MP3" or ".MP2" in any case.
std::shared_ptr<IMediaFile> CreateMpegV1AudioFile(std::unique_ptr<fs::IFile>& file, const std::wstring& name,
                                                  uint64_t initialSize);

class MediaFileFactory {
 public:
  MediaFileFactory();
  virtual ~MediaFileFactory() = default;
  const std::vector<MediaFileCreator>& GetCreators() const { return creators_; }

 private:
  std::vector<MediaFileCreator> creators_;
};

// Steps of the media library's init and term lists.
void InitMediaFileFactory();
void TermMediaFileFactory();
// The factory while the media library is initialised; null otherwise.
const MediaFileFactory* GetMediaFileFactory();

}  // namespace media
