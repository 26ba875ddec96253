#pragma once
// The common base of the media file readers: owns the open file, keeps one record per stream,
// merges the streams' buffers into one time-ordered sequence and seeks. A concrete reader parses
// the file, declares its streams and reads raw buffers through the byte access it inherits. No
// thread or lock of its own: one thread at a time uses a file with its records and chains.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base_log/duration_statistics.h"
#include "media/library_init.h"
#include "mediafile/abstract_file_reader.h"
#include "mediafile/buffer_pts_checker.h"
#include "mediafile/media_file_interfaces.h"
#include "mediafile/media_file_stream.h"

class IDebugLog;

namespace cmn {
class IUsageCounterManager;
}

namespace media {

// One buffer waiting in a file's media queue; every live element, copies included, is counted
// under the usage counter "MediaQueueElem".
class MediaQueueElem {
 public:
  MediaQueueElem(uint64_t index, MediaBuffer&& buffer);
  MediaQueueElem(const MediaQueueElem& other);
  MediaQueueElem(MediaQueueElem&& other) noexcept;
  MediaQueueElem& operator=(const MediaQueueElem&) = delete;
  ~MediaQueueElem();

  static int32_t GetUsageCount();

  uint64_t index;
  MediaBuffer buffer;

 private:
  std::shared_ptr<cmn::IUsageCounterManager> usage_;
};

class MediaFile : public impl::LibraryInitTerm, public IMediaFile, public IAbstractFileReader {
 public:
  using AudioStreamPtr = std::shared_ptr<_MediaFile_AudioChannel_Impl>;
  using VideoStreamPtr = std::shared_ptr<_MediaFile_VideoChannel_Impl>;

  // Takes the file (may be null); the size fills GetFileSize until opening.
  MediaFile(std::unique_ptr<fs::IFile> file, const std::wstring& name, uint64_t initialSize);
  ~MediaFile() override;
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  // Answers the source, positionable and media file queries.
  void* QueryIface(uint32_t kind) override { return IMediaFile::QueryIface(kind); }

  // IMediaSource
  MediaBuffer GetMediaData() override;
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  VideoCodecType NegotiateVideoType(VideoCodecType requested, const std::shared_ptr<MediaStreamDesc>& stream) override;
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) override;

  // IPositionable
  bool SetPosition(const RationalTime& position) override;
  bool SetPosition(const SampleTime& position) override;
  bool SetPosition(double seconds) override;
  double GetDuration() override;

  // IMediaFile
  const std::wstring& GetName() override { return name_; }
  int64_t GetFileSize() override { return fileSize_; }
  uint64_t GetFileTime() override { return fileTime_; }
  std::shared_ptr<MediaMetadata> GetMetadata() override { return metadata_; }
  uint64_t GetStreamCount(int mediaType) override;
  std::shared_ptr<AudioFormat> GetAudioFormat(uint64_t index) override;
  std::shared_ptr<VideoFormat> GetVideoFormat(uint64_t index) override;
  bool SetupAudioStreaming(uint64_t index, std::shared_ptr<AudioFormat> format, const std::wstring& id) override;
  bool SetupVideoStreaming(uint64_t index, std::shared_ptr<VideoFormat> format, const std::wstring& id) override;
  std::shared_ptr<AudioFormat> GetAudioStreamingFormat(uint64_t index) override;
  std::shared_ptr<VideoFormat> GetVideoStreamingFormat(uint64_t index) override;
  SampleTime GetAudioDuration(uint64_t index) override;
  RationalTime GetVideoDuration(uint64_t index) override;
  SampleTime GetAudioStreamingDuration(uint64_t index) override;
  RationalTime GetVideoStreamingDuration(uint64_t index) override;
  SampleTime GetAudioPosition(uint64_t index) override;
  RationalTime GetVideoPosition(uint64_t index) override;
  double GetPositionSeconds() override { return positionSeconds_; }
  void SetDefaultBufferFrames(uint64_t frames) override { defaultBufferFrames_ = frames; }

