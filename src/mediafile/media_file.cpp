/*
 * Carries the shared work of media files: cached byte access, the list of streams, conversion
 * chains, merged delivery and seeking, while virtual calls such as OpenStreams and SeekAudio leave
 * the format itself to derived classes. Open fills the streams, then SetupAudioStreaming or
 * SetupVideoStreaming builds a chain per stream that ends in the stream's own record, with a
 * preroller placed close to that record. GetMediaData pulls every chain, puts the buffers in a
 * queue keyed by PTS in microseconds and hands out the earliest. SetPosition seeks ahead of the
 * target by the codec's preroll, empties the queue, restarts the chains and tells the prerollers
 * where output begins.
 */
#include "mediafile/media_file.h"

#include <algorithm>
#include <cinttypes>
#include <atomic>
#include <mutex>
#include <tuple>
#include <utility>

#include "base/file_system.h"
#include "base/string_format.h"
#include "base/time_utils.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "base_log/usage_counters.h"
#include "mediafile/audio_pcm_preroller.h"
#include "mediafile/conversion_chain_builder.h"
#include "mediafile/media_metadata.h"
#include "mediafile/video_preroller.h"

namespace media {

namespace {

// Bounds the rounds of one NextMergedBuffer call. A stream that has ended keeps its last end time
// and may lag behind the queue for good, so the lag test alone could not end the loop.
constexpr int kMergeIterations = 10;
// Frames per buffer when the chain answers 0 and the file has no default of its own.
constexpr uint64_t kFallbackBufferFrames = 4096;
// Appears in the log in place of a position whose rate or time base is unusable, since converting
// such a position to seconds would make no sense.
constexpr double kInvalidPosition = -99999.0;

// An object count shared with the usage manager. Registration hands over the address of count, so
// the counters have to outlive their use by the manager, which is why they are globals.
struct UsageCounter {
  const char* name;
  std::atomic<int32_t> count{0};
  size_t index = 0;
  std::once_flag once;

