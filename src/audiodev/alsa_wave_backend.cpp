#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <thread>

#include "audiodev/wave_backend.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/string_utils.h"
#include "base/thread.h"

namespace media {

namespace {

// How long one wait for the device lasts before the stream looks at its stop flags again.
constexpr int kPollMs = 20;
// ALSA's own buffer; the device's blocks are the real buffering.
constexpr unsigned kLatencyUs = 100000;

// The library's own messages ("ALSA lib ...", written to stderr by default) go to the debug log at
// level 3: they explain a refused open, and a machine without a sound card prints dozens at each start.
void AlsaLibMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  const std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog();
  if (!log) return;
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt ? fmt : "", args);
  va_end(args);
  std::string message = std::string("ALSA lib ") + (file ? file : "") + ":" + std::to_string(line) + ":(" +
                        (function ? function : "") + ") " + text;
  if (err != 0) message += std::string(": ") + snd_strerror(err);
  log->Write(3, cmn::Utf8ToWide(message));
}

void RouteAlsaLibMessages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&AlsaLibMessage); });
}

// Whether the PCM, or the last of the plugins it is made of, is the "null" PCM, which takes and
// gives any amount at once (its setup dump names each plugin in the chain).
bool EndsInNull(snd_pcm_t* pcm) {
  if (snd_pcm_type(pcm) == SND_PCM_TYPE_NULL) return true;
  snd_output_t* out = nullptr;
  if (snd_output_buffer_open(&out) < 0) return false;
  snd_pcm_dump(pcm, out);
  char* text = nullptr;
  const size_t length = snd_output_buffer_string(out, &text);
  const bool found = text && std::string_view(text, length).find("Slave: Null PCM") != std::string_view::npos;
  snd_output_close(out);
  return found;
}

int AlsaFormat(const WaveFormat& format, snd_pcm_format_t& out) {
  if (format.formatTag == kWaveFormatPcm) {
    switch (format.bitsPerSample) {
      case 16:
        out = SND_PCM_FORMAT_S16_LE;
        return 0;
      case 24:
        out = SND_PCM_FORMAT_S24_3LE;
        return 0;
      case 32:
        out = SND_PCM_FORMAT_S32_LE;
        return 0;
    }
  } else if (format.formatTag == kWaveFormatFloat) {
    switch (format.bitsPerSample) {
      case 32:
        out = SND_PCM_FORMAT_FLOAT_LE;
        return 0;
      case 64:
        out = SND_PCM_FORMAT_FLOAT64_LE;
        return 0;
    }
  }
  return -EINVAL;
}

// One PCM with a transfer thread that works through the queued blocks in order. The PCM is opened
// non-blocking so that Reset and Close never wait behind a transfer for long.
class AlsaWaveStream final : public IWaveStream {
 public:
  AlsaWaveStream(snd_pcm_t* pcm, bool capture, uint32_t frameBytes, uint32_t rate, std::function<void()> notify)
      : pcm_(pcm),
        capture_(capture),
        frameBytes_(frameBytes),
        rate_(rate),
        paced_(EndsInNull(pcm)),
        notify_(std::move(notify)) {
    queue_.reserve(64);
    thread_ = std::thread([this] { Run(); });
  }
  ~AlsaWaveStream() override { Close(); }

