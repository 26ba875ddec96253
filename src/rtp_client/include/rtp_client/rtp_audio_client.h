#pragma once
// The desktop client's audio engine: one capture and one playback device, the RTP transceiver
// between them and the server, the echo canceller and the per-channel gains.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audiodev/audio_device.h"
#include "audiodev/audio_system.h"
#include "base/clock.h"
#include "base/mutex.h"
#include "base/sequence_checker.h"
#include "base/spsc_ring.h"
#include "base/thread_annotations.h"
#include "base_log/duration_statistics.h"
#include "base_log/period_gate.h"
#include "media/audio_buffer.h"
#include "media/audio_processor.h"
#include "mediafile/audio_logger.h"
#include "rtp/rtp_io.h"
#include "rtp_client/audio_level_meter.h"
#include "rtp_client/rtp_audio_client_interface.h"
#include "rtp_client/shared_slot.h"

namespace cmn {
class IProcessLog;
}
namespace os {
class BackgroundWorker;
}
namespace Network {
class INetManager;
}
namespace dsp {
class AudioResamplerSoX;
}

namespace Media {

struct RtpAudioClientOptions {
  // Steady time of the receiver's stream time-out, UTC time of the per-minute statistics; null:
  // the system clock. Must outlive the engine.
  cmn::Clock* clock = nullptr;
  // Makes the echo canceller; empty: AudioProcessing::CreateAudioProcessor.
  std::function<std::unique_ptr<AudioProcessing::IAudioProcessor>(const AudioProcessing::AudioProcessorInfo&)>
      processorFactory;
};

// Control calls come from one thread at a time (the owner's, checked; DetachControlThread hands
// over). The device blocks never wait on them: they read atomics and hold what they use (the
// processor, the far-end ring, the gains, the recorders) by shared ownership, taken from a slot
// whose lock covers only the copy.
class RtpAudioClient final : public IRtpAudioClient {
 public:
  explicit RtpAudioClient(metrics::Registry& registry, RtpAudioClientOptions options = {});
  ~RtpAudioClient() override;
  RtpAudioClient(const RtpAudioClient&) = delete;
  RtpAudioClient& operator=(const RtpAudioClient&) = delete;

  // The factory the desktop's owner hands to the brain.
  static RtpAudioClientFactory Factory();

  void DetachControlThread() override { control_.Detach(); }
  void SetCaptureStateCallback(DeviceStateCallback callback) override;
  void SetPlaybackStateCallback(DeviceStateCallback callback) override;
  void SetCaptureLevelCallback(LevelCallback callback) override;
  void SetPlaybackLevelCallback(LevelCallback callback) override;
  void SetRtpInputEventCallback(InputEventCallback callback) override;
  void SetLoopBackAudio(bool on) override { loopBack_.store(on); }
  void SetInputMuted(bool muted) override { inputMuted_.store(muted); }
  void SetOutputMuted(bool muted) override { outputMuted_.store(muted); }
  // The flags count from the next block, the folder and format from the next ResetRtp.
  void SetAudioLogging(bool logInput, bool logOutput, const std::wstring& folder,
                       uint32_t fileFormat) override;
  void SetAudioConfig(uint32_t recordQueueMs, uint32_t playbackQueueMs, uint32_t engine,
                      const AudioProcessing::AudioProcessorInfo* info, uint32_t mode) override;
  ErrInfo SetCaptureDevice(const media::AudioDeviceRef& device) override;
  ErrInfo SetPlaybackDevice(const media::AudioDeviceRef& device) override;
  void SetPacketPipeManager(std::shared_ptr<Network::PacketPipeManager> pipes) override;
  ErrInfo ResetRtp(const Network::RtpIoInfo& params) override;
  void SetCaptureChannelGains(const std::vector<float>& gains, bool linear) override;
  void SetPlaybackChannelGains(const std::vector<float>& gains, bool linear) override;
  void Stop(bool logItems) override;
  void Deinit(bool logItems) override;
  void LogIoErrorStatistics() override;

  // The stored linear gains (for tests and the owner's display).
  std::vector<float> GetCaptureGains() const;
  std::vector<float> GetPlaybackGains() const;