  void Increment(const std::shared_ptr<cmn::IUsageCounterManager>& usage) {
    if (!usage) return;
    // Registers once per process, even when the first objects are made on several threads. It must
    // come before the increment because it fills in index.
    std::call_once(once, [&] { usage->RegisterCounter(name, &count, &index); });
    usage->IncrementCounter(index);
  }
  // Relies on an earlier Increment having set index. Objects keep the manager they were counted
  // with, so the two calls pair up even if the environment changes in between.
  void Decrement(const std::shared_ptr<cmn::IUsageCounterManager>& usage) {
    if (usage) usage->DecrementCounter(index);
  }
};

UsageCounter g_fileCounter{"MediaFile"};
UsageCounter g_queueElemCounter{"MediaQueueElem"};

std::shared_ptr<cmn::IUsageCounterManager> UsageManager() {
  IEnvironment* env = EnvironmentRef().Get();
  return env ? env->GetUsageCounterManager() : nullptr;
}

std::shared_ptr<IDebugLog> DebugLog() {
  IEnvironment* env = EnvironmentRef().Get();
  return env ? env->GetDebugLog() : nullptr;
}

// Builds a second MediaBuffer from the members of the first, so that one can be kept, as in
// lastBuffer_, while the other is handed on.
MediaBuffer Share(const MediaBuffer& b) {
  MediaBuffer copy;
  copy.audio = b.audio;
  copy.video = b.video;
  copy.stream = b.stream;
  return copy;
}

// Seconds per frame, the unit in which video times count: 25/1 frames per second gives 1/25, so a
// count of 50 is 2 seconds.
cmn::Rational TimeBaseOf(const VideoFormat& format) { return format.GetFrameRate().Inverse(); }

bool ValidBase(const cmn::Rational& base) { return base.numerator != 0 && base.denominator != 0; }

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

MediaQueueElem::MediaQueueElem(uint64_t i, MediaBuffer&& b) : index(i), buffer(std::move(b)), usage_(UsageManager()) {
  g_queueElemCounter.Increment(usage_);
}

MediaQueueElem::MediaQueueElem(const MediaQueueElem& other)
    : index(other.index), buffer(Share(other.buffer)), usage_(other.usage_) {
  g_queueElemCounter.Increment(usage_);
}

// A moved-from element is still destroyed and decrements the counter then. For that reason the
// move counts as a new object and usage_ is copied, not moved.
MediaQueueElem::MediaQueueElem(MediaQueueElem&& other) noexcept
    : index(other.index), buffer(std::move(other.buffer)), usage_(other.usage_) {
  g_queueElemCounter.Increment(usage_);
}

MediaQueueElem::~MediaQueueElem() { g_queueElemCounter.Decrement(usage_); }

int32_t MediaQueueElem::GetUsageCount() { return g_queueElemCounter.count.load(); }

// Does not call Open: virtual calls made here would not reach the derived class's OpenStreams, so
// the derived constructor has to do it. The log flags are computed from log_, which therefore has
// to be declared before them in the class, as members are initialized in declaration order.
MediaFile::MediaFile(std::unique_ptr<fs::IFile> file, const std::wstring& name, uint64_t initialSize)
    : usage_(UsageManager()),
      log_(DebugLog()),
      logEnabled_(log_ && log_->IsLogEnabled(L"MediaFile")),
      statEnabled_(log_ && log_->IsLogEnabled(L"MediaFile-Stat")),
      getDataStat_(L"Statistic (microsec) MediaFile::GetMediaData(): " + name),
      file_(std::move(file)),
      name_(name),
      fileSize_(static_cast<int64_t>(initialSize)),
      ptsChecker_(L"MediaFile", name) {
  g_fileCounter.Increment(usage_);
  // The factor turns performance counter ticks into microseconds; at 10,000,000 ticks per second
  // it is 0.1.
  if (statEnabled_) getDataStat_.Init(1, 1000000.0 / static_cast<double>(cmn::GetPerfFrequency()));
  Write(L"MediaFile: constructed: " + Quoted(name_), 1);
}

// The file is closed first, then the streams and their chains are let go. log_ is released after
// the last Write, and the usage count drops at the very end.
MediaFile::~MediaFile() {
  if (file_) {
    file_->Close();
    file_.reset();
  }
  Reset();
  if (statEnabled_) getDataStat_.LogAndReset();
  Write(L"MediaFile: destructed: " + Quoted(name_), 1);
  lastBuffer_ = MediaBuffer();
  metadata_.reset();
  log_.reset();
  g_fileCounter.Decrement(usage_);
}

int32_t MediaFile::GetUsageCount() { return g_fileCounter.count.load(); }

void MediaFile::Write(const std::wstring& text, int level) {
  if (logEnabled_ && log_) log_->Write(text, level);
}

// Can be called again: it starts from an empty state, and opened_ turns true after all steps have
// succeeded. OpenStreams finds the file pointer at 0 and fileSize_ set; if it fails, streams it
// had already added are dropped.
void MediaFile::Open() {
  opened_ = false;
  Reset();
  metadata_ = MediaMetadata::Create();
  // Marks the pointer as unknown, so the Seek below really reaches the file instead of being
  // answered from the cached position.
  position_ = -1;
  if (!file_ || !Seek(0, 0, nullptr)) return;
  fileTime_ = file_->GetLastWriteTimeRaw();
  uint64_t size = 0;
  // Times and offsets here are signed, so a size above INT64_MAX is refused along with an empty
  // file.
  if (!file_->GetSize(&size) || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) return;
  fileSize_ = static_cast<int64_t>(size);
  if (!OpenStreams()) {
    Reset();
    return;
  }
  OnStreamsOpened();
  RewindToMediaData();
  opened_ = true;
  if (!logEnabled_) return;
  for (size_t i = 0; i < videoStreams_.size(); ++i)
    LogStreamFormat(L"Video", i, L"origin", videoStreams_[i]->OriginFormat.get());
  for (size_t i = 0; i < audioStreams_.size(); ++i)
    LogStreamFormat(L"Audio", i, L"origin", audioStreams_[i]->OriginFormat.get());
  Write(L"MediaFile: Opened OK", 1);
}

// Also zeroes the size given to the constructor, which is why Open asks the file for it again.
// position_ and opened_ are left alone; Open sets them itself.
void MediaFile::Reset() {
  fileSize_ = 0;
  fileTime_ = 0;
  // A stream's chain leads back to the stream through shared pointers, so clearing the vectors
  // alone would not free such a cycle. Each stream is reset while it can still be reached.
  for (auto& s : audioStreams_) s->Reset();
  for (auto& s : videoStreams_) s->Reset();
  audioStreams_.clear();
  videoStreams_.clear();
  mediaQueue_.clear();
  metadata_.reset();
}

// Returns the new stream's index, or kNoStreamIndex when there is no format or no record could be
// made. Duration starts at 0 in the format's sample rate and is left for the caller to fill in.
uint64_t MediaFile::AddAudioStream(std::shared_ptr<AudioFormat> format) {
  if (!format) return kNoStreamIndex;
  const uint64_t index = audioStreams_.size();
  AudioStreamPtr s = CreateAudioChannel(index);
  if (!s) return kNoStreamIndex;
  audioStreams_.push_back(s);
  s->Reset();
  s->OriginFormat = format;
  // Origin and source format begin as the same object. The source format is what the conversion
  // chain starts from, and its rate is the one the preroller counts in.
  s->SourceFormat = format;
  s->ReadPosition = SampleTime(0, format->GetSampleFreq());
  s->Duration = SampleTime(0, format->GetSampleFreq());
  return index;
}

MediaFile::AudioStreamPtr MediaFile::CreateAudioChannel(uint64_t index) {
  return std::make_shared<_MediaFile_AudioChannel_Impl>(this, index);
}

MediaFile::VideoStreamPtr MediaFile::CreateVideoChannel(uint64_t index) {
  return std::make_shared<_MediaFile_VideoChannel_Impl>(this, index);
}

// An index past the end gives null, which the queries below turn into an empty format or a default
// time.
_MediaFile_AudioChannel_Impl* MediaFile::GetAudioStream(uint64_t index) const {
  return index < audioStreams_.size() ? audioStreams_[index].get() : nullptr;
}

_MediaFile_VideoChannel_Impl* MediaFile::GetVideoStream(uint64_t index) const {
  return index < videoStreams_.size() ? videoStreams_[index].get() : nullptr;
}

// Byte access.

bool MediaFile::Seek(int64_t offset, int origin, int64_t* newPosition) {
  if (!file_) return false;
  // Only this object moves the file pointer, so a seek to where it stands needs no system call.
  if (origin == 0 && offset == position_ && position_ >= 0) {
    if (newPosition) *newPosition = position_;
    return true;
  }
  uint64_t position = 0;
  if (!file_->Seek(offset, origin, &position)) {
    // After a failed seek the pointer could be anywhere; -1 keeps the shortcut above from trusting
    // the old value and makes Tell ask the file.
    position_ = -1;
    return false;
  }
  position_ = static_cast<int64_t>(position);
  if (newPosition) *newPosition = position_;
  return true;
}

// Returns the cached position when it is known, otherwise asks the file and caches the answer; -1
// means failure.
int64_t MediaFile::Tell() {
  if (!file_) return -1;
  if (position_ >= 0) return position_;
  uint64_t position = 0;
  if (!file_->GetPosition(&position)) return -1;
  position_ = static_cast<int64_t>(position);
  return position_;
}

// A short read is a success, so callers must look at bytesRead, which is 0 on every failure.
// Reading 0 bytes succeeds even without a file or buffer.
bool MediaFile::Read(void* buffer, uint32_t size, uint32_t* bytesRead) {
  uint32_t dummy = 0;
  uint32_t& done = bytesRead ? *bytesRead : dummy;
  done = 0;
  if (size == 0) return true;
  if (!file_ || !buffer) return false;
  const int64_t before = Tell();
  if (file_->Read(buffer, size, &done)) {
    // Moves on by the bytes really read, not by those asked for: 100 wanted at 1000 with 40 left
    // gives 1040.
    if (before >= 0) position_ = before + done;
    return true;
  }
  done = 0;
  // The cache has to be invalidated before the Seek below, or that call would find its target
  // equal to position_ and leave the file pointer where the failed read put it.
  position_ = -1;
  if (before >= 0) Seek(before, 0, nullptr);
  return false;
}

// Queries.

uint64_t MediaFile::GetStreamCount(int mediaType) {
  if (mediaType == kMediaStreamAudio) return audioStreams_.size();
  if (mediaType == kMediaStreamVideo) return videoStreams_.size();
  return 0;
}

std::shared_ptr<AudioFormat> MediaFile::GetAudioFormat(uint64_t index) {
  auto* s = GetAudioStream(index);
  return s ? s->OriginFormat : nullptr;
}

std::shared_ptr<VideoFormat> MediaFile::GetVideoFormat(uint64_t index) {
  auto* s = GetVideoStream(index);
  return s ? s->OriginFormat : nullptr;
}

std::shared_ptr<AudioFormat> MediaFile::GetAudioStreamingFormat(uint64_t index) {
  auto* s = GetAudioStream(index);
  return s ? s->StreamingFormat : nullptr;
}

std::shared_ptr<VideoFormat> MediaFile::GetVideoStreamingFormat(uint64_t index) {
  auto* s = GetVideoStream(index);
  return s ? s->StreamingFormat : nullptr;
}

SampleTime MediaFile::GetAudioDuration(uint64_t index) {
  auto* s = GetAudioStream(index);
  return s ? s->Duration : SampleTime();
}

RationalTime MediaFile::GetVideoDuration(uint64_t index) {
  auto* s = GetVideoStream(index);
  return s ? s->Duration : RationalTime();
}

SampleTime MediaFile::GetAudioStreamingDuration(uint64_t index) {
  auto* s = GetAudioStream(index);
  return s ? s->StreamingDuration : SampleTime();
}

RationalTime MediaFile::GetVideoStreamingDuration(uint64_t index) {
  auto* s = GetVideoStream(index);
  return s ? s->StreamingDuration : RationalTime();
}

SampleTime MediaFile::GetAudioPosition(uint64_t index) {
  auto* s = GetAudioStream(index);
  return s ? s->Position : SampleTime();
}

RationalTime MediaFile::GetVideoPosition(uint64_t index) {
  auto* s = GetVideoStream(index);
  return s ? s->Position : RationalTime();
}

// The longest duration among streams with a usable time base, in seconds, or -9999.0 when there is
// none. The first one found is taken as it is, so the initial 0.0 never takes part in the
// comparison.
double MediaFile::GetDuration() {
  bool any = false;
  double longest = 0.0;
  for (const auto& s : videoStreams_) {
    if (!ValidBase(s->Duration.base)) continue;
    const double d = s->Duration.ToSeconds();
    longest = any ? std::max(longest, d) : d;
    any = true;
  }
  for (const auto& s : audioStreams_) {
    if (s->Duration.rate == 0) continue;
    const double d = s->Duration.ToSeconds();
    longest = any ? std::max(longest, d) : d;
    any = true;
  }
  return any ? longest : -9999.0;
}

// The requested type is ignored: the output was fixed when streaming was set up, so the answer is
// the streaming format of the stream with the same Id, or undefined if no stream matches.
AudioCodecType MediaFile::NegotiateAudioType(AudioCodecType, const std::shared_ptr<MediaStreamDesc>& stream) {
  if (IsEmptyStreamDesc(stream)) return AudioCodecUndefined;
  for (const auto& s : audioStreams_)
    if (s->StreamDesc && s->StreamDesc->Id == stream->Id && s->StreamingFormat)
      return s->StreamingFormat->GetCodecType();
  return AudioCodecUndefined;
}

VideoCodecType MediaFile::NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>& stream) {
  if (IsEmptyStreamDesc(stream)) return VideoCodecType{};
  for (const auto& s : videoStreams_)
    if (s->StreamDesc && s->StreamDesc->Id == stream->Id && s->StreamingFormat)
      return s->StreamingFormat->GetCodecType();
  return VideoCodecType{};
}

// The request goes to the head of the chain, since that node makes the buffers handed out, or to
// the record when there is no chain. A result of 0 means that no stream matched, because an answer
// of 0 from the chain is replaced by a default.
int64_t MediaFile::SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) {
  if (IsEmptyStreamDesc(stream)) return 0;
  for (const auto& s : audioStreams_) {
    if (!s->StreamDesc || s->StreamDesc->Id != stream->Id) continue;
    const int64_t answer =
        s->ChainHead ? s->ChainHead->SetOutputBufferFrames(frames, stream) : s->SetOutputBufferFrames(frames, stream);
    s->BufferFrames = answer;
    if (s->BufferFrames == 0)
      s->BufferFrames = static_cast<int64_t>(defaultBufferFrames_ ? defaultBufferFrames_ : kFallbackBufferFrames);
    return s->BufferFrames;
  }
  return 0;
}

