/*
 * Records audio or raw bytes into a series of files, starting a new one at each new period of the
 * day. The calls are Init, Start, Log and Stop: Log copies the data into a block in memory, and a
 * full block is handed to the background worker as a job. The jobs write through the shared Sink,
 * which opens the files and runs the MP3 encoder, so the caller does not wait for the disk. Jobs
 * own what they use through shared pointers and can therefore outlive the logger. On a new day,
 * date folders past their keeping time are removed as well.
 */
#include "mediafile/audio_logger.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "base/clock.h"
#include "base/dir.h"
#include "base/file_system.h"
#include "base/string_utils.h"
#include "base/time_utils.h"
#include "base_log/background_worker.h"
#include "media/audio_codec_type.h"
#include "media/mpeg_encoder.h"
#include "media/mpeg_parameters.h"
#include "mediafile/file_writer.h"
#include "mediafile/wave_file_writer2.h"

namespace media {

namespace {

constexpr const char* kInit = "media::AudioLogger::Init";
constexpr const char* kStart = "media::AudioLogger::Start";
constexpr const char* kStop = "media::AudioLogger::Stop";
constexpr const char* kLog = "media::AudioLogger::Log";
constexpr const char* kWriteLog = "media::AudioLogger::implWriteLog";
constexpr uint64_t kDefaultBlockMs = 100;
constexpr uint32_t kMp3MaxChannels = 2;
constexpr uint32_t kWaveMaxChannels = 8;
// Tries of "-1", "-2", ... before a taken name is given up (the file is then not opened).
constexpr int kMaxNameSuffix = 1000;

ErrInfo Fail(const char* method, const wchar_t* text) {
  ErrInfo e(method, __FILE__, __LINE__);
  e.SetErrorText(text);
  return e;
}

UnpackedValue TimeFields(cmn::Clock::UtcTime t, bool local) {
  using namespace std::chrono;
  const auto since = t.time_since_epoch();
  // Rounding down, not towards zero, keeps the milliseconds in 0 to 999 before 1970 too: -1 ms is
  // second -1 plus 999 ms.
  const auto secs = floor<seconds>(since);
  const std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  if (local)
    localtime_r(&tt, &tm);
  else
    gmtime_r(&tt, &tm);
  UnpackedValue v;
  v.year = static_cast<uint16_t>(tm.tm_year + 1900);
  v.month = static_cast<uint16_t>(tm.tm_mon + 1);
  v.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  v.day = static_cast<uint16_t>(tm.tm_mday);
  v.hour = static_cast<uint16_t>(tm.tm_hour);
  v.minute = static_cast<uint16_t>(tm.tm_min);
  v.second = static_cast<uint16_t>(tm.tm_sec);
  v.milliseconds = static_cast<uint16_t>(duration_cast<milliseconds>(since - secs).count());
  return v;
}

std::wstring FormatDate(const UnpackedValue& v) {
  wchar_t buffer[32];
  v.FormatDate(buffer, L'-');
  return buffer;
}

std::wstring FormatTime(const UnpackedValue& v) {
  wchar_t buffer[32];
  v.FormatTime(buffer, L'-');
  return std::wstring(buffer).substr(0, 8);  // HH-MM-SS, the milliseconds cut off
}

// Exactly YYYY-MM-DD with a month 1-12 and a day 1-31; the day number, or -1.
int64_t DateFolderDay(std::wstring_view name) {
  if (name.size() != 10) return -1;
  for (size_t i = 0; i < name.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? name[i] != L'-' : (name[i] < L'0' || name[i] > L'9')) return -1;
  }
  UnpackedValue d;
  if (!d.ParseDate(name, L'-') || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return -1;
  try {
    return d.GetDateAsInteger();
  } catch (const std::exception&) {
    return -1;  // before 1970
  }
}

// Any failure to read the attributes counts as absent; a caller that must know whether the path is
// really missing has to look at GetLastError.
bool PathExists(fs::IFS* fs, const std::wstring& path) { return fs->GetAttributes(path.c_str()) != fs::WinAttrInvalid; }

// Removes the date folders below the threshold day: regular files in them, then the folder.
void CleanUp(const std::wstring& folder, int64_t threshold) {
  fs::FSRef fsRef;
  fs::DirMap dirs(folder, fs::Dir::Folders);
  for (const auto& [path, entry] : *dirs.GetEntries()) {
    // Links are left out, so nothing outside the log folder is emptied through one.
    if (!(entry.attributes & fs::AttrDirectory) || (entry.attributes & fs::AttrReparsePoint)) continue;
    const int64_t day = DateFolderDay(entry.name);
    // Folders not named as a date give -1 and stay, and so does the threshold day itself.
    if (day < 0 || day >= threshold) continue;
    fs::DirMap files(path, fs::Dir::Files);
    for (const auto& [file, fileEntry] : *files.GetEntries()) {
      if (fileEntry.attributes & (fs::AttrDirectory | fs::AttrReparsePoint | fs::AttrDevice)) continue;
      fsRef->DeleteFile(file.c_str());
    }
    // The result is not looked at: a folder that could not be removed is found again by the next
    // clean-up.
    fsRef->RemoveDir(path.c_str());
  }
}

// Runs a job body; nothing escapes into the worker.
template <class F>
std::function<void()> Guarded(F body) {
  // The body is held by value, so the sink, block or encoder it captured lives as long as the job.
  return [body = std::move(body)]() mutable {
    try {
      body();
    } catch (...) {
    }
  };
}

}  // namespace

// What the writing jobs of one Init share; after Init only the jobs touch it, one at a time.
struct AudioLogger::Sink {
  AudioLoggerParams params;
  std::wstring extension;
  // Set by Init to make either a WAVE writer or a plain file writer for a path.
  std::function<std::unique_ptr<cmn::IFileDestination>(const std::wstring&)> factory;
  std::unique_ptr<cmn::IFileDestination> destination;
  // The last date folder found or created. It stays in use when the folder of a new day cannot be
  // made.
  std::wstring dateFolder;
  // Stays 0 except for MP3; WriteBlock divides by it just when there is an encoder.
  uint32_t mp3Channels = 0;
  std::vector<uint8_t> mp3Out;

