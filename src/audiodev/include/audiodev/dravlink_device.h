#pragma once
// A network audio unit as its users see it: identity, control session and audio exchange, plus
// the extra interfaces of the unit models.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/err_info.h"

namespace Network {
class INetManager;
class JsonMsg;
class JsonMsgDevInfo;
}  // namespace Network

namespace Dravlink {

enum DeviceState : int32_t { Disconnected = 0, Connected = 1, RtpActive = 2 };
const wchar_t* DeviceStateToString(DeviceState state);

// Model codes.
enum DeviceType : int32_t { DeviceTypeVq262 = 0, DeviceTypeVq415 = 1, DeviceTypeVq4 = 2 };
// Empty for a code outside the table.
std::wstring DeviceTypeToString(int32_t type);
// Exact text; 0 for a text outside the table.
int32_t DeviceTypeFromString(const std::wstring& text);

struct DeviceInfo {
  int32_t Type = 0;
  std::wstring UnitId;
  uint32_t Hardware = 0;
  uint32_t Firmware = 0;
  uint32_t Software = 0;
  uint32_t AudioProtocol = 0;
  uint32_t ControlProtocol = 0;
  uint16_t RtpPort = 0;
  int32_t Inputs = 0;
  int32_t Outputs = 0;
  uint32_t SampleRate = 0;  // Hz

  // Every field from the message; SampleRate 48000 unless the model is 0 (its rate comes later).
  void FromDevInfo(const Network::JsonMsgDevInfo& msg);
  bool operator==(const DeviceInfo&) const = default;
};

struct DeviceInitParams {
  std::wstring RemoteAddress;  // the unit's address
  uint16_t RemotePort = 15001;  // the unit's control port
  std::wstring LocalAddress;    // bound, and where the unit is told to send its RTP
  uint16_t LocalPort = 0;
  // Every received control message, after the device handled it (connection worker thread).
  std::function<void(const std::shared_ptr<Network::JsonMsg>&)> OnMessage;
};

// A buffer list holds one float pointer per audio channel; unit input or output i is the stereo
// pair 2i, 2i+1.
using BufferList = std::vector<float*>;

struct DeviceStartParams {
  int32_t BasePort = 0;  // unit input i arrives at BasePort + 2i + 2
  int32_t RecvWindow = 20;  // packets
  int32_t RecvDelay = 10;   // packets at sync lock
  // Once per tick, after the capture buffers hold the received audio and before the playback
  // buffers are sent (tick thread).
  std::function<void(BufferList& capture, BufferList& playback, uint32_t frames)> ProcessCallback;
  // Once per tick before receiving: supplies the capture buffer pointers (tick thread).
  std::function<void(BufferList& capture, uint32_t frames)> CaptureCallback;
  // false: ProcessCallback supplies the playback pointers on every tick.
  bool OwnPlaybackBuffers = true;
};

class IDeviceVq262;
class IDeviceVq415;
class IDeviceVq4;

// Init, Start, Stop, Deinit and the model operations block for the unit's answers (up to 2000 ms
// each wait) and must not be called from a message callback.
class IDevice {
 public:
  virtual ~IDevice() = default;
  virtual ErrInfo Init(const DeviceInitParams& params) = 0;
  virtual void Deinit() = 0;
  virtual ErrInfo Start(const DeviceStartParams& params) = 0;
  virtual void Stop() = 0;
  virtual int32_t GetType() const = 0;
  virtual DeviceState GetState() const = 0;
  virtual std::wstring GetUnitId() const = 0;
  virtual DeviceInfo GetDeviceInfo() const = 0;
  virtual int32_t GetInputCount() const = 0;
  virtual int32_t GetOutputCount() const = 0;
  virtual uint32_t GetChunkFrames() const = 0;
  virtual uint32_t GetSampleRate() const = 0;
  virtual IDeviceVq262* GetVq262() = 0;
  virtual IDeviceVq415* GetVq415() = 0;
  virtual IDeviceVq4* GetVq4() = 0;
};

enum InputSelect : int32_t { InputSelectAnalog = 0, InputSelectAes = 1 };
enum InputGain : int32_t { InputGainPlus4dBu = 0, InputGainMinus10dBu = 1 };
enum BypassState : int32_t { BypassNotSupported = 0, BypassUnknown = 1, BypassOff = 2, BypassOn = 3 };

// Operations return true on success; a missing ack or reply gives false and keeps the stored values.
class IDeviceVq262 {
 public:
  virtual ~IDeviceVq262() = default;
  virtual bool SetDeviceFreq(uint32_t freq) = 0;
  virtual bool GetInputState(InputSelect& select, InputGain& gain, uint32_t& inputFreq, bool refresh) = 0;
  // A select or gain outside its enumeration is left out of the request.
  virtual bool SetInputState(int32_t select, int32_t gain) = 0;
  virtual bool GetBypass(BypassState& state, bool refresh) = 0;
  // Only units with a bypass relay (control protocol 2 or more); false for the others.
  virtual bool SetBypass(bool on) = 0;
};

struct FmQuality {
  int32_t Rssi = 0;
  int32_t Snr = 0;
  int32_t Multipath = 0;
  int32_t Pilot = 0;
  int32_t Valid = 0;
  bool operator==(const FmQuality&) const = default;
};

struct RdsData {
  std::wstring Psrv;
  std::wstring Text;
  std::wstring Time;
  bool operator==(const RdsData&) const = default;
};

// Lists hold one entry per unit input.
class IDeviceVq415 {
 public:
  virtual ~IDeviceVq415() = default;
  virtual bool GetFmFreq(std::vector<int32_t>& freqs, bool refresh) = 0;
  // Sends the first GetInputCount values; false when fewer are given.
  virtual bool SetFmFreq(const std::vector<int32_t>& freqs) = 0;
  virtual bool GetFmQuality(std::vector<FmQuality>& quality, bool refresh) = 0;
  virtual bool GetRdsData(std::vector<RdsData>& rds, bool refresh) = 0;
};

// The basic model: its presence alone identifies it.
class IDeviceVq4 {
 public:
  virtual ~IDeviceVq4() = default;
};

// The model session of a model code (DeviceType), owned by the caller; null for another code. The
// clock times its waits and must outlive it.
std::unique_ptr<IDevice> CreateDevice(int32_t type, Network::INetManager& jsonNet,
                                      std::shared_ptr<Network::INetManager> rtpNet,
                                      cmn::Clock& clock = cmn::SystemClock());

}  // namespace Dravlink
