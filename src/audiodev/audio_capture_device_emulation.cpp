/*
 * Produces a sine tone where a real device would record. Init picks the tone, works out the chunk
 * size and connects the clock; Start goes ahead once a callback is set. Each tick then calls Sync,
 * which generates one chunk under the mutex and delivers it after releasing the mutex.
 */
#include "audio_capture_device_emulation.h"

#include "audiodev/audio_system.h"
#include "media/audio_codec_type.h"

namespace media {

AudioCaptureDeviceEmulation::AudioCaptureDeviceEmulation(IAudioSystemInternal* system, cmn::Clock& clock)
    : AudioDeviceEmulationCore(clock), system_(system) {
  os::MutexLock lock(mutex_);
  settings_.Extra = AudioDeviceInitSettingsEmulation{};
}

AudioCaptureDeviceEmulation::~AudioCaptureDeviceEmulation() { ReleaseCore(); }

void AudioCaptureDeviceEmulation::SetBufferCallback(AudioBufferCallback callback) {
  os::MutexLock lock(mutex_);
  bufferCallback_ = std::move(callback);
}

void AudioCaptureDeviceEmulation::SetDataCallback(AudioCaptureDataCallback callback) {
  os::MutexLock lock(mutex_);
  dataCallback_ = std::move(callback);
}

void AudioCaptureDeviceEmulation::ClearCallbacksLocked() {
  bufferCallback_ = nullptr;
  dataCallback_ = nullptr;
}

ErrInfo AudioCaptureDeviceEmulation::Init(const AudioDeviceInitSettings& settings) {
  ErrInfo result = ERR_INFO_HERE("media::AudioCaptureDeviceEmulation::Init");
  os::MutexLock lock(mutex_);
  if (!CheckInitLocked(result, settings)) return result;
  // A tone given in the settings comes first, then the one in the system's configuration; without
  // a system, a default SinGenInfo is used.
  if (const auto* emulation = settings.As<AudioDeviceInitSettingsEmulation>())
    sinGen_ = emulation->SinGen;
  else
    sinGen_ = system_ ? system_->GetConfig().SinGen : SinGenInfo{};
  // Checked after the choice, so a frequency of 0 is refused whichever source it came from.
  if (sinGen_.Frequency == 0) return result.SetErrorText(L"SinGenInfo.Frequency=0");
  const AudioFormat& format = settings.Format;
  generator_.Init(format.GetSampleFreq(), static_cast<int32_t>(sinGen_.Frequency));
  generator_.SetGainDb(sinGen_.GainDb);
  sampleBits_ = static_cast<uint32_t>(GetSampleTypeInfo(format.GetCodecType()).bitsPerSample);
  // For 16-bit stereo and 480 frames this is 16 / 8 * 2 * 480 = 1920 bytes.
  chunkBytes_ = sampleBits_ / 8 * format.GetNumChans() * settings.ChunkFrames;
  // The settings that are kept name the tone in use, even if the caller's settings had none.
  AudioDeviceInitSettings copy = settings;
  copy.Extra = AudioDeviceInitSettingsEmulation{sinGen_};
  FinishInitLocked(copy);
  // ConnectClock runs without the mutex, which Sync needs on a tick.
  lock.Unlock();
  return ConnectClock();
}

ErrInfo AudioCaptureDeviceEmulation::Start() {
  bool callbackSet;
  {
    // The lock ends with this block, so it is free again before StartCore runs.
    os::MutexLock lock(mutex_);
    callbackSet = bufferCallback_ || dataCallback_;
  }
  return StartCore(ERR_INFO_HERE("media::AudioCaptureDeviceEmulation::Start"), callbackSet,
                   L"Cannot start: data callback not set", [] {});
}

void AudioCaptureDeviceEmulation::GenerateLocked(void* dst) {
  const AudioCodecType type = settings_.Format.GetCodecType();
  generator_.Generate(dst, chunkFrames_.load(), settings_.Format.GetNumChans(), static_cast<int>(sampleBits_),
                      IsFloatAudioCodecType(type), 0xFFFFFFFFu);
}

void AudioCaptureDeviceEmulation::Sync(Network::ISyncSource*, int64_t, uint32_t) {
  const uint32_t chunkFrames = chunkFrames_.load();
  AudioBufferHandle buffer;
  const AudioBufferCallback* bufferCallback = nullptr;
  const AudioCaptureDataCallback* dataCallback = nullptr;
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  {
    os::MutexLock lock(mutex_);
    // A tick that finds the device no longer ticking generates nothing and counts nothing.
    if (!Ticking()) return;
    if (bufferCallback_) {
      buffer = AudioBuffer::CreateWithFrames(settings_.Format, chunkFrames);
      // If the buffer cannot be created, this tick calls nobody, but the frame count still moves
      // on and later time stamps keep pace with the clock.
      if (buffer) {
        // The stamp counts the frames before this chunk: with 480 frames a chunk, the third one is
        // stamped 960.
        buffer->SetPts(static_cast<int64_t>(frames_.load()));
        GenerateLocked(buffer->GetData());
        bufferCallback = &bufferCallback_;
      }
    } else if (dataCallback_) {
      // The same memory serves each tick, so the callback has to copy what it wants to keep.
      chunk_.resize(chunkBytes_);
      GenerateLocked(chunk_.data());
      dataCallback = &dataCallback_;
      data = chunk_.data();
      bytes = chunkBytes_;
    }
  }
  // The callbacks change only after Stop has joined this thread.
  if (bufferCallback) (*bufferCallback)(buffer);
  if (dataCallback) (*dataCallback)(data, bytes);
  frames_.fetch_add(chunkFrames);
}

}  // namespace media
