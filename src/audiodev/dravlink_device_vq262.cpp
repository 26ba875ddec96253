/*
 * Adds to the shared session what this model can do: choose the input and its gain, set the device
 * rate and switch a bypass relay. A setter sends its message, waits for the ack and then asks the
 * unit for its state again, so the cached values come from the unit's own replies. Those replies
 * arrive on the connection's worker queue, where OnState and OnBypass store values and message id
 * under stateMutex_; a changed id tells the waiting caller that a fresh reply is there.
 */
#include "dravlink_device_vq262.h"

#include "base/string_format.h"

namespace Dravlink {

DeviceVq262::DeviceVq262(Network::INetManager& jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
                         cmn::Clock& clock)
    : DeviceBase(jsonNet, std::move(rtpNet), clock) {}

// Deinit has to run here, while the model still exists: it calls OnDisconnected, which is pure
// virtual in the base, and it stops the callbacks that write this class's fields.
DeviceVq262::~DeviceVq262() { Deinit(); }

bool DeviceVq262::HasBypassRelay() const {
  os::MutexLock lock(stateMutex_);
  return info_.ControlProtocol >= 2;
}

void DeviceVq262::OnConnected() {
  // Asked before the block below, because HasBypassRelay takes stateMutex_ itself.
  const bool relay = HasBypassRelay();
  {
    os::MutexLock lock(stateMutex_);
    lastBypassId_ = 0;
    bypass_ = relay ? BypassUnknown : BypassNotSupported;
  }
  // An error is dropped unchecked, which logs it; Init still succeeds.
  if (relay) SendMsgGetBypass(true);
}

void DeviceVq262::OnDisconnected() {
  os::MutexLock lock(stateMutex_);
  select_ = InputSelectAnalog;
  inputFreq_ = 48000;
  gain_ = InputGainPlus4dBu;
  bypass_ = BypassNotSupported;
  lastBypassId_ = 0;
  lastStateId_ = 0;
}

ErrInfo DeviceVq262::SendMsgGetBypass(bool waitReply) {
  return RequestReply(std::make_shared<Network::JsonMsgGetBypass>(),
                      [this]() REQUIRES(stateMutex_) { return lastBypassId_; }, L"bypass", waitReply);
}

ErrInfo DeviceVq262::SendMsgGetState(bool waitReply) {
  return RequestReply(std::make_shared<Network::JsonMsgGetState>(),
                      [this]() REQUIRES(stateMutex_) { return lastStateId_; }, L"state", waitReply);
}

// True means that the unit acknowledged the message and then reported its state; the rate now in
// force is the one GetSampleRate returns.
bool DeviceVq262::SetDeviceFreq(uint32_t freq) {
  auto msg = std::make_shared<Network::JsonMsgSetState>();
  msg->device_freq = freq;
  if (!SendMessageToDevice(msg, true).IsOk()) return false;
  return SendMsgGetState(true).IsOk();
}

// Without refresh the last stored values are returned and nothing is sent. On failure the output
// arguments are left untouched.
bool DeviceVq262::GetInputState(InputSelect& select, InputGain& gain, uint32_t& inputFreq, bool refresh) {
  if (refresh && !SendMsgGetState(true).IsOk()) return false;
  os::MutexLock lock(stateMutex_);
  select = select_;
  gain = gain_;
  inputFreq = inputFreq_;
  return true;
}

bool DeviceVq262::SetInputState(int32_t select, int32_t gain) {
  Network::InputState entry;
  // Translates the client's codes to those of the message. A value that matches neither choice is
  // sent as None, for select and gain alike.
  entry.select = select == InputSelectAnalog ? Network::InputSelectAnalog
                 : select == InputSelectAes  ? Network::InputSelectAes
                                             : Network::InputSelectNone;
  entry.gain = gain == InputGainPlus4dBu     ? Network::InputGainPlus4dBu
               : gain == InputGainMinus10dBu ? Network::InputGainMinus10dBu
                                             : Network::InputGainNone;
  auto msg = std::make_shared<Network::JsonMsgSetState>();
  msg->inputs.push_back(entry);
  if (!SendMessageToDevice(msg, true).IsOk()) return false;
  return SendMsgGetState(true).IsOk();
}

bool DeviceVq262::GetBypass(BypassState& state, bool refresh) {
  if (refresh && !SendMsgGetBypass(true).IsOk()) return false;
  os::MutexLock lock(stateMutex_);
  state = bypass_;
  return true;
}

bool DeviceVq262::SetBypass(bool on) {
  // Only a unit whose relay the connect step tracks can switch it.
  if (!HasBypassRelay()) return false;
  auto msg = std::make_shared<Network::JsonMsgSetBypass>();
  msg->bypass = on;
  if (!SendMessageToDevice(msg, true).IsOk()) return false;
  return SendMsgGetBypass(true).IsOk();
}

void DeviceVq262::OnMsgReceived(Network::IJsonUdpManager* sender, const std::shared_ptr<Network::JsonMsg>& msg,
                                const Network::SockAddr& from) {
  // Handled before the base call, which wakes the waiters, so they find the new bypass id already
  // stored. A null message fails the cast and is then dropped by the base.
  if (auto* bypass = dynamic_cast<const Network::JsonMsgBypass*>(msg.get())) OnBypass(*bypass, from);
  DeviceBase::OnMsgReceived(sender, msg, from);
}

void DeviceVq262::OnBypass(const Network::JsonMsgBypass& msg, const Network::SockAddr& from) {
  Log(StringFormat(L"\"bypass\" status from %ls; bypass is %ls", from.ToString().c_str(), msg.bypass ? L"ON" : L"OFF"));
  os::MutexLock lock(stateMutex_);
  bypass_ = msg.bypass ? BypassOn : BypassOff;
  lastBypassId_ = msg.GetMsgId();
}

void DeviceVq262::OnState(const Network::JsonMsgState& msg, const Network::SockAddr& from) {
  // Stores the device rate under its own lock, so it must run before stateMutex_ is taken below.
  DeviceBase::OnState(msg, from);
  std::wstring line;
  {
    os::MutexLock lock(stateMutex_);
    if (msg.inputs.empty()) {
      line = StringFormat(L"\"state\" from %ls DeviceFreq=%u contains empty inputs vector", from.ToString().c_str(),
                          msg.device_freq);
    } else {
      // Only the first entry counts.
      const Network::InputState& first = msg.inputs.front();
      // A frequency of 0 keeps the earlier value, and so does an unknown select or gain. An entry
      // with frequency 0 and AES selected changes only the selection.
      if (first.freq != 0) inputFreq_ = first.freq;
      const wchar_t* selectText = L"*undef*";
      if (first.select == Network::InputSelectAnalog) {
        select_ = InputSelectAnalog;
        selectText = L"Analog";
      } else if (first.select == Network::InputSelectAes) {
        select_ = InputSelectAes;
        selectText = L"Digital(AES)";
      }
      const wchar_t* gainText = L"*undef*";
      if (first.gain == Network::InputGainMinus10dBu) {
        gain_ = InputGainMinus10dBu;
        gainText = L"-10dBu";
      } else if (first.gain == Network::InputGainPlus4dBu) {
        gain_ = InputGainPlus4dBu;
        gainText = L"+4dBu";
      }
      // Stored under the same lock as the values, so a caller that sees the new id also sees the
      // values that came with it.
      lastStateId_ = msg.GetMsgId();
      line = StringFormat(L"\"state\" from %ls Device.Freq=%u Input.Freq=%u Input.Select=%ls Analog.Gain=%ls",
                          from.ToString().c_str(), msg.device_freq, first.freq, selectText, gainText);
    }
  }
  // Written after the lock is released, so a slow log does not hold up threads that need the
  // state.
  Log(line);
}

}  // namespace Dravlink