 private:
  using Gains = std::shared_ptr<const std::vector<float>>;
  // The far-end (played) samples for the echo canceller: the playback block produces, the capture
  // block consumes.
  struct FarEnd {
    explicit FarEnd(size_t capacity) : ring(capacity) {}
    os::SpscRing<float> ring;
  };
  // The last state reported to the owner for one direction; reports are delivered in order on
  // the worker, outside the lock.
  struct Report {
    os::Mutex mutex;
    bool ok GUARDED_BY(mutex) = false;
    std::wstring text GUARDED_BY(mutex);
    DeviceStateCallback callback GUARDED_BY(mutex);
  };
  // What one device block measures: DO (inside the block) and WAIT (between blocks).
  struct BlockTiming {
    BlockTiming(const std::wstring& direction, const cmn::Clock* clock);
    DurationStatistics work;
    DurationStatistics wait;
    MinutePeriodGate gate;
    uint64_t lastEnd = 0;
  };

  bool ReadyToOpen() const REQUIRES(control_);
  ErrInfo ReconfigureRtp() REQUIRES(control_);
  ErrInfo InitCapture() REQUIRES(control_);
  ErrInfo InitPlayback() REQUIRES(control_);
  // The last outcome of ReconfigureRtp written to the log once; a repeat is not written again.
  void NoteReconfigure(ErrInfo result) REQUIRES(control_);
  // Every exit of an init after its first check: whether the device may start, and the report.
  ErrInfo CaptureInitDone(ErrInfo result) REQUIRES(control_);
  ErrInfo PlaybackInitDone(ErrInfo result) REQUIRES(control_);
  ErrInfo CheckStartCapture() REQUIRES(control_);
  ErrInfo CheckStartPlayback() REQUIRES(control_);
  // A device chosen before the RTP parameters are known: stored, opened with them.
  ErrInfo DeviceWaits(const char* method, const wchar_t* text, const wchar_t* direction,
                      const media::AudioDeviceRef& device) const;
  void StopAudio() REQUIRES(control_);
  void RecreateAudioProcessor() REQUIRES(control_);
  // Frames of one packet at the stream's rate; 10 ms when the stream gives no packet length.
  uint32_t BlockFrames() const REQUIRES(control_);
  // ASIO's fields and the chunk and total lengths of the device settings.
  void FillBufferLengths(media::AudioDeviceInitSettings& settings, bool asio, uint32_t queueMs) const
      REQUIRES(control_);
  // The state reported for a direction: (true, "") while its device runs, (false, text) when it
  // failed, (false, "") while it waits to run (no RTP parameters yet, or stopped).
  void ReportState(Report& report, const ErrInfo& info);
  // The device stopped: a failure report stays until the next attempt.
  void ReportIdle(Report& report);
  void PostReport(Report& report, bool ok, const std::wstring& text, bool keepFailure);
  // Starts a device whose last init succeeded; the report says how that went.
  ErrInfo CheckStart(media::IAudioDevice* device, bool mayStart, Report& report, const char* method,
                     const wchar_t* noDevice);
  void SetReportCallback(Report& report, DeviceStateCallback callback);
  void SetGains(SharedSlot<const std::vector<float>>& gains, const std::vector<float>& values, bool linear);
  void FeedStream(std::atomic<bool>& running, bool now, const wchar_t* direction);
  // Makes and starts the direction's recorder when its logging is on and none runs; whether one runs.
  bool StartRecorder(SharedSlot<media::AudioLogger>& recorder, bool on,
                     const media::AudioDeviceInitSettings* settings, const wchar_t* folder)
      REQUIRES(control_);
  // Only while the direction's device is stopped: no block uses the recorder then.
  void StopRecorder(SharedSlot<media::AudioLogger>& recorder, bool wait);

  // Device threads.
  void OnCaptureData(const uint8_t* data, uint32_t bytes);
  uint32_t OnPlaybackData(uint8_t* data, uint32_t bytes);
  void ProcessCaptureBlock(const uint8_t* data, uint32_t bytes);
  // What follows the device's format in the capture buffer: mute, echo, gains, meter, send, record.
  void ProcessCapturedBlock(uint32_t frames, uint32_t channels);
  void ProcessPlaybackBlock(uint8_t* data, uint32_t bytes);
  // Fills the playback buffer at the stream's format: receive, record, echo reference, gains, meter.
  void PlayBlock(uint32_t frames, uint32_t channels);
  // Loop-back mode: what is received goes back unchanged; the emulated device's bytes are filled too.
  uint32_t ProcessLoopBackBlock(uint8_t* data, uint32_t bytes);
  void CancelEcho(uint32_t frames, uint32_t channels);
  static void ApplyGains(const Gains& gains, float* samples, size_t count);
  template <class Block>
  void Timed(BlockTiming& timing, Block&& block);

