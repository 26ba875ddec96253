#pragma once
// Watches the buffers a media file hands out and logs, whatever the level and stream switches,
// each pair of successive buffers whose presentation times go backwards.
#include <memory>
#include <string>

class IDebugLog;

namespace media {

class MediaBuffer;

class BufferPtsChecker {
 public:
  // The media file passes "MediaFile" and the file's name.
  BufferPtsChecker(const std::wstring& name, const std::wstring& context);
  virtual ~BufferPtsChecker();

  // True when the pair is in order or not comparable; false after logging the violation. Audio
  // pairs and video pairs must rise strictly; across kinds an equal time is in order.
  bool Check(const MediaBuffer& previous, const MediaBuffer& current);

 private:
  std::string name_;
  std::string context_;
  std::shared_ptr<IDebugLog> log_;
};

}  // namespace media