// Streaming set-up.

void MediaFile::LogStreamFormat(const wchar_t* kind, uint64_t index, const wchar_t* label, const MediaFormat* format) {
  if (!logEnabled_) return;
  std::wstring text;
  if (!format) {
    text = L"<null>";
  } else if (const AudioFormat* a = format->AsAudioFormat()) {
    text = a->ToString();
  } else if (const VideoFormat* v = format->AsVideoFormat()) {
    text = v->ToString();
  }
  Write(StringFormat(L"MediaFile: %ls[%" PRIu64 "]: %ls format: ", kind, index, label) + text, 2);
}

// Gets a chain from source to streaming format, then splices the preroller into it. Needs
// StreamDesc and StreamingFormat set beforehand. With record, decoder and resampler, the preroller
// ends up between decoder and resampler, so it cuts decoded samples before their rate changes.
bool MediaFile::BuildAudioChain(_MediaFile_AudioChannel_Impl& s) {
  if (!s.OriginFormat || !s.StreamingFormat || IsEmptyStreamDesc(s.StreamDesc)) return false;
  std::shared_ptr<IMediaSource> self = audioStreams_[s.Index];
  ConversionChainResult chain = BuildAudioConversionChain(s.SourceFormat, s.StreamingFormat, s.StreamDesc, self);
  if (!chain.ok) return false;
  s.ChainHead = chain.last;
  s.Preroller.reset();
  if (s.OriginFormat->IsValid()) s.Preroller = AudioPcmPreroller::Create();
  if (!s.Preroller) return true;
  // The preroller goes right after the decoder, or right after the record when nothing decodes.
  std::shared_ptr<IMediaSource> node = s.ChainHead;
  IMediaConnPoint* before = nullptr;
  for (;;) {
    // Walks from the output end towards the record. The decoder test comes first because a decoder
    // may be a processor as well, and the walk must not step past it.
    if (node->QueryIface(kIfaceAudioStreamDecoder) || !node->QueryIface(kIfaceMediaProcessor)) break;
    auto* processor = static_cast<IMediaProcessor*>(node->QueryIface(kIfaceMediaProcessor));
    before = processor;
    node = processor->GetSource();
    if (!node) return false;
  }
  // No node was passed, so the head is itself the decoder or the record, and the preroller becomes
  // the new head. Otherwise the last node passed now reads from the preroller.
  if (!before)
    s.ChainHead = s.Preroller;
  else
    before->SetSource(s.Preroller);
  s.Preroller->SetSource(node);
  s.Preroller->SetStreamDesc(s.StreamDesc, kMediaStreamAudio);
  return true;
}