  media::AudioSystemReference audioSystem_;
  const RtpAudioClientOptions options_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  os::SequenceChecker control_;
  std::shared_ptr<Network::PacketPipeManager> pipes_ GUARDED_BY(control_);
  std::shared_ptr<Network::INetManager> netManager_;
  std::shared_ptr<Network::IRtpIo> rtpIo_;
  std::shared_ptr<os::BackgroundWorker> worker_;

  std::optional<Network::RtpIoInfo> rtpParams_ GUARDED_BY(control_);
  media::AudioDeviceRef captureRef_ GUARDED_BY(control_);
  media::AudioDeviceRef playbackRef_ GUARDED_BY(control_);
  std::unique_ptr<media::IAudioCaptureDevice> captureDevice_ GUARDED_BY(control_);
  std::unique_ptr<media::IAudioPlaybackDevice> playbackDevice_ GUARDED_BY(control_);
  std::unique_ptr<media::AudioDeviceInitSettings> captureSettings_ GUARDED_BY(control_);
  std::unique_ptr<media::AudioDeviceInitSettings> playbackSettings_ GUARDED_BY(control_);
  bool captureMayStart_ GUARDED_BY(control_) = false;
  bool playbackMayStart_ GUARDED_BY(control_) = false;
  uint32_t recordQueueMs_ GUARDED_BY(control_) = 0;
  uint32_t playbackQueueMs_ GUARDED_BY(control_) = 0;
  AudioProcessing::AudioProcessorInfo processorInfo_ GUARDED_BY(control_);
  uint32_t procEngine_ GUARDED_BY(control_) = 0;
  uint32_t procMode_ GUARDED_BY(control_) = 0;
  InputEventCallback inputEventCallback_ GUARDED_BY(control_);
  std::wstring audioLogPath_ GUARDED_BY(control_);
  std::optional<std::wstring> lastReconfigure_ GUARDED_BY(control_);
  uint32_t audioLogFormat_ GUARDED_BY(control_) = 24;

  std::atomic<bool> echoEnabled_{false};
  std::atomic<bool> inputMuted_{false};
  std::atomic<bool> outputMuted_{false};
  std::atomic<bool> loopBack_{false};
  std::atomic<bool> captureRunning_{false};
  std::atomic<bool> playbackRunning_{false};
  std::atomic<bool> logAudioInput_{false};
  std::atomic<bool> logAudioOutput_{false};
  SharedSlot<const LevelCallback> captureLevel_;
  SharedSlot<const LevelCallback> playbackLevel_;
  SharedSlot<media::AudioLogger> captureRecorder_;
  SharedSlot<media::AudioLogger> playbackRecorder_;
  SharedSlot<AudioProcessing::IAudioProcessor> processor_;
  SharedSlot<FarEnd> farEnd_;
  SharedSlot<const std::vector<float>> captureGains_;
  SharedSlot<const std::vector<float>> playbackGains_;
  Report captureReport_;
  Report playbackReport_;

  // Set up by the inits while the device of that direction is stopped; used by its blocks only.
  struct Direction {
    media::AudioFormat deviceFormat;
    bool convert = false;             // the device runs in 16-bit PCM
    uint32_t blockFrames = 0;         // one packet at the stream's rate
    media::AudioBufferHandle buffer;  // the block in the processing format
    media::AudioBufferHandle farEnd;  // capture: the reference of one block
    // The device runs at another rate than the stream: between the device's format and the
    // processing format. Each device block moves the stream's frames of its time, the fraction
    // of a frame left over carried to the next (in units of 1/device rate).
    std::shared_ptr<dsp::AudioResamplerSoX> resampler;
    uint64_t paceRemainder = 0;
  };
  // The stream's frames due for a device block of deviceFrames, the remainder carried.
  static uint32_t PacedFrames(Direction& direction, uint32_t deviceFrames);
  // The direction's buffers and conversion for the device format chosen; the buffers' frames, 0
  // when the conversion between the device's rate and the stream's cannot be made.
  uint32_t SetUpDirection(Direction& direction, const media::AudioFormat& device, bool capture,
                          uint32_t totalFrames) REQUIRES(control_);
  Direction capture_;
  Direction playback_;
  BlockTiming captureTiming_;
  BlockTiming playbackTiming_;
  // Each used by its direction's block only.
  AudioLevelMeter captureMeter_;
  AudioLevelMeter playbackMeter_;
};

}  // namespace Media
