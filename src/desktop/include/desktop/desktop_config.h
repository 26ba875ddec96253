#pragma once
// The desktop client's main configuration: identity, server and own addresses, RTP and audio
// processing settings, SIP numbers, abonent-table geometry, audio logging and dialer options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/stored_value.h"
#include "intercom/core_client_records.h"
#include "intercom/desktop_enums.h"
#include "media/audio_format.h"
#include "media/audio_processor_info.h"

namespace JSON {
class Value;
}

namespace Storage {
template <class R>
class RecordFields;
}

namespace CrvDesktop {

inline constexpr const wchar_t* DesktopConfigTypeId = L"DesktopConfig";

// The core device type the desktop's RTP rules are looked up under.
inline constexpr uint32_t kDesktopDeviceType = static_cast<uint32_t>(CorvaneCommon::DeviceType::Desktop);

inline constexpr uint32_t kJsonPortPlain = 15351;
inline constexpr uint32_t kJsonPortSecure = kJsonPortPlain + 1;

// The JSON port a server link uses by default.
inline uint32_t DefaultJsonPort(bool secure) { return secure ? kJsonPortSecure : kJsonPortPlain; }

// The desktop's own SIP number entry.
struct SipNumberInfo {
  std::wstring Number;
  std::wstring Comment;

  void ToJson(JSON::Value& target) const;
  // Both texts empty when missing or not strings; an element that is no object gives two empty texts.
  bool FromJson(const JSON::Value& source);
  bool operator==(const SipNumberInfo&) const = default;
};

// Abonent-table geometry; slots are numbered row by row (slot = row x Columns + column).
struct AbonentsLayoutInfo {
  uint32_t Columns = 4;
  uint32_t Rows = 3;
  uint32_t CellWidth = 350;   // pixels
  uint32_t CellHeight = 150;  // pixels

  bool operator==(const AbonentsLayoutInfo&) const = default;
};

// The settings the server links are made from; a change of any of them makes the links anew.
struct DesktopNetworkSettings {
  bool ServerSecureTCP = false;
  std::wstring ServerIpAddrA1;
  std::wstring ServerIpAddrA2;
  uint32_t ServerJsonPortA = 0;
  std::wstring ServerIpAddrB1;
  std::wstring ServerIpAddrB2;
  uint32_t ServerJsonPortB = 0;
  bool AutoSelfIpEnabled = false;
  std::wstring DesktopIpAddr1;
  std::wstring DesktopIpAddr2;
  std::wstring DesktopIpMask1;
  std::wstring DesktopIpMask2;
  uint32_t DesktopRtpPort = 0;

  bool operator==(const DesktopNetworkSettings&) const = default;
};

struct DesktopConfig {
  std::wstring ClientUniq;
  std::wstring ClientName;
  std::wstring AbonentUniq;
  std::wstring AbonentName;
  bool ServerSecureTCP = false;
  std::wstring ServerIpAddrA1;
  std::wstring ServerIpAddrA2;
  uint32_t ServerJsonPortA = 0;
  std::wstring ServerIpAddrB1;
  std::wstring ServerIpAddrB2;
  uint32_t ServerJsonPortB = 0;
  bool AutoSelfIpEnabled = false;
  std::wstring DesktopIpAddr1;
  std::wstring DesktopIpAddr2;
  std::wstring DesktopIpMask1;
  std::wstring DesktopIpMask2;
  uint32_t DesktopRtpPort = 0;
  bool UseOwnRtpQueueParams = false;
  Corvane::Core::RtpQueueParams RtpQueueParams;
  uint32_t RtpAudioDataLength = 10;  // ms
  media::AudioFormat RtpAudioFormat;
  uint32_t RtpSyncProtocolVersion = 1;
  uint32_t RecordQueueSizeMs = 0;
  uint32_t PlaybackQueueSizeMs = 0;
  Media::AudioProcessing::AudioProcessorInfo AudioProcessorInfo;
  Media::AudioProcessing::AudioProcEngine AudioProcEngine = Media::AudioProcessing::AudioProcEngine::None;
  Media::AudioProcessing::AudioProcMode AudioProcMode = Media::AudioProcessing::AudioProcMode::Sync;
  std::wstring MobileDeviceToken;
  std::optional<bool> IsApnsProduction;
  Corvane::Core::DeviceVersion Version;
  AbonentsLayoutInfo AbonentsLayout;
  bool AllowChannelWiseSpeakerGain = false;
  bool AllowChannelWiseMicGain = false;
  bool AllowOffPartner = false;
  bool UseAboCellAsButton = false;
  std::vector<SipNumberInfo> SipNumbers;
  bool EnableAudioLogging = false;
  bool WriteAudioLogsToRootFolder = false;
  std::wstring AudioLogSharePath;
  std::wstring Server1AudioLogPath;
  std::wstring Server2AudioLogPath;
  bool DisableAutoGainControl = true;
  uint32_t FreeChannelInactivityTimeoutSec = 600;
  bool OpenDialerOnStartup = false;
  CorvaneCommon::WindowBehavior DialerWindowBehavior = CorvaneCommon::WindowBehavior::Ordinary;

  // Every stored field once: key, member, defaults, equality, what a change restarts, how the
  // settings screen shows it.
  static const Storage::RecordFields<DesktopConfig>& Fields();

  void ResetToDefaults();
  // A brand-new configuration with a new client id, this build's version and the given names.
  void InitNew(const std::wstring& clientName, const std::wstring& abonentName);

  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);

  // Corrects the packet length and receive queue in place; the RTP parameter error bits (0 = fine).
  uint32_t ValidateRtpParams();
  // The audio processor works on the stream's channels: its formats take those of RtpAudioFormat.
  void MatchProcessorChannels();
  // Plain TCP on the TLS port or TLS on the plain port: both ports go back to the protocol's
  // default. True when a port changed.
  bool RepairJsonPorts();

  DesktopNetworkSettings NetworkSettings() const;

  // Version and RtpSyncProtocolVersion take no part.
  bool operator==(const DesktopConfig& other) const;
  bool operator!=(const DesktopConfig& other) const { return !(*this == other); }
};

// True when a field whose change makes the server links anew differs (the DesktopNetworkSettings).
bool IsNetworkConfigChanged(const DesktopConfig& a, const DesktopConfig& b);

}  // namespace CrvDesktop

STORAGE_VALUE_TYPE(CrvDesktop::DesktopConfig, CrvDesktop::DesktopConfigTypeId);