  // Picks an unused name for the given time and switches to that file. Each early return leaves
  // the current destination open, so recording goes on there.
  void OpenNext(const UnpackedValue& time) {
    fs::FSRef fsRef;
    std::wstring folder;
    std::wstring stem;
    // A single folder needs a prefix, giving names like p_YYYY-MM-DD_HH-MM-SS.wav; without one,
    // date folders are used and the name is the time alone.
    if (params.SingleFolder && !params.FileNamePrefix.empty()) {
      folder = params.Folder;
      stem = params.FileNamePrefix + L"_" + FormatDate(time) + L"_" + FormatTime(time);
    } else {
      const std::wstring wanted = cmn::CombinePaths(params.Folder, FormatDate(time));
      // The disk is asked about the folder when the day has changed, or again after a failed
      // attempt.
      if (wanted != dateFolder) {
        if (PathExists(fsRef.Get(), wanted)) {
          dateFolder = wanted;
        } else if (fsRef->GetLastError() != fs::kErrFileNotFound) {
          return;  // cannot tell: recording goes on in the current file
        } else if (fsRef->CreateDir(wanted.c_str())) {
          dateFolder = wanted;
        }
      }
      if (dateFolder.empty()) return;  // never a file at the root
      folder = dateFolder;
      stem = FormatTime(time);
    }
    std::wstring path = cmn::CombinePaths(folder, stem + extension);
    for (int i = 1; PathExists(fsRef.Get(), path); ++i) {
      if (i > kMaxNameSuffix) return;
      path = cmn::CombinePaths(folder, stem + L"-" + std::to_wstring(i) + extension);
    }
    destination.reset();  // finishes the previous file first
    destination = factory(path);
  }

  void WriteBlock(const std::vector<uint8_t>& block, uint64_t bytes, MPEG::Encoder* encoder) {
    if (!encoder) {
      if (destination) destination->Write(block.data(), bytes);
      return;
    }
    // Blocks hold whole frames, so nothing is left over: 35280 bytes of stereo float are 4410
    // frames.
    const size_t frames = bytes / (sizeof(float) * mp3Channels);
    mp3Out.resize(std::max<size_t>(encoder->GetMaxOutputBytes(frames), encoder->GetMaxOutputBytes(0)));
    size_t written = 0;
    const int code = encoder->EncodeFloatInterleaved(reinterpret_cast<const float*>(block.data()), frames,
                                                     mp3Out.data(), mp3Out.size(), &written);
    // The destination is tested after encoding, so the encoder's state follows the audio even
    // while no file is open.
    if (code == MPEG::kCodeOk && written > 0 && destination) destination->Write(mp3Out.data(), written);
  }

