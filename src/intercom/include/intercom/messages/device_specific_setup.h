#pragma once
// Settings of "login", "connect" and "setup" that only some kinds of device use. Their keys sit in
// the same object as the core message's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/err_info.h"
#include "intercom/common_records.h"
#include "intercom/sip_records.h"

namespace JSON {
class Value;
}

namespace Network::Corvane {

class DeviceSpecificSetupData {
 public:
  virtual ErrInfo Serialize(JSON::Value& target) const;
  // Fails only for a malformed "board-type-specific".
  virtual ErrInfo Deserialize(const JSON::Value& source);

  std::optional<CorvaneCommon::DectRegistrationMode> RegistrationMode;
  std::optional<bool> UseScreensaver;
  std::optional<uint32_t> ScreensaverOnTimeS;
  std::optional<std::wstring> ScreensaverText;
  std::optional<bool> UseHeadset;
  std::optional<float> HeadsetSpeakerGain;
  std::optional<float> HeadsetMicGain;
  std::optional<float> DeviceSpeakerGain;
  std::optional<float> DeviceMicGain;
  std::optional<std::wstring> BoardInfo;
  std::optional<uint32_t> BoardRevision;
  std::optional<uint32_t> System;                 // a SystemName value as a number
  std::optional<std::wstring> MobileDeviceToken;  // never logged: the log form masks it
  std::optional<bool> ApnsIsProduction;
  std::optional<uint32_t> InfoChannelView;
  std::optional<uint32_t> InfoChannelTopView;
  std::optional<uint64_t> Gpi;
  std::optional<uint64_t> Gpo;
  std::optional<uint64_t> RtpBufferStatPeriod;
  std::optional<uint32_t> AbonentPage;
  std::optional<uint32_t> GpiAmount;
  std::optional<uint32_t> GpoAmount;
  std::optional<uint32_t> CustomSlotsLayoutColumns;
  std::optional<uint32_t> CustomSlotsLayoutRows;
  std::optional<bool> ChanCtrlBlockingMode;
  std::optional<uint32_t> RtpDelayMs;
  std::optional<uint32_t> RtpDelayMaxMs;
  std::optional<std::vector<CorvaneCommon::SipTransportInfo>> SipTransportList;
  std::optional<std::vector<CorvaneCommon::DeviceBoardInfo>> BoardInfoExtended;
  // Read only; never written.
  std::map<int32_t, CorvaneCommon::Vq534MicBoardSpecific> BoardTypeSpecific;

  // Per SIP account.
  std::vector<std::optional<std::wstring>> SipDom;
  std::vector<std::optional<std::wstring>> SipLgn;
  std::vector<std::optional<std::wstring>> SipUsrn;
  std::vector<std::optional<std::wstring>> SipPwd;  // never logged
  std::vector<std::optional<std::vector<std::wstring>>> SipAssistNums;
  std::vector<std::optional<std::vector<std::wstring>>> SipAssistIds;
  std::vector<std::optional<std::vector<std::wstring>>> SipProxyList;
  std::vector<std::optional<bool>> SipAutoJoinEnabled;
  std::vector<std::optional<std::wstring>> SipAbonTransport;

 protected:
  ~DeviceSpecificSetupData() = default;
};

}  // namespace Network::Corvane
