#pragma once
// The small wave-device layer the platform devices are built on: a backend lists and opens PCM
// streams; a stream takes blocks one at a time and hands them back marked done, in order.
// ALSA is the real backend; tests install an in-process one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiodev/audio_device_ref.h"

namespace media {

// The stream format as the wave layer describes it.
struct WaveFormat {
  uint16_t formatTag = 0;  // kWaveFormatPcm, kWaveFormatFloat, or 0 (no driver opens it)
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;

enum WaveBlockFlags : uint32_t {
  kWaveBlockDone = 1,      // set by the stream when it hands the block back
  kWaveBlockPrepared = 2,  // set by Prepare, cleared by Unprepare
};

// One block of a device's ring. The stream writes bytesRecorded before it sets the done flag, and
// reads bufferLength and the memory only between AddBuffer and setting the done flag.
struct WaveBlock {
  uint8_t* data = nullptr;
  uint32_t bufferLength = 0;
  uint32_t bytesRecorded = 0;
  std::atomic<uint32_t> flags{0};

  bool Has(uint32_t flag) const { return (flags.load(std::memory_order_acquire) & flag) != 0; }
};

// An open stream. Results are 0 or a negative error code whose text the backend gives.
// notify (given to Open) runs on the stream's own thread after each block is handed back; it must
// only wake its owner. No call here waits for the owner.
class IWaveStream {
 public:
  // Closes the stream if Close was not called.
  virtual ~IWaveStream() = default;
  virtual int Prepare(WaveBlock& block) = 0;
  virtual int Unprepare(WaveBlock& block) = 0;
  // Capture: record up to bufferLength bytes into the block. Playback: play its bufferLength bytes
  // (playback begins with the first block).
  virtual int AddBuffer(WaveBlock& block) = 0;
  // Capture only: begin recording into the queued blocks.
  virtual int Start() = 0;
  // Stops; every queued block is handed back done before the call returns.
  virtual int Reset() = 0;
  // After it returns the stream touches no block and calls notify no more.
  virtual int Close() = 0;
};

class IWaveBackend {
 public:
  virtual ~IWaveBackend() = default;
  // Names of one direction's devices as Open takes them, in id order.
  virtual std::vector<std::wstring> ListDevices(AudioDeviceType type) = 0;
  // type is Capture or Playback; name is a listed name or "default". notify may be empty.
  virtual int Open(AudioDeviceType type, const std::wstring& name, const WaveFormat& format,
                   std::function<void()> notify, std::unique_ptr<IWaveStream>& stream) = 0;
  virtual std::wstring ErrorText(int code) = 0;
};

// The process's backend: ALSA unless another was installed. Devices take it at Init.
std::shared_ptr<IWaveBackend> GetWaveBackend();
// An empty pointer returns to ALSA.
void SetWaveBackend(std::shared_ptr<IWaveBackend> backend);
std::shared_ptr<IWaveBackend> CreateAlsaWaveBackend();

}  // namespace media
