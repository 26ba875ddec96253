/*
 * Adds cached FM receiver data to the control session, with one list entry per input. The getters
 * copy a list out, after a new request to the unit if refresh is set. Incoming messages update the
 * lists under stateMutex_, and the lists are empty while no unit is connected.
 */
#pragma once
// The unit model with one FM receiver per input: tuning, reception quality and RDS texts.

#include "dravlink_device_base.h"

namespace Dravlink {

class DeviceVq415 : public DeviceBase, public IDeviceVq415 {
 public:
  // 100.5 MHz, reported for each input until the first accepted frequency reply.
  static constexpr int32_t kDefaultFmFreq = 100500;  // kHz

  DeviceVq415(Network::INetManager& jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
              cmn::Clock& clock = cmn::SystemClock());
  ~DeviceVq415() override;

  int32_t GetType() const override { return DeviceTypeVq415; }
  IDeviceVq415* GetVq415() override { return this; }

  // IDeviceVq415
  bool GetFmFreq(std::vector<int32_t>& freqs, bool refresh) override;
  // Needs at least one frequency per input; further ones are ignored.
  bool SetFmFreq(const std::vector<int32_t>& freqs) override;
  bool GetFmQuality(std::vector<FmQuality>& quality, bool refresh) override;
  bool GetRdsData(std::vector<RdsData>& rds, bool refresh) override;

  ErrInfo SendMsgGetFmFreq(bool waitReply);
  ErrInfo SendMsgGetFmQuality(bool waitReply);
  ErrInfo SendMsgGetRdsData(bool waitReply);

  void OnMsgReceived(Network::IJsonUdpManager* sender, const std::shared_ptr<Network::JsonMsg>& msg,
                     const Network::SockAddr& from) override;

 protected:
  void OnConnected() override;
  void OnDisconnected() override;

 private:
  void OnFmFreq(const Network::JsonMsgFmFreq& msg);
  void OnFmQuality(const Network::JsonMsgFmQuality& msg);
  void OnRdsData(const Network::JsonMsgRdsData& msg);
  // Empties the lists and zeroes the reply ids, so that nothing from one session is carried into
  // the next.
  void Reset() REQUIRES(stateMutex_);

  std::vector<int32_t> freqs_ GUARDED_BY(stateMutex_);
  std::vector<FmQuality> quality_ GUARDED_BY(stateMutex_);
  std::vector<RdsData> rds_ GUARDED_BY(stateMutex_);
  // Message id of the last accepted reply of each kind, which the matching request waits on.
  uint32_t lastFmFreqId_ GUARDED_BY(stateMutex_) = 0;
  uint32_t lastFmQualityId_ GUARDED_BY(stateMutex_) = 0;
  uint32_t lastRdsDataId_ GUARDED_BY(stateMutex_) = 0;
};

}  // namespace Dravlink
