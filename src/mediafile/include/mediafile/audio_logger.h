#pragma once
// The stream recorder: records one audio stream to MP3, WAVE or raw files of a fixed number of
// minutes in dated folders (or one folder with prefixed names) and removes old date folders. The
// caller's thread only copies into an in-memory block; every file step is a job on the caller's
// background worker.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/err_info.h"
#include "media/audio_buffer.h"
#include "media/audio_format.h"

namespace cmn {
class Clock;
}
namespace os {
class BackgroundWorker;
}
namespace MPEG {
class Encoder;
}

namespace media {

struct AudioLoggerParams {
  AudioFormat Format;  // its codec type selects the kind: raw (0 or outside 1..30), WAVE (PCM), MP3
  std::wstring RawFileExtension;  // used instead of ".raw" when not empty
  std::wstring Folder;            // required
  uint64_t FilePeriodMinutes = 5;  // periods start at midnight; 0 is refused
  uint64_t AccumulatorSize = 0;   // block: bytes for raw, milliseconds for WAVE and MP3 (0: 100 ms)
  uint64_t KeepDays = 0;          // date folders of this many days before today are kept; 0: none removed
  bool UseLocalTime = false;
  bool SingleFolder = false;      // with a FileNamePrefix: every file directly in Folder
  std::wstring FileNamePrefix;
};

class IAudioLogger {
 public:
  virtual ~IAudioLogger() = default;
  virtual ErrInfo Init(const AudioLoggerParams& params) = 0;
  virtual AudioLoggerParams GetParams() const = 0;
  virtual ErrInfo Start() = 0;
  virtual ErrInfo Stop(bool wait) = 0;
  virtual bool IsStarted() const = 0;
  virtual ErrInfo Log(const void* data, uint64_t bytes) = 0;
  virtual ErrInfo Log(AudioBufferHandle buffer) = 0;
  virtual void RemoveOldFolders() = 0;
};

// Has no lock: the caller serialises the calls on one recorder (Log may come from another thread
// than Init, Start and Stop, never at the same time).
class AudioLogger : public IAudioLogger {
 public:
  // A null worker records nothing; a null clock is the system clock. The clock outlives the recorder.
  static std::unique_ptr<AudioLogger> Create(std::shared_ptr<os::BackgroundWorker> worker,
                                             const cmn::Clock* clock = nullptr);
  // Stops without waiting; jobs already posted still finish the last file.
  ~AudioLogger() override;
  AudioLogger(const AudioLogger&) = delete;
  AudioLogger& operator=(const AudioLogger&) = delete;

  ErrInfo Init(const AudioLoggerParams& params) override;
  AudioLoggerParams GetParams() const override { return params_; }
  ErrInfo Start() override;
  // Writes the partial block (and the encoder's tail) into the current file and closes it; with
  // wait, returns once every writing job of this recorder has run.
  ErrInfo Stop(bool wait) override;
  bool IsStarted() const override { return started_; }
  ErrInfo Log(const void* data, uint64_t bytes) override;
  ErrInfo Log(AudioBufferHandle buffer) override;
  void RemoveOldFolders() override;

 private:
  struct Sink;
  enum class Kind { None, Raw, Wave, Mp3 };
  struct Date {
    uint16_t year = 0, month = 0, day = 0;
  };

  AudioLogger(std::shared_ptr<os::BackgroundWorker> worker, const cmn::Clock* clock);
  ErrInfo implWriteLog(const uint8_t* data, uint64_t bytes);
  // Hands the first `bytes` of the block over and starts an empty one.
  void HandOverBlock(uint64_t bytes);
  void OnBlockFull() { HandOverBlock(block_->size()); }
  bool MakeEncoder();

  const std::shared_ptr<os::BackgroundWorker> worker_;
  const cmn::Clock* const clock_;
  Kind kind_ = Kind::None;
  bool started_ = false;
  AudioLoggerParams params_;
  std::shared_ptr<AudioFormat> recordFormat_;
  AudioBufferHandle convert_;
  std::shared_ptr<const std::wstring> folder_;
  uint64_t blockSize_ = 0;
  std::shared_ptr<std::vector<uint8_t>> block_;
  uint64_t fill_ = 0;
  Date storedDate_;
  uint64_t storedPeriod_ = 0;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<MPEG::Encoder> encoder_;
};

}  // namespace media
