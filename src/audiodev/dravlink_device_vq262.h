/*
 * Caches what a unit reports about its input, rates and bypass relay, and serves it to callers
 * through IDeviceVq262. The cached fields share stateMutex_, and a getter called without refresh
 * answers from them, while refresh asks the unit first and fails when no usable reply comes.
 * Setters report failure through their bool result.
 */
#pragma once
// The unit model with an analog or AES input, a switchable analog level and, from control
// protocol 2 on, a bypass relay.

#include "dravlink_device_base.h"

namespace Dravlink {

class DeviceVq262 : public DeviceBase, public IDeviceVq262 {
 public:
  DeviceVq262(Network::INetManager& jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
              cmn::Clock& clock = cmn::SystemClock());
  ~DeviceVq262() override;

  int32_t GetType() const override { return DeviceTypeVq262; }
  IDeviceVq262* GetVq262() override { return this; }

  // IDeviceVq262
  bool SetDeviceFreq(uint32_t freq) override;
  bool GetInputState(InputSelect& select, InputGain& gain, uint32_t& inputFreq, bool refresh) override;
  // A gain outside the known values does not fail the call: 7 goes out as InputGainNone beside the
  // chosen input.
  bool SetInputState(int32_t select, int32_t gain) override;
  bool GetBypass(BypassState& state, bool refresh) override;
  bool SetBypass(bool on) override;

  ErrInfo SendMsgGetBypass(bool waitReply);
  ErrInfo SendMsgGetState(bool waitReply);

  void OnMsgReceived(Network::IJsonUdpManager* sender, const std::shared_ptr<Network::JsonMsg>& msg,
                     const Network::SockAddr& from) override;

 protected:
  void OnConnected() override;
  void OnDisconnected() override;
  // An empty inputs list does not satisfy a waiting request, while an entry with undefined values
  // does and leaves the cached input as it was.
  void OnState(const Network::JsonMsgState& msg, const Network::SockAddr& from) override;

 private:
  void OnBypass(const Network::JsonMsgBypass& msg, const Network::SockAddr& from);
  bool HasBypassRelay() const;

  InputSelect select_ GUARDED_BY(stateMutex_) = InputSelectAnalog;
  uint32_t inputFreq_ GUARDED_BY(stateMutex_) = 48000;
  InputGain gain_ GUARDED_BY(stateMutex_) = InputGainPlus4dBu;
  // Stays at this value for a unit without the relay, so GetBypass still succeeds there.
  BypassState bypass_ GUARDED_BY(stateMutex_) = BypassNotSupported;
  uint32_t lastBypassId_ GUARDED_BY(stateMutex_) = 0;
  uint32_t lastStateId_ GUARDED_BY(stateMutex_) = 0;
};

}  // namespace Dravlink