// Same splice as for audio, but the walk runs on until a node that is not a processor, which is
// the record.
bool MediaFile::BuildVideoChain(_MediaFile_VideoChannel_Impl& s) {
  if (!s.OriginFormat || !s.StreamingFormat || IsEmptyStreamDesc(s.StreamDesc)) return false;
  std::shared_ptr<IMediaSource> self = videoStreams_[s.Index];
  ConversionChainResult chain = BuildVideoConversionChain(s.SourceFormat, s.StreamingFormat, s.StreamDesc, self);
  if (!chain.ok) return false;
  s.ChainHead = chain.last;
  s.Preroller.reset();
  if (s.OriginFormat->IsValid()) s.Preroller = VideoPreroller::Create();
  if (!s.Preroller) return true;
  // No video node decodes, so the preroller sits right after the record.
  std::shared_ptr<IMediaSource> node = s.ChainHead;
  IMediaConnPoint* before = nullptr;
  while (node->QueryIface(kIfaceMediaProcessor)) {
    auto* processor = static_cast<IMediaProcessor*>(node->QueryIface(kIfaceMediaProcessor));
    before = processor;
    node = processor->GetSource();
    if (!node) return false;
  }
  if (!before)
    s.ChainHead = s.Preroller;
  else
    before->SetSource(s.Preroller);
  s.Preroller->SetSource(node);
  s.Preroller->SetStreamDesc(s.StreamDesc, kMediaStreamVideo);
  return true;
}

