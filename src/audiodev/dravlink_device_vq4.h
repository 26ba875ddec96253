#pragma once
// The basic unit model: nothing beyond the control session, always 48000 Hz.

#include "dravlink_device_base.h"

namespace Dravlink {

class DeviceVq4 : public DeviceBase, public IDeviceVq4 {
 public:
  DeviceVq4(Network::INetManager& jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
            cmn::Clock& clock = cmn::SystemClock())
      : DeviceBase(jsonNet, std::move(rtpNet), clock) {}
  ~DeviceVq4() override { Deinit(); }

  int32_t GetType() const override { return DeviceTypeVq4; }
  IDeviceVq4* GetVq4() override { return this; }

 protected:
  void OnConnected() override {}
  void OnDisconnected() override {}
};

}  // namespace Dravlink
