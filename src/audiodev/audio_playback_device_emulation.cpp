/*
 * Runs a playback callback at the pace of a clock and throws the audio away. Init sizes a single
 * chunk and connects the clock, Start wraps the chunk for a buffer callback, and each Sync lets
 * the client fill that same memory again. The mutex guards the callbacks, the buffer and the
 * chunk, but is released while the client's callback runs.
 */
#include "audio_playback_device_emulation.h"

namespace media {

AudioPlaybackDeviceEmulation::AudioPlaybackDeviceEmulation(cmn::Clock& clock) : AudioDeviceEmulationCore(clock) {}

AudioPlaybackDeviceEmulation::~AudioPlaybackDeviceEmulation() { ReleaseCore(); }

void AudioPlaybackDeviceEmulation::SetBufferCallback(AudioBufferCallback callback) {
  os::MutexLock lock(mutex_);
  bufferCallback_ = std::move(callback);
}

void AudioPlaybackDeviceEmulation::SetDataCallback(AudioPlaybackDataCallback callback) {
  os::MutexLock lock(mutex_);
  dataCallback_ = std::move(callback);
}

// Drops only the wrapper around the chunk. The callbacks stay, so a later Start can wrap the chunk
// again without new ones.
void AudioPlaybackDeviceEmulation::StoppedLocked() { buffer_ = AudioBufferHandle(); }

void AudioPlaybackDeviceEmulation::ClearCallbacksLocked() {
  bufferCallback_ = nullptr;
  dataCallback_ = nullptr;
  buffer_ = AudioBufferHandle();
}

ErrInfo AudioPlaybackDeviceEmulation::Init(const AudioDeviceInitSettings& settings) {
  ErrInfo result = ERR_INFO_HERE("media::AudioPlaybackDeviceEmulation::Init");
  os::MutexLock lock(mutex_);
  if (!CheckInitLocked(result, settings)) return result;
  // For mono 32-bit float and 480 frames this is 4 * 480 = 1920 bytes. The chunk is allocated here
  // once, so ticks need no allocation.
  chunkBytes_ = settings.Format.GetFrameBytes() * settings.ChunkFrames;
  chunk_.assign(chunkBytes_, 0);
  AudioDeviceInitSettings base = settings;
  base.Extra = {};
  FinishInitLocked(base);
  // Released before ConnectClock, whose result becomes the result of Init.
  lock.Unlock();
  return ConnectClock();
}

ErrInfo AudioPlaybackDeviceEmulation::Start() {
  bool callbackSet;
  {
    // The lock is held only for this check and is free again before StartCore, whose setup lambda
    // requires the mutex itself.
    os::MutexLock lock(mutex_);
    callbackSet = bufferCallback_ || dataCallback_;
  }
  return StartCore(ERR_INFO_HERE("media::AudioPlaybackDeviceEmulation::Start"), callbackSet,
                   L"Cannot start: source callback not set", [this]() REQUIRES(mutex_) {
                     // Only a buffer callback needs the wrapper; a data callback gets the chunk's
                     // raw pointer and size in Sync.
                     if (bufferCallback_)
                       buffer_ = AudioBuffer::Wrap(settings_.Format, chunk_.data(), chunkBytes_, chunkBytes_);
                   });
}

void AudioPlaybackDeviceEmulation::Sync(Network::ISyncSource*, int64_t, uint32_t) {
  const AudioBufferCallback* bufferCallback = nullptr;
  const AudioPlaybackDataCallback* dataCallback = nullptr;
  const AudioBufferHandle* buffer = nullptr;
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  {
    os::MutexLock lock(mutex_);
    if (!Ticking()) return;
    // With both callbacks set, the buffer callback wins. If neither applies, the tick calls nobody
    // but still counts its frames.
    if (bufferCallback_ && buffer_) {
      // Used size = the chunk again, whatever the last call left.
      buffer_->GetMemory()->AttachExternal(chunk_.data(), chunkBytes_, chunkBytes_);
      // The timestamp is the frame count before this chunk: when 480 frames have been counted, the
      // next chunk is stamped 480.
      buffer_->SetPts(static_cast<int64_t>(frames_.load()));
      bufferCallback = &bufferCallback_;
      buffer = &buffer_;
    } else if (dataCallback_) {
      dataCallback = &dataCallback_;
      data = chunk_.data();
      bytes = chunkBytes_;
    }
  }
  // The callbacks and the buffer change only after Stop has joined this thread.
  if (bufferCallback) (*bufferCallback)(*buffer);
  // The returned byte count is ignored, so a short fill neither drains the device nor slows the
  // frame count.
  if (dataCallback) (*dataCallback)(data, bytes);
  frames_.fetch_add(chunkFrames_.load());
}

}  // namespace media