// Invalid arguments are refused before anything changes, so an earlier set-up survives them. A
// failure after that point clears the stream's streaming state.
bool MediaFile::SetupAudioStreaming(uint64_t index, std::shared_ptr<AudioFormat> format, const std::wstring& id) {
  auto* s = GetAudioStream(index);
  if (!s || !format || !format->IsPcm() || !s->OriginFormat) return false;
  s->StreamDesc = std::make_shared<MediaStreamDesc>();
  MakeStreamDesc(s->StreamDesc, id);
  // Works on a copy, so the caller's later changes to its format cannot put the finished chain out
  // of step.
  s->StreamingFormat = format->Clone();
  LogStreamFormat(L"Audio", index, L"streaming", s->StreamingFormat.get());
  bool ok = false;
  if (CanStreamAudio(index) && s->SourceFormat) {
    LogStreamFormat(L"Audio", index, L"source", s->SourceFormat.get());
    if (BuildAudioChain(*s)) {
      const uint32_t rate = s->StreamingFormat->GetSampleFreq();
      // Position and StreamingDuration count in the output rate, while ReadPosition counts in the
      // file's own rate. At 44100 Hz in and 48000 Hz out, one second is 44100 in ReadPosition and
      // 48000 in Position.
      s->Position = SampleTime(0, rate);
      s->StreamingDuration = SampleTime(0, rate);
      s->StreamingDuration.Assign(s->Duration);
      s->ReadPosition = SampleTime(0, s->OriginFormat->GetSampleFreq());
      s->LastEndPts.Clear();
      ok = PrepareAudioStreaming(index, s->OriginFormat->GetSampleFreq());
    }
  }
  if (!ok) s->ResetStreaming();
  Write(StringFormat(L"MediaFile: setup audio#%" PRIu64 " streaming %ls; id=", index, ok ? L"OK" : L"Failure") +
            Quoted(id) + L": " + Quoted(name_),
        2);
  return ok;
}

