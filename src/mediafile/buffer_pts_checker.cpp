/*
 * Compares the times of two successive buffers and writes a log line when they are out of order.
 * The caller supplies both buffers on each call, since nothing is remembered in between.
 */
#include "mediafile/buffer_pts_checker.h"

#include <cmath>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "media/media_buffer.h"

namespace media {

BufferPtsChecker::BufferPtsChecker(const std::wstring& name, const std::wstring& context)
    : name_(cmn::WideToUtf8(name)), context_(cmn::WideToUtf8(context)), log_(EnvironmentRef().Get()->GetDebugLog()) {}

BufferPtsChecker::~BufferPtsChecker() = default;

// When both buffers carry audio and video, only the audio times are compared. A pair without two
// times to compare counts as in order.
bool BufferPtsChecker::Check(const MediaBuffer& previous, const MediaBuffer& current) {
  const char* firstKind;
  const char* secondKind;
  double first, second;
  bool strict = false;
  bool sameBuffer = false;
  if (previous.audio && current.audio) {
    firstKind = secondKind = "audio";
    first = previous.audio->GetPtsSeconds();
    second = current.audio->GetPtsSeconds();
    // Two audio buffers at 0.1 s are an error, but audio and video may share a time, so the mixed
    // branches leave strict false.
    strict = true;
    sameBuffer = previous.audio.get() == current.audio.get();
  } else if (previous.video && current.video) {
    firstKind = secondKind = "video";
    first = previous.video->GetPtsSeconds();
    second = current.video->GetPtsSeconds();
    strict = true;
    sameBuffer = previous.video.get() == current.video.get();
  } else if (previous.audio && current.video) {
    firstKind = "audio", secondKind = "video";
    first = previous.audio->GetPtsSeconds();
    second = current.video->GetPtsSeconds();
  } else if (previous.video && current.audio) {
    firstKind = "video", secondKind = "audio";
    first = previous.video->GetPtsSeconds();
    second = current.audio->GetPtsSeconds();
  } else {
    return true;
  }
  // A NaN on either side fails both comparisons.
  if (strict ? second > first : second >= first) return true;
  const std::string line =
      StringFormat("PTS checker: %s: Non-monotonic successive PTS detected: %s.PTS1=%.6f, %s.PTS2=%.6f; %s%s",
                        name_.c_str(), firstKind, first, secondKind, second, sameBuffer ? "same buffer; " : "",
                        context_.c_str());
  // A missing log suppresses the message, not the verdict.
  if (log_) log_->WriteAlways(std::string_view(line));
  return false;
}

}  // namespace media
