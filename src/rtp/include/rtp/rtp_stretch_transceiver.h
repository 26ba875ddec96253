#pragma once
// The RTP transceiver of the client audio engine: one stretch receiver and one sender (PCM,
// compressed, or the soxr stretch sender of the PtpOff_VQ5XX scheme), both configured from one
// RtpIoInfo and gated by a started flag.
#include <atomic>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "rtp/rtp_audio_sender.h"
#include "rtp/rtp_io.h"
#include "rtp/rtp_soxr_stretch_sender.h"
#include "rtp/rtp_stretch_receiver.h"

namespace metrics {
class Registry;
}

namespace Network {

class INetManager;

// Init, Deinit, Start, Stop, SetInputEventCallback and WriteStats come from the owner's thread;
// pulls from the playback thread, pushes from the capture thread. Deinit (and so Init) waits for
// the pulls and pushes in flight to end before it takes the parts down.
class RtpStretchTransceiver final : public IRtpIo, public std::enable_shared_from_this<RtpStretchTransceiver> {
 public:
  static constexpr double kVq5xxInitialRatio = 0.99981399375;

  // An empty name gives "RtpStretchTransceiver". The clock times the receiver's stream time-out.
  static std::shared_ptr<RtpStretchTransceiver> Create(metrics::Registry& registry,
                                                       std::shared_ptr<INetManager> manager,
                                                       const std::wstring& name,
                                                       cmn::Clock& clock = cmn::SystemClock());
  ~RtpStretchTransceiver() override;

  bool WriteStats(std::wostream& out) override;
  ErrInfo Init(const RtpIoInfo& info) override;
  void Deinit() override;
  ErrInfo Start() override;
  void Stop() override { started_.store(false); }
  bool IsStarted() override { return started_.load(); }
  const RtpIoInfo& GetInfo() override { return info_; }
  void PullPlaybackPlanar(float* const* channels, const media::SampleCounter& frames) override;
  void PullPlayback(media::AudioBuffer& buffer) override;
  void PullPlaybackChannel(float* dst, const media::SampleCounter& frames, uint32_t channel) override;
  void PushCaptureChannels(const std::vector<float*>& channels, uint32_t frames) override;
  void PushCapture(const media::AudioBuffer& buffer) override;
  void PushCaptureChannel(const float* samples, uint32_t frames, uint32_t channel) override;
  bool IsInputStreamOk() override;
  void HandOverCapture() override;
  void SetInputEventCallback(InputEventCallback callback) override EXCLUDES(callbackMutex_);
  void OnSyncError() override;

  const std::wstring& GetName() const { return name_; }
  std::shared_ptr<RtpStretchReceiver> GetReceiver() const { return receiver_.load(); }
  std::shared_ptr<IRtpAudioSender> GetSender() const;
  // Set only for the soxr stretch sender.
  IRtpAudioStretchSender* GetStretchSender() const;

 private:
  struct SenderPart {
    std::shared_ptr<IRtpAudioSender> sender;
    IRtpAudioStretchSender* stretch = nullptr;  // the same object, or null
  };
  // Counts a pull or push in flight for as long as it lives.
  class InFlight {
   public:
    explicit InFlight(std::atomic<int>& count) : count_(count) { count_.fetch_add(1); }
    ~InFlight() { count_.fetch_sub(1); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

   private:
    std::atomic<int>& count_;
  };

  RtpStretchTransceiver(metrics::Registry& registry, std::shared_ptr<INetManager> manager, const std::wstring& name,
                        cmn::Clock& clock);

  ErrInfo InitReceiver(const RtpIoInfo& info);
  ErrInfo InitSender(const RtpIoInfo& info);
  void DetachReceiver();
  void DropSender();
  // Stops and waits until no pull or push is in flight.
  void Quiesce();
  template <class Push>
  void CapturePush(Push&& push);
  void OnStreamEvent(RtpStretchReceiverEvent event) EXCLUDES(callbackMutex_);

  const std::wstring name_;
  metrics::Registry& registry_;
  const std::shared_ptr<INetManager> manager_;
  cmn::Clock& clock_;
  RtpIoInfo info_;
  std::atomic<std::shared_ptr<RtpStretchReceiver>> receiver_;
  std::atomic<std::shared_ptr<const SenderPart>> sender_;
  std::atomic<bool> started_{false};
  std::atomic<int> inFlight_{0};
  os::Mutex callbackMutex_;
  InputEventCallback inputEventCallback_ GUARDED_BY(callbackMutex_);
};

}  // namespace Network
