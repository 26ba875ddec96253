#pragma once
// The process-wide host of the one plug-in driver a process can hold. Capture and playback devices of
// the driver type ASIO are its clients: each registers a sink or a source, and the host serves them
// all at every buffer switch on the driver's thread, converting between the driver's per-channel
// sample types and interleaved 32-bit float (resampling per channel when the rates differ).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audiodev/audio_device_init_settings.h"
#include "media/audio_format.h"

namespace media {

// Fills the whole area with d frames of interleaved float; the count returned is not used by the host.
using AsioPlaybackSource = std::function<size_t(uint8_t* data, size_t bytes)>;
using AsioCaptureSink = std::function<void(uint8_t* data, size_t bytes)>;

// Init, Deinit, Start and Stop are serialised by the host. Sources and sinks run on the driver's
// thread with the callbacks lock held: they must not register or remove, nor start or stop any
// plug-in device.
class IAudioDeviceAsio {
 public:
  virtual ~IAudioDeviceAsio() = default;

  // Loads, initialises and starts the driver for the first user; a later user of the same driver
  // name only counts itself (the host keeps its format and size); another name fails. Any failure
  // leaves the host as it was.
  virtual bool Init(const std::wstring& driverName, const AudioFormat& format, uint32_t bufferFrames) = 0;
  // The last user tears the driver down.
  virtual void Deinit() = 0;
  virtual bool Start() = 0;
  // The last starter stops the exchange with the clients (the driver runs on).
  virtual void Stop() = 0;
  virtual bool IsInitialized() const = 0;
  virtual bool IsStarted() const = 0;
  // id -1 adds under a new id; another id replaces that entry, or answers -1 when there is none.
  virtual int32_t SetPlaybackSource(AsioPlaybackSource source, int32_t id) = 0;
  virtual int32_t SetCaptureSink(AsioCaptureSink sink, int32_t id) = 0;
  // No call of the removed callback runs or starts once these return.
  virtual void RemovePlaybackSource(int32_t id) = 0;
  virtual void RemoveCaptureSink(int32_t id) = 0;
  // The driver channels taken part in; an empty list takes every channel.
  virtual void SetInputChannels(const std::vector<AudioChannelRange>& ranges) = 0;
  virtual void SetOutputChannels(const std::vector<AudioChannelRange>& ranges) = 0;
  // Driver frames per buffer half.
  virtual uint32_t GetBufferFrames() const = 0;
  // The driver's rate in whole Hz.
  virtual int64_t GetSampleRate() const = 0;
  // The rate the clients exchange audio at: the format of the first Init, which the host converts
  // the driver's rate to and from.
  virtual uint32_t GetFormatRate() const = 0;
};

// The shared host: users hold a reference around their use (every plug-in device for its life).
void AcquireSharedAudioDeviceAsio();
// Created on first use; call only while holding a reference.
IAudioDeviceAsio* GetSharedAudioDeviceAsio();
void ReleaseSharedAudioDeviceAsio();

// The folder drivers are listed and loaded from; empty (the default) is asio/ beside the program.
void SetAsioDriverFolder(const std::string& folder);
std::string GetAsioDriverFolder();

// The host's answer to a driver's message (selector, value).
long AsioMessage(long selector, long value, void* message, double* opt);

}  // namespace media