// The video counterpart asks for a raw output format and counts in frame durations instead of
// samples: the streaming rate's for what is delivered, the origin rate's for ReadPosition.
bool MediaFile::SetupVideoStreaming(uint64_t index, std::shared_ptr<VideoFormat> format, const std::wstring& id) {
  auto* s = GetVideoStream(index);
  if (!s || !format || !format->IsRaw() || !s->OriginFormat) return false;
  s->StreamDesc = std::make_shared<MediaStreamDesc>();
  MakeStreamDesc(s->StreamDesc, id);
  s->StreamingFormat = format->Clone();
  LogStreamFormat(L"Video", index, L"streaming", s->StreamingFormat.get());
  bool ok = false;
  if (CanStreamVideo(index) && s->SourceFormat) {
    LogStreamFormat(L"Video", index, L"source", s->SourceFormat.get());
    if (BuildVideoChain(*s)) {
      const cmn::Rational base = TimeBaseOf(*s->StreamingFormat);
      s->Position = RationalTime(0, base);
      s->StreamingDuration = RationalTime(0, base);
      s->StreamingDuration.Assign(s->Duration);
      s->ReadPosition = RationalTime(0, TimeBaseOf(*s->OriginFormat));
      s->LastEndPts.Clear();
      ok = PrepareVideoStreaming(index, s->OriginFormat->GetFrameRate());
    }
  }
  if (!ok) s->ResetStreaming();
  Write(StringFormat(L"MediaFile: setup video#%" PRIu64 " streaming %ls; id=", index, ok ? L"OK" : L"Failure") +
            Quoted(id) + L": " + Quoted(name_),
        2);
  return ok;
}

// Delivering media.

MediaBuffer MediaFile::GetMediaData() {
  const int64_t start = statEnabled_ ? static_cast<int64_t>(cmn::GetPerfCounter()) : 0;
  MediaBuffer b = NextMergedBuffer();
  // Skipped when either side is empty, as there are then no two neighbours to compare.
  if (!lastBuffer_.IsEmpty() && !b.IsEmpty()) ptsChecker_.Check(lastBuffer_, b);
  lastBuffer_ = Share(b);
  if (logEnabled_) {
    const wchar_t* kind = b.video ? L"video" : b.audio ? L"audio" : L"empty";
    Write(StringFormat(L"MediaFile: GetMediaData returns %ls pos = %f : ", kind, positionSeconds_) + Quoted(name_), 4);
  }
  if (statEnabled_) getDataStat_.AddInterval(start, static_cast<int64_t>(cmn::GetPerfCounter()));
  return b;
}

// Tells whether some stream with a chain has delivered only up to a time before key, and so could
// still produce a buffer that belongs ahead of it. With the queue starting at 40000 and audio
// delivered up to 30000, the answer is true and more must be pulled. A stream that has no valid
// end time yet counts as lagging.
bool MediaFile::AnyStreamLags(int64_t key) const {
  for (const auto& s : videoStreams_) {
    if (!s->ChainHead) continue;
    if (!ValidBase(s->LastEndPts.base) || s->LastEndPts.ToMicroseconds() < key) return true;
  }
  for (const auto& s : audioStreams_) {
    if (!s->ChainHead) continue;
    if (s->LastEndPts.rate == 0 || s->LastEndPts.ToMicroseconds() < key) return true;
  }
  return false;
}

