/*
 * Plain value types whose member initialisers are the defaults, so a default-made object is
 * already a complete record. Each stored type converts itself to and from JSON. Where a type has a
 * Fields() table it holds flat, named members, while AbonentsLocalData has none because its
 * content is a map of any size. The macros at the end tie each stored type to its type id.
 */
#pragma once
// The desktop client's stored records besides its configuration: server connection state, audio
// debugging switches, user preferences, per-connection local data, window geometry, mute switches
// and the client's device identity.

#include <cstdint>
#include <map>
#include <string>

#include "audiodev/audio_device_ref.h"
#include "core/stored_value.h"
#include "intercom/desktop_enums.h"
#include "intercom/rtp_enums.h"
#include "json/value.h"
#include "media/audio_codec_type.h"
#include "media/library_init.h"
#include "rtp/rtp_io_sync_params.h"

namespace Storage {
// A declaration is enough here because Fields() only returns a reference; code that walks the
// fields needs the full template.
template <class R>
class RecordFields;
}

namespace CrvDesktop {

inline constexpr const wchar_t* DesktopConnectionStateTypeId = L"DesktopConnectionState";
inline constexpr const wchar_t* DesktopDebugDataTypeId = L"DesktopDebugData";
inline constexpr const wchar_t* UserPreferencesTypeId = L"UserPreferences";
inline constexpr const wchar_t* AbonentsLocalDataTypeId = L"AbonentsLocalData";
inline constexpr const wchar_t* AppWindowPropertiesTypeId = L"AppWindowProperties";
inline constexpr const wchar_t* AudioConfigTypeId = L"AudioConfig";
// The id differs from the struct's name, so search for both when tracing this record.
inline constexpr const wchar_t* DeviceStateTypeId = L"DesktopDeviceState";

// The synchronisation the desktop's RTP stream uses unless the server sets another.
Corvane::Core::RtpIoSyncParams DesktopDefaultRtpIoSyncParams();

struct DesktopConnectionState {
  bool ConnectedToServer = false;
  // The default 0 also means server A, so this value says nothing unless ConnectedToServer is
  // true.
  int32_t ActiveServer = 0;  // server role: A 0, B 1
  std::wstring ActiveServerIpAddr1;
  std::wstring ActiveServerIpAddr2;
  uint32_t ActiveServerRtpPort = 0;
  std::wstring ClientIpAddr1;
  std::wstring ClientIpAddr2;
  uint32_t ClientRtpPort = 0;
  uint32_t SamplingRate = 0;  // Hz
  // Levels and gains start at 0, unlike the gains of ChannelGainChange, which start at 1.0.
  float OutputGain = 0;
  float InputGain = 0;
  float NominalLevel = 0;
  float OverflowLevel = 0;
  float SilenceAudioThreshold = 0;
  uint32_t SilenceCountThreshold = 0;
  bool Enabled = false;
  bool AbonentEnabled = false;
  CorvaneCommon::StreamingProtocol StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverUdp;
  Corvane::Core::RtpIoSyncParams RtpIoSyncParams = DesktopDefaultRtpIoSyncParams();

  // Assigning a fresh object returns every member to its initialiser, RtpIoSyncParams included, so
  // a member added later needs no extra line here.
  void Reset() { *this = DesktopConnectionState(); }
  static const Storage::RecordFields<DesktopConnectionState>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  // Floats are compared exactly, so the smallest gain difference makes two states unequal.
  bool operator==(const DesktopConnectionState&) const = default;
};

// There is no equality operator, unlike most records here, and the private member rules out brace
// initialisation by field.
struct DesktopDebugData {
  bool LoopBackAudio = false;
  bool LogAudioInput = false;
  bool LogAudioOutput = false;
  std::wstring AudioLogPath;
  media::AudioCodecType AudioLogFormat = media::MP3;

  static const Storage::RecordFields<DesktopDebugData>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);

 private:
  // Codec type names exist only while the media library is up.
  media::impl::LibraryInitTerm _mediaLibrary;
};

struct UserPreferences {
  media::AudioDeviceRef InputAudioDevice{L"Default", media::AudioDeviceType::Capture,
                                         media::AudioDeviceDriverType::Platform};
  media::AudioDeviceRef OutputAudioDevice{L"Default", media::AudioDeviceType::Playback,
                                          media::AudioDeviceDriverType::Platform};
  CorvaneCommon::UiLanguage Language = CorvaneCommon::UiLanguage::en;
  std::wstring AbonentLogin;

  static const Storage::RecordFields<UserPreferences>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const UserPreferences&) const = default;
};

struct AbonentLocalInfo {
  int32_t OrderIdx = 0;
  bool IsFavorite = false;

  // AbonentsLocalData compares its map values through this operator, so its own comparison depends
  // on it.
  bool operator==(const AbonentLocalInfo&) const = default;
};

// Local data of the abonent table by connection id (ordered as UTF-16 code units).
struct AbonentsLocalData {
  // One entry per connection id. The order matters where wchar_t has 32 bits: U+1F600 begins with
  // the unit D83D in UTF-16 and so sorts before U+FF5E, though its code point is larger.
  std::map<std::wstring, AbonentLocalInfo, JSON::KeyLess> Abonents;

  void ToJson(JSON::Value& target) const;
  // False when "AbonentsData" is present but not an array; an element without "LocalInfo" is skipped.
  bool FromJson(const JSON::Value& source);
  bool operator==(const AbonentsLocalData&) const = default;
};

struct AppWindowProperties {
  // Signed, so a position left of or above the screen origin can be kept.
  int32_t X = 100;
  int32_t Y = 100;
  int32_t Width = 1200;
  int32_t Height = 800;
  bool Fullscreen = false;

  static const Storage::RecordFields<AppWindowProperties>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const AppWindowProperties&) const = default;
};

struct AudioConfig {
  bool InputMuted = false;
  bool OutputMuted = false;
  bool LoudOutputEnabled = false;

  static const Storage::RecordFields<AudioConfig>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const AudioConfig&) const = default;
};

// A default-made record has an empty guid, and nothing in the type generates one.
struct DeviceState {
  std::wstring guid;

  static const Storage::RecordFields<DeviceState>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
};

}  // namespace CrvDesktop

// Used at global scope with qualified names. Type and id must stay paired, or a record would be
// registered under another type's id. AbonentLocalInfo has no entry because it is held only inside
// AbonentsLocalData.
STORAGE_VALUE_TYPE(CrvDesktop::DesktopConnectionState, CrvDesktop::DesktopConnectionStateTypeId);
STORAGE_VALUE_TYPE(CrvDesktop::DesktopDebugData, CrvDesktop::DesktopDebugDataTypeId);
STORAGE_VALUE_TYPE(CrvDesktop::UserPreferences, CrvDesktop::UserPreferencesTypeId);
STORAGE_VALUE_TYPE(CrvDesktop::AbonentsLocalData, CrvDesktop::AbonentsLocalDataTypeId);
STORAGE_VALUE_TYPE(CrvDesktop::AppWindowProperties, CrvDesktop::AppWindowPropertiesTypeId);
STORAGE_VALUE_TYPE(CrvDesktop::AudioConfig, CrvDesktop::AudioConfigTypeId);
STORAGE_VALUE_TYPE(CrvDesktop::DeviceState, CrvDesktop::DeviceStateTypeId);
