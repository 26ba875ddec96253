#pragma once
// One network audio unit shared by its capture and playback objects: the unit's control session,
// created by the first direction and released by the last, and the exchange of one RTP packet of
// audio with both directions on every tick.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audiodev/audio_device_init_settings.h"
#include "audiodev/audio_device_ref.h"
#include "audiodev/dravlink_device.h"
#include "audiodev/dravlink_discovery.h"
#include "base/clock.h"
#include "base/err_info.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "media/audio_buffer.h"
#include "media/audio_format.h"

namespace Network {
class INetManager;
class ISyncTarget;
}

namespace media {

class AudioDeviceDravlinkClient;

// Index of the first PCM candidate at the unit's rate (when the unit reported one) with at most
// 2 x Inputs (capture) or 2 x Outputs (playback) channels; -1 when none, and for other types.
int32_t FindDravlinkFormat(const std::vector<AudioFormat>& candidates, const Dravlink::DeviceInfoEx& record,
                           AudioDeviceType type);

// The mask of `channels` device channels out of deviceChannels: bit k is device channel k, the
// i-th set bit feeds client channel i. No ranges: the first channels. False (mask 0) unless the
// selection gives exactly `channels`, all below deviceChannels and 32.
bool SelectDravlinkChannels(uint32_t deviceChannels, uint32_t channels, const std::vector<AudioChannelRange>& ranges,
                            uint32_t& mask);

// Threads: the device objects' callers (every operation but OnDeviceData) and the session's tick
// on orv-net (OnDeviceData, which runs the client callbacks with lock_ held). The session is
// initialized, started, stopped and released under control_ only: a tick waiting for lock_ never
// waits behind the session's 2000 ms waits, and a Stop that waits for the tick cannot deadlock.
class AudioDeviceDravlink {
 public:
  // The clock times the session's waits; controlPort 0: the model's (5000, 8000 for the basic one).
  AudioDeviceDravlink(std::shared_ptr<Network::INetManager> jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
                      cmn::Clock& clock = cmn::SystemClock(), uint16_t controlPort = 0);
  virtual ~AudioDeviceDravlink();
  AudioDeviceDravlink(const AudioDeviceDravlink&) = delete;
  AudioDeviceDravlink& operator=(const AudioDeviceDravlink&) = delete;

  // The first direction creates and connects the session; a later one must name the same unit.
  ErrInfo InitCapture(const AudioDeviceInitSettings& settings, const Dravlink::DeviceInfoEx& record,
                      AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  ErrInfo InitPlayback(const AudioDeviceInitSettings& settings, const Dravlink::DeviceInfoEx& record,
                       AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  // The session's RTP side starts with the first running direction and stops with the last.
  ErrInfo StartCapture(AudioDeviceDravlinkClient* object, ErrInfo checks) EXCLUDES(control_, lock_);
  ErrInfo StartPlayback(AudioDeviceDravlinkClient* object, ErrInfo checks) EXCLUDES(control_, lock_);
  void StopCapture(AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  void StopPlayback(AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  void DeinitCapture(AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  void DeinitPlayback(AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);

  // Read without a lock: a client callback may ask.
  uint32_t GetSampleRate() const { return sampleRate_.load(); }
  uint32_t GetPacketFrames() const { return packetFrames_.load(); }
  uint32_t GetCaptureChannels() const { return captureChannels_.load(); }
  uint32_t GetPlaybackChannels() const { return playbackChannels_.load(); }
  // What the session's Start gets (callbacks left out); the control port the session is bound to.
  Dravlink::DeviceStartParams GetStartParams() const EXCLUDES(control_);
  uint16_t GetLocalPort() const EXCLUDES(control_);
  // The session's tick, for a benchmark that runs it directly; null without a session.
  Network::ISyncTarget* SessionTickForTesting() EXCLUDES(control_);

  // The session's ProcessCallback (tick thread).
  void OnDeviceData(Dravlink::BufferList& capture, Dravlink::BufferList& playback, uint32_t frames)
      EXCLUDES(lock_);

  // Guards the registered objects and their streaming state.
  os::Mutex& Lock() RETURN_CAPABILITY(lock_) { return lock_; }

 private:
  ErrInfo InitDirection(bool capture, const char* method, const AudioDeviceInitSettings& settings,
                        const Dravlink::DeviceInfoEx& record, AudioDeviceDravlinkClient* object)
      EXCLUDES(control_, lock_);
  ErrInfo InitSession(const AudioDeviceInitSettings& settings, const Dravlink::DeviceInfoEx& record)
      REQUIRES(control_) EXCLUDES(lock_);
  void ReleaseSession() REQUIRES(control_) EXCLUDES(lock_);
  ErrInfo StartDirection(bool capture, ErrInfo checks, AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  void StopDirection(bool capture, AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  void DeinitDirection(bool capture, AudioDeviceDravlinkClient* object) EXCLUDES(control_, lock_);
  AudioDeviceDravlinkClient*& RegisteredLocked(bool capture) REQUIRES(lock_) {
    return capture ? capture_ : playback_;
  }
  // Started or Draining: the RTP side runs for it.
  bool RunningLocked(AudioDeviceDravlinkClient* object) const REQUIRES(lock_);
  // Frees the retired buffers no tick can still read: all once the RTP side stopped, else those
  // retired before the last tick began (ticks follow one another on one thread).
  void FreeRetiredLocked(bool all) REQUIRES(lock_);

  const std::shared_ptr<Network::INetManager> jsonNet_;
  const std::shared_ptr<Network::INetManager> rtpNet_;
  cmn::Clock& clock_;
  const uint16_t controlPort_;

  // Serialises the session's life; taken before lock_.
  mutable os::Mutex control_ ACQUIRED_BEFORE(lock_);
  std::unique_ptr<Dravlink::IDevice> session_ GUARDED_BY(control_);
  Dravlink::DeviceStartParams startParams_ GUARDED_BY(control_);
  std::wstring localAddress_ GUARDED_BY(control_);
  uint16_t localPort_ GUARDED_BY(control_) = 0;

  os::Mutex lock_;
  AudioDeviceDravlinkClient* capture_ GUARDED_BY(lock_) = nullptr;
  AudioDeviceDravlinkClient* playback_ GUARDED_BY(lock_) = nullptr;
  uint64_t ticks_ GUARDED_BY(lock_) = 0;
  // Stopped directions' buffers with the tick count at their retirement.
  std::vector<std::pair<AudioBufferHandle, uint64_t>> retired_ GUARDED_BY(lock_);
  // Read at the session's Init; written under both locks.
  std::atomic<uint32_t> sampleRate_{0};
  std::atomic<uint32_t> packetFrames_{0};
  std::atomic<uint32_t> playbackChannels_{0};
  std::atomic<uint32_t> captureChannels_{0};
};

}  // namespace media