MediaBuffer MediaFile::PullAudio(_MediaFile_AudioChannel_Impl& s) {
  // One named result, built in the caller's slot: the merge loop pulls often.
  MediaBuffer b = s.ChainHead ? s.ChainHead->GetMediaData() : MediaBuffer();
  // An empty buffer leaves the last end time as it was, so a stream that ran dry still reports how
  // far it got.
  if (b.audio) s.LastEndPts = b.audio->GetEndPts();
  return b;
}

MediaBuffer MediaFile::PullVideo(_MediaFile_VideoChannel_Impl& s) {
  MediaBuffer b = s.ChainHead ? s.ChainHead->GetMediaData() : MediaBuffer();
  if (b.video) s.LastEndPts = b.video->GetEndPts();
  return b;
}

void MediaFile::Enqueue(uint64_t index, MediaBuffer&& buffer) {
  // Taken before the buffer is moved into the queue below, after which its PTS could no longer be
  // relied on.
  const int64_t key = buffer.GetPtsMicroseconds();
  // upper_bound keeps buffers of equal keys in the order they came.
  mediaQueue_.emplace_hint(mediaQueue_.upper_bound(key), std::piecewise_construct, std::forward_as_tuple(key),
                           std::forward_as_tuple(index, std::move(buffer)));
}

// Pulls until the queue's first buffer cannot be overtaken by a lagging stream, or the rounds run
// out, then hands out that buffer. What is left in the queue serves the next calls.
MediaBuffer MediaFile::NextMergedBuffer() {
  // A stream that gave the empty buffer is done for the rest of the iteration: pulling it again
  // in the drain pass would give nothing new and costs a walk down its chain.
  audioEnded_.resize(audioStreams_.size());
  // Flags of an earlier call may remain, which does no harm: the first pass of each round sets
  // every flag before the drain pass reads it.
  videoEnded_.resize(videoStreams_.size());
  for (int iteration = 0; iteration < kMergeIterations; ++iteration) {
    // With an empty queue there is nothing to hand out yet, so a round is run without asking about
    // lag.
    if (!mediaQueue_.empty() && !AnyStreamLags(mediaQueue_.begin()->first)) break;
    for (size_t i = 0; i < videoStreams_.size(); ++i) {
      MediaBuffer b = PullVideo(*videoStreams_[i]);
      // A stream without a chain also yields the empty buffer here and is thus left out of the
      // drain.
      videoEnded_[i] = !b.video;
      if (b.video) Enqueue(i, std::move(b));
    }
    for (size_t i = 0; i < audioStreams_.size(); ++i) {
      MediaBuffer b = PullAudio(*audioStreams_[i]);
      audioEnded_[i] = !b.audio;
      if (b.audio) Enqueue(i, std::move(b));
    }
    for (size_t i = 0; i < videoStreams_.size(); ++i) {
      if (videoEnded_[i]) continue;
      for (MediaBuffer b = PullVideo(*videoStreams_[i]); b.video; b = PullVideo(*videoStreams_[i]))
        Enqueue(i, std::move(b));
    }
    for (size_t i = 0; i < audioStreams_.size(); ++i) {
      if (audioEnded_[i]) continue;
      for (MediaBuffer b = PullAudio(*audioStreams_[i]); b.audio; b = PullAudio(*audioStreams_[i]))
        Enqueue(i, std::move(b));
    }
  }
  MediaBuffer result;
  if (mediaQueue_.empty()) return result;
  auto first = mediaQueue_.begin();
  const uint64_t index = first->second.index;
  // The index and the buffer are taken out before erase destroys the element.
  result = std::move(first->second.buffer);
  mediaQueue_.erase(first);
  if (result.audio && index < audioStreams_.size()) {
    // The position is the end of the buffer just handed out, not of the last one pulled, because
    // the queue may already hold later data.
    audioStreams_[index]->Position = result.audio->GetEndPts();
    positionSeconds_ = audioStreams_[index]->Position.ToSeconds();
  } else if (result.video && index < videoStreams_.size()) {
    videoStreams_[index]->Position = result.video->GetEndPts();
    positionSeconds_ = videoStreams_[index]->Position.ToSeconds();
  }
  return result;
}

// Seeking.

void MediaFile::Flush() {
  auto flush = [](std::shared_ptr<IMediaSource> node) {
    while (node) {
      auto* processor = static_cast<IMediaProcessor*>(node->QueryIface(kIfaceMediaProcessor));
      if (!processor) break;
      processor->Restart();
      node = processor->GetSource();
    }
  };
  for (auto& s : videoStreams_) flush(s->ChainHead);
  for (auto& s : audioStreams_) flush(s->ChainHead);
}

