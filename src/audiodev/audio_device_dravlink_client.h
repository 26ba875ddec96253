#pragma once
// What the network unit's capture and playback objects share: bring-up and release of the unit's
// shared device through the audio system, the channel mask, the state, the position, and the
// device interface over them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "audio_device_dravlink.h"
#include "audiodev/audio_device.h"
#include "audiodev/audio_system.h"
#include "audiodev/dravlink_device.h"
#include "base/err_info.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "media/audio_buffer.h"

namespace media {

// Lifecycle calls come from the owner's thread; the streaming fields (buffers, callbacks, mask)
// are guarded by the shared device's lock (StreamLock), under which the tick reads them.
class AudioDeviceDravlinkClient {
 public:
  AudioDeviceDravlinkClient(const AudioDeviceDravlinkClient&) = delete;
  AudioDeviceDravlinkClient& operator=(const AudioDeviceDravlinkClient&) = delete;

  struct Texts {
    const char* initMethod;
    const char* startMethod;
    const wchar_t* notInitialized;  // "Dravlink capture device not initialized"
    const wchar_t* cannot;          // "This Dravlink device cannot record"
    const wchar_t* mismatch;        // "Number of channels mismatch for capture on Dravlink device"
  };

  // The shared device's lock while the object holds the device (from Init to Deinit).
  os::Mutex& StreamLock() const RETURN_CAPABILITY(device_->Lock()) { return device_->Lock(); }
  // For the shared device, which holds `held`: it is this object's StreamLock (checked in debug
  // builds), so the analysis accepts the calls below.
  void AssertStreamLockIs(const os::Mutex& held) const REQUIRES(held) ASSERT_CAPABILITY(StreamLock());

  AudioDeviceState State() const { return state_.load(); }
  uint32_t Mask() const REQUIRES(StreamLock()) { return mask_; }
  uint32_t ClientRate() const REQUIRES(StreamLock()) { return format_.GetSampleFreq(); }
  const Texts& GetTexts() const { return texts_; }

  // Start's buffers (and callbacks) and their release at Stop. DropLocked returns a buffer whose
  // memory the session may still be sending from.
  virtual void PrepareLocked(uint32_t packetFrames) REQUIRES(StreamLock()) = 0;
  virtual AudioBufferHandle DropLocked() REQUIRES(StreamLock()) = 0;
  // On the tick thread: one packet; slots has one entry per device channel of the direction.
  virtual void OnPacketLocked(Dravlink::BufferList& slots, uint32_t frames) REQUIRES(StreamLock()) = 0;

  void SetStateLocked(AudioDeviceState state) REQUIRES(StreamLock()) { state_.store(state); }
  void SetPositionLocked(int64_t position) REQUIRES(StreamLock()) { position_.store(position); }

 protected:
  AudioDeviceDravlinkClient(IAudioSystemInternal* system, bool capture, const Texts& texts);
  // The derived destructor runs DeinitClient first (the release goes through the virtuals).
  virtual ~AudioDeviceDravlinkClient();

  ErrInfo InitClient(const AudioDeviceInitSettings& settings);
  ErrInfo StartClient();
  void StopClient();
  void DeinitClient();
  virtual void ClearCallbacks() REQUIRES(StreamLock()) = 0;

  uint32_t ChunkFrames() const { return chunkFrames_.load(); }
  uint32_t SampleRate() const { return sampleRate_.load(); }
  uint64_t Position() const { return static_cast<uint64_t>(position_.load()); }

  AudioFormat format_ GUARDED_BY(StreamLock());
  uint32_t mask_ GUARDED_BY(StreamLock()) = 0;
  std::atomic<AudioDeviceState> state_{AudioDeviceState::Created};
  std::atomic<int64_t> position_{0};

 private:
  IAudioSystemInternal* const system_;
  const bool capture_;
  const Texts texts_;
  // Set and reset on the owner's thread; set under the device's lock, where the tick reads it.
  std::shared_ptr<AudioDeviceDravlink> device_;
  std::wstring name_;
  // The shared device's values while it is held (queries never lock).
  std::atomic<uint32_t> chunkFrames_{0};
  std::atomic<uint32_t> sampleRate_{0};
};

// The device interface over the client, alike in both directions: Interface is IAudioCaptureDevice
// or IAudioPlaybackDevice, DataCallback the data callback it takes.
template <class Interface, class DataCallback>
class AudioDeviceDravlinkDirection : public Interface, protected AudioDeviceDravlinkClient {
 public:
  ErrInfo Init(const AudioDeviceInitSettings& settings) override { return InitClient(settings); }
  void Deinit() override { DeinitClient(); }
  ErrInfo Start() override { return StartClient(); }
  // Playback: also from Draining.
  void Stop() override { StopClient(); }
  bool IsRunning() const override { return state_.load() == AudioDeviceState::Started; }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return ChunkFrames(); }
  uint32_t GetSampleRate() const override { return SampleRate(); }
  // Owner's thread; Start hands the tick its copies.
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(DataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetStateCallback(AudioDeviceStateCallback) override {}

 protected:
  using AudioDeviceDravlinkClient::AudioDeviceDravlinkClient;

  void ClearCallbacks() REQUIRES(StreamLock()) override {
    bufferCallback_ = nullptr;
    dataCallback_ = nullptr;
    DropCallbacksLocked();
  }
  void TakeCallbacksLocked() REQUIRES(StreamLock()) {
    streamBufferCallback_ = bufferCallback_;
    streamDataCallback_ = dataCallback_;
  }
  void DropCallbacksLocked() REQUIRES(StreamLock()) {
    streamBufferCallback_ = nullptr;
    streamDataCallback_ = nullptr;
  }

  // The tick's copies, from Start to Stop.
  AudioBufferCallback streamBufferCallback_ GUARDED_BY(StreamLock());
  DataCallback streamDataCallback_ GUARDED_BY(StreamLock());

 private:
  AudioBufferCallback bufferCallback_;
  DataCallback dataCallback_;
};

}  // namespace media