  int Prepare(WaveBlock& block) override {
    block.flags.fetch_or(kWaveBlockPrepared);
    return 0;
  }
  int Unprepare(WaveBlock& block) override {
    block.flags.fetch_and(~uint32_t(kWaveBlockPrepared));
    return 0;
  }
  int AddBuffer(WaveBlock& block) override {
    os::MutexLock lock(mutex_);
    if (closed_) return -EBADF;
    if (!block.Has(kWaveBlockPrepared)) return -EINVAL;
    block.flags.fetch_and(~uint32_t(kWaveBlockDone));
    block.bytesRecorded = 0;
    queue_.push_back(&block);
    cv_.NotifyAll();
    return 0;
  }
  int Start() override {
    os::MutexLock lock(mutex_);
    if (closed_) return -EBADF;
    if (!capture_) return 0;
    int rc = snd_pcm_start(pcm_);
    if (rc < 0 && snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return rc;
    started_ = true;
    cv_.NotifyAll();
    return 0;
  }
  int Reset() override {
    bool returned = false;
    {
      os::MutexLock lock(mutex_);
      if (closed_) return -EBADF;
      abort_ = true;
      cv_.NotifyAll();
      while (busy_) cv_.Wait(mutex_);
      snd_pcm_drop(pcm_);
      snd_pcm_prepare(pcm_);
      for (WaveBlock* block : queue_) block->flags.fetch_or(kWaveBlockDone, std::memory_order_release);
      returned = !queue_.empty();
      queue_.clear();
      started_ = false;
      abort_ = false;
    }
    if (returned && notify_) notify_();
    return 0;
  }
  int Close() override {
    {
      os::MutexLock lock(mutex_);
      if (closed_) return 0;
      closed_ = true;
      quit_ = true;
      abort_ = true;
      cv_.NotifyAll();
    }
    if (thread_.joinable()) thread_.join();
    os::MutexLock lock(mutex_);
    queue_.clear();
    return snd_pcm_close(pcm_);
  }

 private:
  void Run() {
    os::SetCurrentThreadName(capture_ ? "AlsaWaveIn" : "AlsaWaveOut");
    os::MutexLock lock(mutex_);
    for (;;) {
      while (!quit_ && (abort_ || queue_.empty() || (!started_ && capture_))) cv_.Wait(mutex_);
      if (quit_) return;
      WaveBlock* block = queue_.front();
      busy_ = true;
      lock.Unlock();
      const uint32_t bytes = Transfer(*block);
      lock.Lock();
      if (paced_) PaceLocked(block->bufferLength / frameBytes_);
      busy_ = false;
      if (abort_) {
        // Reset hands the block back with the others.
        block->bytesRecorded = capture_ ? bytes : 0;
        cv_.NotifyAll();
        continue;
      }
      queue_.erase(queue_.begin());
      block->bytesRecorded = capture_ ? bytes : 0;
      block->flags.fetch_or(kWaveBlockDone, std::memory_order_release);
      lock.Unlock();
      if (notify_) notify_();
      lock.Lock();
    }
  }

  // The "null" PCM takes and gives any amount at once: each block waits out its own duration, so
  // the stream runs in real time. A stream that fell behind by more than a block starts afresh.
  void PaceLocked(uint32_t frames) REQUIRES(mutex_) {
    using Clock = std::chrono::steady_clock;
    const auto duration = std::chrono::microseconds(uint64_t(frames) * 1000000 / rate_);
    const Clock::time_point now = Clock::now();
    if (due_ + duration < now) due_ = now;
    due_ += duration;
    while (!quit_ && !abort_.load() && Clock::now() < due_) cv_.WaitUntil(mutex_, due_);
  }

  // Moves one block without the lock; stops early on abort or an error that recovery cannot mend.
  uint32_t Transfer(WaveBlock& block) {
    const snd_pcm_uframes_t frames = block.bufferLength / frameBytes_;
    snd_pcm_uframes_t doneFrames = 0;
    while (doneFrames < frames && !abort_.load()) {
      uint8_t* at = block.data + doneFrames * frameBytes_;
      snd_pcm_sframes_t n = capture_ ? snd_pcm_readi(pcm_, at, frames - doneFrames)
                                     : snd_pcm_writei(pcm_, at, frames - doneFrames);
      if (n == -EAGAIN) {
        snd_pcm_wait(pcm_, kPollMs);
        continue;
      }
      if (n < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) break;
        if (capture_) snd_pcm_start(pcm_);
        continue;
      }
      doneFrames += static_cast<snd_pcm_uframes_t>(n);
      if (!capture_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
    }
    return static_cast<uint32_t>(doneFrames * frameBytes_);
  }

  // Open from construction until Close, which closes it after the transfer thread has ended.
  snd_pcm_t* const pcm_;
  const bool capture_;
  const uint32_t frameBytes_;
  const uint32_t rate_;
  const bool paced_;
  const std::function<void()> notify_;
  os::Mutex mutex_;
  os::ConditionVariable cv_;
  std::vector<WaveBlock*> queue_ GUARDED_BY(mutex_);  // a vector keeps its capacity: no allocation per block
  bool started_ GUARDED_BY(mutex_) = false;
  bool busy_ GUARDED_BY(mutex_) = false;
  bool quit_ GUARDED_BY(mutex_) = false;
  bool closed_ GUARDED_BY(mutex_) = false;
  std::chrono::steady_clock::time_point due_ GUARDED_BY(mutex_){};
  std::atomic<bool> abort_{false};
  std::thread thread_;
};

class AlsaWaveBackend final : public IWaveBackend {
 public:
  std::vector<std::wstring> ListDevices(AudioDeviceType type) override {
    std::vector<std::wstring> names;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return names;
    const char* wanted = type == AudioDeviceType::Capture ? "Input" : "Output";
    for (void** hint = hints; *hint; ++hint) {
      char* name = snd_device_name_get_hint(*hint, "NAME");
      char* ioid = snd_device_name_get_hint(*hint, "IOID");
      // No IOID: the PCM works in both directions.
      if (name && (!ioid || std::string(ioid) == wanted)) names.push_back(cmn::Utf8ToWide(name));
      free(name);
      free(ioid);
    }
    snd_device_name_free_hint(hints);
    return names;
  }

  int Open(AudioDeviceType type, const std::wstring& name, const WaveFormat& format,
           std::function<void()> notify, std::unique_ptr<IWaveStream>& stream) override {
    if (type != AudioDeviceType::Capture && type != AudioDeviceType::Playback) return -EINVAL;
    snd_pcm_format_t pcmFormat;
    if (int rc = AlsaFormat(format, pcmFormat); rc < 0) return rc;
    if (format.channels == 0 || format.samplesPerSec == 0 || format.blockAlign == 0) return -EINVAL;
    const bool capture = type == AudioDeviceType::Capture;
    snd_pcm_t* pcm = nullptr;
    int rc = snd_pcm_open(&pcm, cmn::WideToUtf8(name).c_str(),
                          capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc < 0) return rc;
    // ALSA converts the rate where the device's plugins can; a device that cannot (a "hw:" device)
    // refuses the rate, and the caller tries the device's own.
    rc = snd_pcm_set_params(pcm, pcmFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                            format.samplesPerSec, 1, kLatencyUs);
    if (rc < 0) {
      snd_pcm_close(pcm);
      return rc;
    }
    stream = std::make_unique<AlsaWaveStream>(pcm, capture, format.blockAlign, format.samplesPerSec,
                                              std::move(notify));
    return 0;
  }

  std::wstring ErrorText(int code) override { return cmn::Utf8ToWide(snd_strerror(code)); }
};

}  // namespace

std::shared_ptr<IWaveBackend> CreateAlsaWaveBackend() {
  RouteAlsaLibMessages();
  return std::make_shared<AlsaWaveBackend>();
}

}  // namespace media