// Tells each preroller where output begins, in the source format's units, since it sits ahead of
// any rate conversion. At most one of audio and video is given; with neither, seconds is used. A
// video position of 50 at 1/25 is 2 seconds, so a 48000 Hz stream gets 96000.
void MediaFile::GivePrerollPositions(const SampleTime* audio, const RationalTime* video, double seconds) {
  for (auto& s : videoStreams_) {
    if (!s->SourceFormat || !s->Preroller) continue;
    RationalTime t(0, TimeBaseOf(*s->SourceFormat));
    if (video)
      t.Assign(*video);
    else
      t.SetSeconds(seconds);
    s->Preroller->SetPrerollPosition(t.count);
  }
  for (auto& s : audioStreams_) {
    if (!s->SourceFormat || !s->Preroller) continue;
    SampleTime t(0, s->SourceFormat->GetSampleFreq());
    if (audio)
      t.Assign(*audio);
    else
      t.SetSeconds(seconds);
    s->Preroller->SetPrerollPosition(t.count);
  }
}

void MediaFile::LogSetPosition(const wchar_t* label, double seconds, bool ok) {
  Write(StringFormat(L"MediaFile: Set position by %ls to %f seconds %ls : ", label, seconds, ok ? L"OK" : L"Failed") +
            Quoted(name_),
        2);
}

// Seeks early so that a decoder can settle, then has the prerollers drop what lies before the
// aligned position. For 96000 at 48000 Hz with 0.5 seconds of preroll, the file is sought to 72000
// and output begins at 96000.
bool MediaFile::SetPosition(const SampleTime& position) {
  if (position.rate == 0) {
    LogSetPosition(L"audiopos", kInvalidPosition, false);
    return false;
  }
  const SampleTime a = AlignAudioPosition(position);
  const double s = a.ToSeconds();
  const double p = GetPrerollSeconds(s);
  SampleTime target(0, a.rate);
  // A position within the preroll of the start leaves the target at 0, so it cannot turn negative.
  if (s > p) target.SetSeconds(s - p);
  const bool ok = SeekAudio(target);
  if (ok) {
    // Queued buffers belong to the old position. Flush has to run before the prerollers get
    // theirs, because Restart on a video preroller wipes it. If the seek fails, queue and chains
    // stay untouched.
    mediaQueue_.clear();
    Flush();
    GivePrerollPositions(&a, nullptr, s);
  }
  LogSetPosition(L"audiopos", position.ToSeconds(), ok);
  return ok;
}

// Works as the audio overload does, but aligns to the video stream and seeks through SeekVideo;
// audio prerollers receive the same instant in samples.
bool MediaFile::SetPosition(const RationalTime& position) {
  if (!ValidBase(position.base)) {
    LogSetPosition(L"videopos", kInvalidPosition, false);
    return false;
  }
  const RationalTime a = AlignVideoPosition(position);
  const double s = a.ToSeconds();
  const double p = GetPrerollSeconds(s);
  RationalTime target(0, position.base);
  if (s > p) target.SetSeconds(s - p);
  const bool ok = SeekVideo(target);
  if (ok) {
    mediaQueue_.clear();
    Flush();
    GivePrerollPositions(nullptr, &a, s);
  }
  // Logs the position asked for, not the aligned one, which may differ from it.
  LogSetPosition(L"videopos", position.ToSeconds(), ok);
  return ok;
}

// Has no rate or base to check. The prerollers are given the aligned seconds, and each converts
// them to its own units.
bool MediaFile::SetPosition(double seconds) {
  const double s = AlignSeconds(seconds);
  const double p = GetPrerollSeconds(s);
  const bool ok = SeekSeconds(s > p ? s - p : 0.0);
  if (ok) {
    mediaQueue_.clear();
    Flush();
    GivePrerollPositions(nullptr, nullptr, s);
  }
  LogSetPosition(L"time", seconds, ok);
  return ok;
}

// The extension must come in upper case and without the dot, because letters a to z are folded in
// the path alone: "WAV" matches "a.wav", but "wav" matches nothing.
bool HasFileExtension(const std::wstring& extension, const std::wstring& path) {
  const size_t n = extension.size();
  // The path has to be longer than the extension, so that there is a character before it to test
  // for the dot.
  if (n == 0 || path.size() <= n) return false;
  const size_t start = path.size() - n;
  if (path[start - 1] != L'.') return false;
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = path[start + i];
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (c != extension[i]) return false;
  }
  return true;
}

}  // namespace media