  void Finish(MPEG::Encoder* encoder) {
    if (encoder) {
      mp3Out.resize(std::max<size_t>(mp3Out.size(), encoder->GetMaxOutputBytes(0)));
      size_t written = 0;
      // The encoder still holds the last samples; they must be written before the reset below
      // closes the file.
      if (encoder->Flush(mp3Out.data(), mp3Out.size(), &written) == MPEG::kCodeOk && written > 0 && destination)
        destination->Write(mp3Out.data(), written);
    }
    destination.reset();
  }
};

std::unique_ptr<AudioLogger> AudioLogger::Create(std::shared_ptr<os::BackgroundWorker> worker,
                                                 const cmn::Clock* clock) {
  return std::unique_ptr<AudioLogger>(new AudioLogger(std::move(worker), clock));
}

// Without a clock the system clock is used; a test can pass its own.
AudioLogger::AudioLogger(std::shared_ptr<os::BackgroundWorker> worker, const cmn::Clock* clock)
    : worker_(std::move(worker)), clock_(clock ? clock : &cmn::SystemClock()) {}

// Does not wait: the jobs already posted keep the sink and encoder alive and finish the file on
// their own.
AudioLogger::~AudioLogger() { Stop(false).SetChecked(); }

// Reads params_ and recordFormat_, so both must be set first. The previous encoder lives on while
// posted jobs still hold it.
bool AudioLogger::MakeEncoder() {
  encoder_.reset();
  MpegEncoderParams p(3);
  p.InputSampleRate = static_cast<int>(params_.Format.GetSampleFreq());
  const auto codecParams = params_.Format.GetCodecParameters();
  // Without codec parameters the bit rate is 64; with parameters of another codec it is 192.
  if (!codecParams)
    p.Bitrate = 64;
  else if (const auto* mp3 = codecParams->AsMp3())
    p.Bitrate = static_cast<int>(mp3->BitRate);
  else
    p.Bitrate = 192;
  p.Quality = 5;
  p.Mode = recordFormat_->GetNumChans() == 1 ? 3 : 1;
  if (!p.Normalize()) return false;
  encoder_.reset(MPEG::Encoder::Create(p));
  return encoder_ != nullptr;
}

ErrInfo AudioLogger::Init(const AudioLoggerParams& params) {
  if (started_) return Fail(kInit, L"Cannot init: already started");
  if (params.Folder.empty()) return Fail(kInit, L"Cannot init: parent folder is empty");
  // Cleared before the remaining checks, so after a failure below Start refuses to run. The two
  // checks above leave an earlier setup as it was.
  kind_ = Kind::None;
  sink_.reset();
  convert_ = AudioBufferHandle();
  encoder_.reset();
  recordFormat_.reset();
  if (params.FilePeriodMinutes == 0) return Fail(kInit, L"Cannot init: zero file period");

  const AudioFormat& format = params.Format;
  const int32_t type = format.GetCodecType();
  // Raw is left for an undefined type and for codes that are no valid codec type; a valid codec
  // other than PCM and MP3 is refused.
  Kind kind = Kind::Raw;
  if (IsPcmAudioCodecType(type))
    kind = Kind::Wave;
  else if (type == MP3)
    kind = Kind::Mp3;
  else if (IsValidAudioCodecType(type) && type != AudioCodecUndefined) {
    if (!format.IsValid()) return Fail(kInit, L"Cannot init: invalid file format");
    return Fail(kInit, L"Cannot init: unimplemented file format");
  }

  // Counted in bytes for raw data, but taken as milliseconds further down for WAVE and MP3.
  uint64_t blockSize = params.AccumulatorSize;
  std::wstring extension;
  if (kind == Kind::Raw) {
    if (type == AudioCodecUndefined) extension = params.RawFileExtension.empty() ? L".raw" : params.RawFileExtension;
  } else {
    if (!format.IsValid()) return Fail(kInit, L"Cannot init: invalid file format");
    if (kind == Kind::Wave) {
      const SampleTypeInfo& info = GetSampleTypeInfo(type);
      if (info.isPlanar || info.isMsbFirst) return Fail(kInit, L"Cannot init: not possible PCM format for RIFF/WAVE");
      recordFormat_ = std::make_shared<AudioFormat>(format);
      // Input with more channels than this differs from the record format, so Log converts it.
      recordFormat_->SetNumChans(std::min(format.GetNumChans(), kWaveMaxChannels));
      extension = L".wav";
    } else {
      // The encoder is fed with interleaved float samples, whatever PCM type is logged.
      recordFormat_ = std::make_shared<AudioFormat>(PCM32Float, format.GetSampleFreq(),
                                                    std::min(format.GetNumChans(), kMp3MaxChannels));
      extension = L".mp3";
    }
    // Whole frames only, so that no frame is split between two blocks or files.
    const uint64_t frameBytes = recordFormat_->GetFrameBytes();
    blockSize = recordFormat_->BytesForDurationMs(params.AccumulatorSize ? params.AccumulatorSize : kDefaultBlockMs);
    // With frames of 4 bytes, 2205 bytes become 2204, which is 551 whole frames.
    if (frameBytes) blockSize -= blockSize % frameBytes;
  }
  // Reached by raw data with an accumulator size of 0, or by a duration shorter than one frame.
  if (blockSize == 0) return Fail(kInit, L"Cannot init: zero length buffer-accumulator");

  params_ = params;
  folder_ = std::make_shared<const std::wstring>(params.Folder);
  // A zero date makes the first block count as a new day, which opens the first file.
  storedDate_ = {};
  storedPeriod_ = 0;
  blockSize_ = blockSize;
  block_ = std::make_shared<std::vector<uint8_t>>(blockSize_);
  fill_ = 0;

  auto sink = std::make_shared<Sink>();
  sink->params = params;
  sink->extension = extension;
  if (kind == Kind::Wave) {
    const SampleTypeInfo& info = GetSampleTypeInfo(recordFormat_->GetCodecType());
    const uint32_t rate = recordFormat_->GetSampleFreq(), channels = recordFormat_->GetNumChans();
    const uint32_t bits = static_cast<uint32_t>(info.bitsPerSample);
    const bool isFloat = info.isFloat;
    // The values are captured as copies, since the factory runs later in a worker job and must not
    // touch the logger's members.
    sink->factory = [rate, channels, bits, isFloat](const std::wstring& path) {
      auto writer = RIFF::WaveFileWriter2::Create(path);
      writer->Open(rate, channels, bits, isFloat);  // a failed Open leaves a writer that refuses writes
      return std::unique_ptr<cmn::IFileDestination>(std::move(writer));
    };
  } else {
    sink->factory = [](const std::wstring& path) {
      return std::unique_ptr<cmn::IFileDestination>(std::make_unique<FileWriter>(path));
    };
  }
  if (kind == Kind::Mp3) {
    if (!MakeEncoder()) return Fail(kInit, L"Cannot init: Writer/codec creation error");
    sink->mp3Channels = recordFormat_->GetNumChans();
  }
  sink_ = std::move(sink);
  // Set last, so that the logger counts as initialized just when everything above succeeded.
  kind_ = kind;
  return ErrInfo(kInit, __FILE__, __LINE__);
}

ErrInfo AudioLogger::Start() {
  if (started_) return ErrInfo(kStart, __FILE__, __LINE__);
  if (kind_ == Kind::None) return Fail(kStart, L"Cannot start: not initialized");
  if (worker_) {
    auto folder = folder_;
    // Posted before any block, under the same key as the block jobs. It captures the folder, not
    // the logger.
    worker_->Post(sink_.get(), Guarded([folder] { fs::FSRef()->CreateDir(folder->c_str()); }));
  }
  started_ = true;
  return ErrInfo(kStart, __FILE__, __LINE__);
}

ErrInfo AudioLogger::Stop(bool wait) {
  if (!started_) return ErrInfo(kStop, __FILE__, __LINE__);
  started_ = false;
  // The partly filled block goes first; the Finish job posted after it closes the file.
  if (fill_ > 0) HandOverBlock(fill_);
  if (worker_) {
    worker_->Post(sink_.get(), Guarded([sink = sink_, encoder = encoder_] { sink->Finish(encoder.get()); }));
  }
  // Makes the first block after the next Start open a new file, even within the same period.
  storedDate_ = {};
  storedPeriod_ = 0;
  // The flushed encoder is done with; the next Start encodes with a fresh one.
  if (kind_ == Kind::Mp3 && !MakeEncoder()) kind_ = Kind::None;
  // Waits on the sink's key; the removal of old folders is posted under another one.
  if (wait && worker_) worker_->Wait(sink_.get());
  return ErrInfo(kStop, __FILE__, __LINE__);
}

ErrInfo AudioLogger::Log(const void* data, uint64_t bytes) {
  if (kind_ != Kind::Raw) return Fail(kLog, L"Cannot log: method must be used for raw data");
  return implWriteLog(static_cast<const uint8_t*>(data), bytes);
}

ErrInfo AudioLogger::Log(AudioBufferHandle buffer) {
  const AudioBufferHandle held = std::move(buffer);
  if (!held) return Fail(kLog, L"Cannot log: empty audiobuffer ptr");
  if (kind_ != Kind::Wave && kind_ != Kind::Mp3)
    return Fail(kLog, L"Cannot log: method with audiobuffer cannot be used for raw data or Init() wasn't invoked");
  if (!held->IsPcm()) return Fail(kLog, L"Cannot log: audiobuffer with invalid format");
  // Data already in the record format is copied straight into the block, without a conversion.
  if (*held->GetFormat() == *recordFormat_) return implWriteLog(held->GetData(), held->GetDataSize());
  // Created at the first need and kept; Init drops it because the record format may change.
  if (!convert_) convert_ = AudioBuffer::Create(recordFormat_);
  // ConvertFrom only grows the buffer: pass exactly the frames it converted.
  const int64_t frames = convert_ ? convert_->ConvertFrom(*held, 0, 0).Get() : 0;
  // With no buffer or no converted frames the size is 0, which implWriteLog answers with an error.
  return implWriteLog(convert_ ? convert_->GetData() : nullptr,
                      static_cast<uint64_t>(frames) * recordFormat_->GetFrameBytes());
}

// Copies the data, so the caller's buffer is free again on return. With a block of 35280 bytes
// filled to 30000, a call with 10000 bytes copies 5280, hands the block over and puts 4720 into
// the next.
ErrInfo AudioLogger::implWriteLog(const uint8_t* data, uint64_t bytes) {
  if (!started_) return Fail(kWriteLog, L"Cannot log: logger is not started");
  if (bytes == 0) return Fail(kWriteLog, L"Cannot log: data size is 0");
  if (!data) return Fail(kWriteLog, L"Cannot log: data pointer is null");
  while (bytes > 0) {
    // The free space is an unsigned difference: past the block size it would wrap to a huge count
    // and memcpy would run over the end.
    if (fill_ > blockSize_) {
      Stop(false).SetChecked();
      Start().SetChecked();
      return Fail(kWriteLog,
                  L"Cannot log: something went wrong: free space in block is less than 0; Logger was restarted");
    }
    const uint64_t n = std::min(bytes, blockSize_ - fill_);
    std::memcpy(block_->data() + fill_, data, n);
    fill_ += n;
    data += n;
    bytes -= n;
    // Has to make room in the block, or with bytes remaining the next pass would copy 0 bytes and
    // the loop would not end.
    if (fill_ == blockSize_) OnBlockFull();
  }
  return ErrInfo(kWriteLog, __FILE__, __LINE__);
}

// The clock is read when a block is handed over, so a block goes whole into the file of that
// moment, even if part of it was logged before the period changed.
void AudioLogger::HandOverBlock(uint64_t bytes) {
  const UnpackedValue now = TimeFields(clock_->UtcNow(), params_.UseLocalTime);
  const uint64_t minute = static_cast<uint64_t>(now.hour) * 60 + now.minute;
  // Start of the current period in minutes since midnight: with 15-minute files, 10:37 is 637 -
  // 637 % 15 = 630, or 10:30. Init has refused a period of 0.
  const uint64_t period = minute - minute % params_.FilePeriodMinutes;
  // One greater field is enough, because the day falls back to 1 at a new month and the month at a
  // new year.
  const bool newDay = now.year > storedDate_.year || now.month > storedDate_.month || now.day > storedDate_.day;
  // A clock set back within the same day keeps the current file until the stored period has
  // passed.
  if (newDay || period > storedPeriod_) {
    storedDate_ = {now.year, now.month, now.day};
    storedPeriod_ = period;
    // Posted before the block, so that the block is written into the new file.
    if (worker_) worker_->Post(sink_.get(), Guarded([sink = sink_, now] { sink->OpenNext(now); }));
  }
  if (worker_) {
    // The block moves into the job without a copy, and the caller's side goes on with a new one
    // below, so the two threads do not share a buffer.
    worker_->Post(sink_.get(), Guarded([sink = sink_, block = std::move(block_), bytes, encoder = encoder_] {
                    sink->WriteBlock(*block, bytes, encoder.get());
                  }));
  }
  block_ = std::make_shared<std::vector<uint8_t>>(blockSize_);
  fill_ = 0;
  if (newDay) RemoveOldFolders();
}

void AudioLogger::RemoveOldFolders() {
  // Zero days to keep means that nothing is removed.
  if (params_.KeepDays == 0 || !worker_ || !folder_) return;
  int64_t today = 0;
  try {
    today = TimeFields(clock_->UtcNow(), params_.UseLocalTime).GetDateAsInteger();
  } catch (const std::exception&) {
    return;  // a clock before 1970
  }
  // Keeps the threshold from becoming negative and the cast below within range.
  if (params_.KeepDays > static_cast<uint64_t>(today)) return;
  // On day 20000 with 7 days to keep, the threshold is 19993: that folder stays and 19992 goes.
  const int64_t threshold = today - static_cast<int64_t>(params_.KeepDays);
  worker_->Post(this, Guarded([folder = folder_, threshold] { CleanUp(*folder, threshold); }));
}

}  // namespace media
