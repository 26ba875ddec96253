#pragma once
// The control messages of the network audio units: one JSON text per datagram over the reliable
// JSON-over-UDP connection. The catalogue keeps its historical "asio driver" name although it has
// nothing to do with the ASIO driver host.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "json_transport/json_msg.h"
#include "net/sock_addr.h"

namespace Network {

// Wire codes of an input state; 0 means the key is absent.
enum InputSelectCode : int32_t { InputSelectNone = 0, InputSelectAes = 1, InputSelectAnalog = 2 };
enum InputGainCode : int32_t { InputGainNone = 0, InputGainMinus10dBu = 1, InputGainPlus4dBu = 2 };

struct InputState {
  int32_t select = InputSelectNone;
  int32_t gain = InputGainNone;
  uint32_t freq = 0;  // Hz; 0: absent
  bool operator==(const InputState&) const = default;
};

// Disabled: says nothing about its input. Enabled with an address: the input's stream goes there.
// Enabled without an address: the input's stream is switched off.
struct InputEndpoint {
  bool enabled = false;
  SockAddr address;
  bool operator==(const InputEndpoint& other) const {
    return enabled == other.enabled && address.IsAddrSet() == other.address.IsAddrSet() &&
           (!address.IsAddrSet() || address == other.address);
  }
};

// A calendar time in eight 16-bit fields.
struct DateTimeFields {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t dayOfWeek = 0;  // 0 = Sunday; not carried on the wire
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
  bool operator==(const DateTimeFields&) const = default;

  static DateTimeFields FromUtc(cmn::Clock::UtcTime time, bool local);
  // YYYY/MM/DD HH:MM:SS.mmm (23 characters).
  std::wstring ToText() const;
  // Takes the fields only when every digit and separator of ToText's layout is in place.
  bool FromText(const std::wstring& text);
};

// Messages without payload.
class JsonMsgDevFind : public JsonMsg {
 public:
  JsonMsgDevFind() : JsonMsg(L"dev_find") {}
};
class JsonMsgGetDevInfo : public JsonMsg {
 public:
  JsonMsgGetDevInfo() : JsonMsg(L"get_dev_info") {}
};
class JsonMsgGetState : public JsonMsg {
 public:
  JsonMsgGetState() : JsonMsg(L"get_state") {}
};
class JsonMsgGetInputs : public JsonMsg {
 public:
  JsonMsgGetInputs() : JsonMsg(L"get_inputs") {}
};
class JsonMsgGetTime : public JsonMsg {
 public:
  JsonMsgGetTime() : JsonMsg(L"get_time") {}
};
class JsonMsgGetBypass : public JsonMsg {
 public:
  JsonMsgGetBypass() : JsonMsg(L"get_bypass") {}
};
class JsonMsgGetFmFreq : public JsonMsg {
 public:
  JsonMsgGetFmFreq() : JsonMsg(L"get_fm_freq") {}
};
class JsonMsgGetFmQuality : public JsonMsg {
 public:
  JsonMsgGetFmQuality() : JsonMsg(L"get_fm_quality") {}
};
class JsonMsgGetRdsData : public JsonMsg {
 public:
  JsonMsgGetRdsData() : JsonMsg(L"get_rds_data") {}
};

class JsonMsgDevInfo : public JsonMsg {
 public:
  // Bounds of a readable "dev_info": a unit's channel counts and its last RTP port.
  static constexpr uint32_t kMaxChannels = 64;

  JsonMsgDevInfo() : JsonMsg(L"dev_info") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  // Every key is mandatory; counts above kMaxChannels, or outputs whose ports (rtp_port + 2i)
  // would be 0 or pass 65535, make the message unreadable.
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::wstring unit_id;
  std::wstring unit_type;
  uint32_t hardware = 1;
  uint32_t firmware = 1;
  uint32_t software = 1;
  uint32_t audio_protocol = 1;
  uint32_t control_protocol = 1;
  uint32_t rtp_port = 0;
  uint32_t inputs = 0;
  uint32_t outputs = 0;
};

// "state" and "set_state".
class JsonMsgStateBase : public JsonMsg {
 public:
  using JsonMsg::JsonMsg;
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  uint32_t device_freq = 0;
  std::vector<InputState> inputs;
};
class JsonMsgState : public JsonMsgStateBase {
 public:
  JsonMsgState() : JsonMsgStateBase(L"state") {}
};
class JsonMsgSetState : public JsonMsgStateBase {
 public:
  JsonMsgSetState() : JsonMsgStateBase(L"set_state") {}
};

class JsonMsgInputs : public JsonMsg {
 public:
  JsonMsgInputs() : JsonMsg(L"inputs") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<SockAddr> inputs;
};

class JsonMsgSetInputs : public JsonMsg {
 public:
  JsonMsgSetInputs() : JsonMsg(L"set_inputs") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<InputEndpoint> inputs;
};

class JsonMsgCurTime : public JsonMsg {
 public:
  // Stamped with the system clock's local and UTC time.
  JsonMsgCurTime();
  explicit JsonMsgCurTime(const cmn::Clock& clock);
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  DateTimeFields td;   // local time
  DateTimeFields utc;  // universal time
};

// "bypass" and "set_bypass".
class JsonMsgBypassBase : public JsonMsg {
 public:
  using JsonMsg::JsonMsg;
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  bool bypass = false;
};
class JsonMsgBypass : public JsonMsgBypassBase {
 public:
  JsonMsgBypass() : JsonMsgBypassBase(L"bypass") {}
};
class JsonMsgSetBypass : public JsonMsgBypassBase {
 public:
  JsonMsgSetBypass() : JsonMsgBypassBase(L"set_bypass") {}
};

// "fm_freq" and "set_fm_freq": one frequency in kHz per receiver.
class JsonMsgFmFreqBase : public JsonMsg {
 public:
  using JsonMsg::JsonMsg;
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<int32_t> freq;
};
class JsonMsgFmFreq : public JsonMsgFmFreqBase {
 public:
  JsonMsgFmFreq() : JsonMsgFmFreqBase(L"fm_freq") {}
};
class JsonMsgSetFmFreq : public JsonMsgFmFreqBase {
 public:
  JsonMsgSetFmFreq() : JsonMsgFmFreqBase(L"set_fm_freq") {}
};

class JsonMsgFmQuality : public JsonMsg {
 public:
  JsonMsgFmQuality() : JsonMsg(L"fm_quality") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<int32_t> rssi;
  std::vector<int32_t> snr;
  std::vector<int32_t> multipath;
  std::vector<int32_t> pilot;
  std::vector<int32_t> valid;
};

class JsonMsgRdsData : public JsonMsg {
 public:
  JsonMsgRdsData() : JsonMsg(L"rds_data") {}
  ErrInfo Serialize(JSON::Value& target) const override;
  ErrInfo Deserialize(const JSON::Value& source) override;

  std::vector<std::wstring> psrv;
  std::vector<std::wstring> text;
  std::vector<std::wstring> time;
};

// Builds the 21 messages by their exact names; null for any other name. Stateless.
class AsioDriverJsonMsgFactory : public IJsonMsgFactory {
 public:
  ~AsioDriverJsonMsgFactory() override;
  std::unique_ptr<JsonMsg> Create(const std::wstring& name) override;

  // The instance every unit connection and discovery use.
  static AsioDriverJsonMsgFactory& Instance();
};

}  // namespace Network
