#pragma once
// A routing driver: one multichannel float bus offered as virtual devices. The bus is clocked by
// one physical platform device or, without one, by a loopback clock that hands the playback
// devices' mix straight to the capture devices. It opens, starts, stops and closes the bus as the
// combined state of its two routers asks.
#include <cstdint>
#include <memory>
#include <vector>

#include "audiodev/audio_device.h"
#include "audiodev/audio_router.h"
#include "audiodev/audio_routing_driver_settings.h"
#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "rtp/sync_manager.h"

namespace media {

// Lock order: a router's operation lock, the driver lock, then the physical device's or the
// clock's own. The data path (the physical device's thread or the clock's) takes only the bus lock
// and the routers' table locks, never the driver lock.
class AudioRoutingDriver final : public Network::ISyncTarget {
 public:
  // The clock paces the loopback clock.
  explicit AudioRoutingDriver(const AudioRoutingDriverSettings& settings, cmn::Clock& clock = cmn::SystemClock());
  // Deletes the device objects and the clock without the transitions.
  ~AudioRoutingDriver() override;
  AudioRoutingDriver(const AudioRoutingDriver&) = delete;
  AudioRoutingDriver& operator=(const AudioRoutingDriver&) = delete;

  AudioPlaybackRouter& GetPlaybackRouter() { return playbackRouter_; }
  AudioCaptureRouter& GetCaptureRouter() { return captureRouter_; }
  AudioDeviceState GetState() const EXCLUDES(mutex_);

  // The loopback clock's tick: clears the bus, mixes the playback devices into it and hands it to
  // the capture devices.
  void Sync(Network::ISyncSource* source, int64_t position, uint32_t rate) override EXCLUDES(busMutex_);
  // The physical playback device's data callback.
  uint32_t OnPlaybackData(uint8_t* data, uint32_t bytes) EXCLUDES(busMutex_);
  // The physical capture device's data callback.
  void OnCaptureData(const uint8_t* data, uint32_t bytes) EXCLUDES(busMutex_);

 private:
  ErrInfo OnRouterStateChanged(AudioDeviceState reported) EXCLUDES(mutex_);
  ErrInfo InitLocked() REQUIRES(mutex_);
  ErrInfo StartLocked() REQUIRES(mutex_);
  void StopLocked() REQUIRES(mutex_);
  void DeinitLocked() REQUIRES(mutex_);
  ErrInfo OpenPhysicalLocked() REQUIRES(mutex_);
  bool TaggedChannelsValid() const;

  const AudioRoutingDriverSettings settings_;
  cmn::Clock& clock_;
  AudioPlaybackRouter playbackRouter_;
  AudioCaptureRouter captureRouter_;
  mutable os::Mutex mutex_;
  std::unique_ptr<Network::ISyncManager> loopbackClock_ GUARDED_BY(mutex_);
  AudioDeviceState state_ GUARDED_BY(mutex_) = AudioDeviceState::Created;
  std::unique_ptr<IAudioPlaybackDevice> physicalPlayback_ GUARDED_BY(mutex_);
  std::unique_ptr<IAudioCaptureDevice> physicalCapture_ GUARDED_BY(mutex_);
  // Held by the one thread that drives the data path for its pass (uncontended), and by the driver
  // when it sizes the bus before the bus runs.
  os::Mutex busMutex_ ACQUIRED_AFTER(mutex_);
  std::vector<float> bus_ GUARDED_BY(busMutex_);
};

}  // namespace media
