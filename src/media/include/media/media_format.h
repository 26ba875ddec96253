#pragma once
// Base of audio and video formats. Every format holds a media library reference, so the name
// tables exist while any format exists.
#include <cstdint>
#include <string>

#include "media/library_init.h"

namespace JSON {
class Value;
}

namespace media {

enum class MediaType : int32_t { Undefined = 0, Audio = 1, Video = 2 };

// Empty for a number without a name; "Undefined" while the library is not initialised.
std::wstring MediaTypeToString(MediaType type);
// 0 for an unknown name and while the library is not initialised.
MediaType MediaTypeFromString(const std::wstring& name);

void InitMediaTypeNames();
void TermMediaTypeNames();

class AudioFormat;
class VideoFormat;

class MediaFormat : public impl::LibraryInitTerm {
 public:
  explicit MediaFormat(MediaType type = MediaType::Undefined) : mediaType_(type) {}
  MediaFormat(const MediaFormat&) = default;
  MediaFormat& operator=(const MediaFormat&) = default;
  virtual ~MediaFormat() = default;

  // Writes "MediaType" only.
  virtual void ToJson(JSON::Value& json) const;
  // Whether "MediaType" names this format's own type; changes nothing.
  virtual bool FromJson(const JSON::Value& json);
  virtual AudioFormat* AsAudioFormat() { return nullptr; }
  virtual const AudioFormat* AsAudioFormat() const { return nullptr; }
  virtual VideoFormat* AsVideoFormat() { return nullptr; }
  virtual const VideoFormat* AsVideoFormat() const { return nullptr; }

  MediaType GetMediaType() const { return mediaType_; }
  bool operator==(const MediaFormat& other) const { return mediaType_ == other.mediaType_; }

 protected:
  MediaType mediaType_;
};

}  // namespace media