  // Hooks of the concrete readers.
  virtual bool OpenStreams() = 0;
  virtual AudioStreamPtr CreateAudioChannel(uint64_t index);
  virtual VideoStreamPtr CreateVideoChannel(uint64_t index);
  virtual void OnStreamsOpened() = 0;
  virtual void RewindToMediaData() = 0;
  virtual bool CanStreamAudio(uint64_t index) { return true; }
  virtual bool PrepareAudioStreaming(uint64_t index, uint32_t sampleRate) = 0;
  virtual bool CanStreamVideo(uint64_t index) { return true; }
  virtual bool PrepareVideoStreaming(uint64_t index, cmn::Rational frameRate) = 0;
  // Empty at the end of the stream and while the media queue holds a buffer.
  virtual AudioBufferHandle ReadAudioBuffer(uint64_t index) = 0;
  virtual VideoBufferHandle ReadVideoBuffer(uint64_t index) = 0;
  virtual bool SeekVideo(const RationalTime& time) { return SeekToSeconds(time.ToSeconds()); }
  virtual bool SeekAudio(const SampleTime& time) { return SeekToSeconds(time.ToSeconds()); }
  virtual bool SeekSeconds(double seconds) { return SeekToSeconds(seconds); }
  virtual bool SeekToSeconds(double seconds) = 0;
  virtual double GetPrerollSeconds(double position) { return 0.0; }
  virtual RationalTime AlignVideoPosition(const RationalTime& position) { return position; }
  virtual SampleTime AlignAudioPosition(const SampleTime& position) { return position; }
  virtual double AlignSeconds(double seconds) { return seconds; }

  // IAbstractFileReader over the owned file.
  void BeginRead() override {}
  void EndRead() override {}
  bool IsOpen() override { return file_ != nullptr; }
  bool Seek(int64_t offset, int origin, int64_t* newPosition) override;
  int64_t Tell() override;
  bool Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;

  bool IsOpened() const { return opened_; }
  uint64_t GetDefaultBufferFrames() const { return defaultBufferFrames_; }
  // The stream records, for the readers (and tests); null out of range.
  _MediaFile_AudioChannel_Impl* GetAudioStream(uint64_t index) const;
  _MediaFile_VideoChannel_Impl* GetVideoStream(uint64_t index) const;
  bool IsMediaQueueEmpty() const { return mediaQueue_.empty(); }
  size_t GetMediaQueueSize() const { return mediaQueue_.size(); }

  static int32_t GetUsageCount();

 protected:
  // The concrete reader's constructor calls it last.
  void Open();
  // Forgets everything learnt from the file.
  void Reset();
  // The new stream's index, or kNoStreamIndex without a format.
  uint64_t AddAudioStream(std::shared_ptr<AudioFormat> format);

 private:
  MediaBuffer NextMergedBuffer();
  MediaBuffer PullAudio(_MediaFile_AudioChannel_Impl& stream);
  MediaBuffer PullVideo(_MediaFile_VideoChannel_Impl& stream);
  void Enqueue(uint64_t index, MediaBuffer&& buffer);
  bool AnyStreamLags(int64_t key) const;
  void Flush();
  void GivePrerollPositions(const SampleTime* audio, const RationalTime* video, double seconds);
  bool BuildAudioChain(_MediaFile_AudioChannel_Impl& stream);
  bool BuildVideoChain(_MediaFile_VideoChannel_Impl& stream);
  void LogStreamFormat(const wchar_t* kind, uint64_t index, const wchar_t* label, const MediaFormat* format);
  void LogSetPosition(const wchar_t* label, double seconds, bool ok);
  void Write(const std::wstring& text, int level);

  std::shared_ptr<cmn::IUsageCounterManager> usage_;
  std::shared_ptr<IDebugLog> log_;
  bool logEnabled_ = false;
  bool statEnabled_ = false;
  DurationStatistics getDataStat_;
  std::unique_ptr<fs::IFile> file_;
  // Where the file pointer stands, as this object moved it; -1 when unknown.
  int64_t position_ = -1;
  std::wstring name_;
  int64_t fileSize_ = 0;
  uint64_t fileTime_ = 0;
  std::vector<AudioStreamPtr> audioStreams_;
  std::vector<VideoStreamPtr> videoStreams_;
  std::shared_ptr<MediaMetadata> metadata_;
  std::multimap<int64_t, MediaQueueElem> mediaQueue_;
  double positionSeconds_ = 0.0;
  BufferPtsChecker ptsChecker_;
  MediaBuffer lastBuffer_;
  uint64_t defaultBufferFrames_ = 4096;
  bool opened_ = false;
  // Per merge iteration: the streams that gave the empty buffer.
  std::vector<uint8_t> audioEnded_;
  std::vector<uint8_t> videoEnded_;
};

// The path ends in a full stop and the extension (given upper case), letters compared without
// case, and is longer than that.
bool HasFileExtension(const std::wstring& extension, const std::wstring& path);

}  // namespace media
