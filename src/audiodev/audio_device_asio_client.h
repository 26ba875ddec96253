#pragma once
// What the plug-in capture and playback devices share: the life cycle of a client of the shared
// host (Init opens or shares its driver, Start registers the device's handler, Stop removes it).
#include <atomic>
#include <cstdint>

#include "audiodev/audio_device.h"
#include "audiodev/audio_device_asio.h"
#include "base/err_info.h"
#include "media/audio_buffer.h"

namespace media {

class AudioDeviceAsioClient {
 public:
  AudioDeviceAsioClient(const AudioDeviceAsioClient&) = delete;
  AudioDeviceAsioClient& operator=(const AudioDeviceAsioClient&) = delete;

 protected:
  struct Texts {
    const char* initMethod;
    const char* startMethod;
    const wchar_t* registrationFailed;
  };
  explicit AudioDeviceAsioClient(const Texts& texts);
  // The derived destructor runs DeinitClient first (it removes the handler through the virtuals).
  virtual ~AudioDeviceAsioClient();

  ErrInfo InitClient(const AudioDeviceInitSettings& settings);
  ErrInfo StartClient(bool callbackSet, bool bufferCallbackSet);
  void StopClient();
  void DeinitClient();
  bool StartedOrDraining() const {
    const auto s = state_.load();
    return s == AudioDeviceState::Started || s == AudioDeviceState::Draining;
  }
  uint32_t ChunkFrames() const;
  uint32_t SampleRate() const;

  // The device's handler in the host's table: a new entry for id -1, else the entry of id; -1 fails.
  virtual int32_t Register(IAudioDeviceAsio& host, int32_t id) = 0;
  virtual void Unregister(IAudioDeviceAsio& host, int32_t id) = 0;
  virtual void SetChannels(IAudioDeviceAsio& host, const std::vector<AudioChannelRange>& ranges) = 0;

  std::atomic<AudioDeviceState> state_{AudioDeviceState::Created};
  AudioFormat format_;
  uint32_t frameBytes_ = 0;
  // Created at Start with a buffer callback; re-pointed at the host's memory at every call.
  AudioBufferHandle buffer_;
  std::atomic<uint64_t> frames_{0};

 private:
  IAudioDeviceAsio& Host() const;

  const Texts texts_;
  int32_t registration_ = -1;
};

}  // namespace media
