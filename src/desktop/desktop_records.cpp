/*
 * Converts the desktop's stored records to and from JSON. Except for the abonent table, a record
 * lists its members in one static table, and its ToJson and FromJson only run that table, so a key
 * has the same name in both directions. Members that are enumerations, devices or nested
 * parameters bring their own writer and reader. Reading goes onto the record as it stands: a plain
 * member keeps its value when its key is missing, one with WhenMissing takes the given fallback.
 * The abonent table is a map, so it is written and read by hand as an array.
 */
#include "desktop/desktop_records.h"

#include "core/record_fields.h"
#include "core/stored_value.h"
#include "intercom/rtp_io_sync_rules.h"

namespace CrvDesktop {

using Storage::Member;

// The fields are plain integers, hence the casts from the enumerators. The connection state's
// reader falls back to this value when the stored parameters are absent or not an object.
Corvane::Core::RtpIoSyncParams DesktopDefaultRtpIoSyncParams() {
  Corvane::Core::RtpIoSyncParams params;
  params.Scheme = static_cast<int32_t>(Corvane::Core::RtpIoSyncScheme::NoSync);
  params.ResamplerType = static_cast<int32_t>(Corvane::Core::RtpIoSyncResamplerType::None);
  return params;
}

// The table is built at the first call and holds member pointers, not values, so one table serves
// all instances.
const Storage::RecordFields<DesktopConnectionState>& DesktopConnectionState::Fields() {
  using S = DesktopConnectionState;
  static const Storage::RecordFields<S> fields{
      Member(L"ConnectedToServer", &S::ConnectedToServer).WhenMissing(false),
      // Server role as "A" or "B"; a missing role keeps the one held.
      Member(L"ActiveServer", &S::ActiveServer)
          .Item([](const int32_t& role, JSON::Value& object,
                   const std::wstring& key) { object[key] = Redundancy::RoleToString(role); },
                [](const JSON::Value& source, const std::wstring& key, int32_t& role) {
                  // Only a missing text keeps the held role. A present text that is not matched
                  // does change it: "b" in lower case turns a held 1 ("B") into 0.
                  if (auto text = source.GetOptionalWString(key)) role = Redundancy::RoleFromString(*text);
                }),
      Member(L"ActiveServerIpAddr1", &S::ActiveServerIpAddr1),
      Member(L"ActiveServerIpAddr2", &S::ActiveServerIpAddr2),
      Member(L"ActiveServerRtpPort", &S::ActiveServerRtpPort),
      Member(L"ClientIpAddr1", &S::ClientIpAddr1),
      Member(L"ClientIpAddr2", &S::ClientIpAddr2),
      Member(L"ClientRtpPort", &S::ClientRtpPort),
      Member(L"SamplingRate", &S::SamplingRate),
      Member(L"OutputGain", &S::OutputGain),
      Member(L"InputGain", &S::InputGain),
      Member(L"NominalLevel", &S::NominalLevel),
      Member(L"OverflowLevel", &S::OverflowLevel),
      Member(L"SilenceAudioThreshold", &S::SilenceAudioThreshold),
      Member(L"SilenceCountThreshold", &S::SilenceCountThreshold),
      Member(L"Enabled", &S::Enabled).WhenMissing(false),
      Member(L"AbonentEnabled", &S::AbonentEnabled).WhenMissing(false),
      Member(L"StreamingProtocol", &S::StreamingProtocol)
          .Item(
              [](const CorvaneCommon::StreamingProtocol& protocol, JSON::Value& object,
                 const std::wstring& key) {
                object[key] = CorvaneCommon::StreamingProtocolToString(protocol);
              },
              [](const JSON::Value& source, const std::wstring& key,
                 CorvaneCommon::StreamingProtocol& protocol) {
                // Here the held value is not kept: a missing name and an unknown one both end as
                // RtpOverUdp. A record on RtpOverTcp that reads "Carrier" therefore moves to
                // RtpOverUdp.
                protocol = CorvaneCommon::StreamingProtocolFromString(source.GetOptionalWString(key))
                               .value_or(CorvaneCommon::StreamingProtocol::RtpOverUdp);
              }),
      // Anything but an object reads as the desktop's default synchronisation.
      Member(L"RtpIoSyncParams", &S::RtpIoSyncParams)
          .Item(
              [](const Corvane::Core::RtpIoSyncParams& params, JSON::Value& object, const std::wstring& key) {
                Corvane::Core::RtpIoSyncParamsToJson(params, object[key]);
              },
              [](const JSON::Value& source, const std::wstring& key, Corvane::Core::RtpIoSyncParams& params) {
                const JSON::Value* sync = source.FindItem(key);
                // The pointer is null when the key is missing, so it is tested before the type. An
                // object is read onto the parameters already held; anything else replaces them
                // whole.
                if (sync && sync->GetType() == JSON::ValueType::Object)
                  Corvane::Core::RtpIoSyncParamsFromJson(params, *sync);
                else
                  params = DesktopDefaultRtpIoSyncParams();
              }),
  };
  return fields;
}

void DesktopConnectionState::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

// The result is true whatever the source holds; missing keys are settled member by member in the
// table, so a caller cannot learn of them from here.
bool DesktopConnectionState::FromJson(const JSON::Value& source) {
  Fields().Read(source, *this);
  return true;
}

// Reading an empty object resets only part of this record: the three switches stay as they were,
// the path is emptied and the format becomes MP3.
const Storage::RecordFields<DesktopDebugData>& DesktopDebugData::Fields() {
  using D = DesktopDebugData;
  static const Storage::RecordFields<D> fields{
      Member(L"LoopBackAudio", &D::LoopBackAudio),
      Member(L"LogAudioInput", &D::LogAudioInput),
      Member(L"LogAudioOutput", &D::LogAudioOutput),
      Member(L"AudioLogPath", &D::AudioLogPath).WhenMissing(L""),
      Member(L"AudioLogFormat", &D::AudioLogFormat)
          .Item([](const media::AudioCodecType& format, JSON::Value& object,
                   const std::wstring& key) { object[key] = media::AudioCodecTypeToString(format); },
                [](const JSON::Value& source, const std::wstring& key, media::AudioCodecType& format) {
                  // The fallback covers a missing key, not an unknown name: {} gives MP3, while
                  // "WAV" gives AudioCodecUndefined.
                  format = media::AudioCodecTypeFromString(source.GetWStringOr(key, L"MP3"));
                }),
  };
  return fields;
}

void DesktopDebugData::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

bool DesktopDebugData::FromJson(const JSON::Value& source) {
  Fields().Read(source, *this);
  return true;
}

namespace {

// A missing device reads as an empty object: the device reference's own defaults.
void ReadDevice(const JSON::Value& source, const std::wstring& key, media::AudioDeviceRef& device) {
  JSON::Value empty;
  empty.MakeObject();
  const JSON::Value* item = source.FindItem(key);
  // FromJson runs even without the key, so the device held before does not survive. Both devices
  // then come out equal, although a new record starts them with different types, Capture and
  // Playback.
  device.FromJson(item ? *item : empty);
}

void WriteDevice(const media::AudioDeviceRef& device, JSON::Value& object, const std::wstring& key) {
  device.ToJson(object[key]);
}

}  // namespace

const Storage::RecordFields<UserPreferences>& UserPreferences::Fields() {
  using U = UserPreferences;
  static const Storage::RecordFields<U> fields{
      Member(L"InputAudioDevice", &U::InputAudioDevice).Item(WriteDevice, ReadDevice),
      Member(L"OutputAudioDevice", &U::OutputAudioDevice).Item(WriteDevice, ReadDevice),
      Member(L"Language", &U::Language)
          .Item([](const CorvaneCommon::UiLanguage& language, JSON::Value& object,
                   const std::wstring& key) { object[key] = CorvaneCommon::UiLanguageToString(language); },
                [](const JSON::Value& source, const std::wstring& key, CorvaneCommon::UiLanguage& language) {
                  // A missing language and an unknown one both read as en, so "de" read over a
                  // held ru gives en.
                  language = CorvaneCommon::UiLanguageFromString(source.GetOptionalWString(key))
                                 .value_or(CorvaneCommon::UiLanguage::en);
                }),
      Member(L"AbonentLogin", &U::AbonentLogin).WhenMissing(L""),
  };
  return fields;
}

void UserPreferences::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

bool UserPreferences::FromJson(const JSON::Value& source) {
  Fields().Read(source, *this);
  return true;
}

// Each map entry becomes {ConnectionId, LocalInfo: {OrderIdx, IsFavorite}}, in the map's key
// order. An empty map still writes the key, with an empty array.
void AbonentsLocalData::ToJson(JSON::Value& target) const {
  JSON::Value& list = target[L"AbonentsData"];
  list.MakeArray();
  // The array gets its full size first, so that list[i++] below addresses elements that already
  // exist.
  list.ResizeArray(Abonents.size());
  size_t i = 0;
  for (const auto& [id, info] : Abonents) {
    JSON::Value& element = list[i++];
    element[L"ConnectionId"] = id;
    JSON::Value& local = element[L"LocalInfo"];
    local[L"OrderIdx"] = static_cast<int>(info.OrderIdx);
    local[L"IsFavorite"] = info.IsFavorite;
  }
}

// Entries are merged into the held map: ids the list does not name stay. The result is false only
// when the key is present without being an array, and the map is then untouched.
bool AbonentsLocalData::FromJson(const JSON::Value& source) {
  const JSON::Value* list = source.FindItem(L"AbonentsData");
  if (!list) return true;
  if (list->GetType() != JSON::ValueType::Array) return false;
  for (size_t i = 0; i < list->ArraySize(); ++i) {
    const JSON::Value& element = (*list)[i];
    if (element.GetType() != JSON::ValueType::Object) continue;
    const std::wstring id = element.GetWStringOr(L"ConnectionId", std::wstring());
    // A missing id reads as the empty string, so this one test drops both cases.
    if (id.empty()) continue;
    // One broken element is skipped; the rest of the table still loads.
    const JSON::Value* local = element.FindItem(L"LocalInfo");
    if (!local || local->GetType() != JSON::ValueType::Object) continue;
    // Assignment replaces the whole entry, so the later of two equal ids wins with nothing carried
    // over: "b" as {1, true} and then "b" with only OrderIdx 3 ends as {3, false}.
    Abonents[id] =
        AbonentLocalInfo{local->GetInt32Or(L"OrderIdx", 0), local->GetBoolOr(L"IsFavorite", false)};
  }
  return true;
}

// No member has a fallback, so a missing key leaves that part of the held geometry alone.
const Storage::RecordFields<AppWindowProperties>& AppWindowProperties::Fields() {
  using W = AppWindowProperties;
  static const Storage::RecordFields<W> fields{
      Member(L"X", &W::X),
      Member(L"Y", &W::Y),
      Member(L"Width", &W::Width),
      Member(L"Height", &W::Height),
      Member(L"Fullscreen", &W::Fullscreen),
  };
  return fields;
}

void AppWindowProperties::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

bool AppWindowProperties::FromJson(const JSON::Value& source) {
  Fields().Read(source, *this);
  return true;
}

const Storage::RecordFields<AudioConfig>& AudioConfig::Fields() {
  using A = AudioConfig;
  static const Storage::RecordFields<A> fields{
      Member(L"InputMuted", &A::InputMuted),
      Member(L"OutputMuted", &A::OutputMuted),
      Member(L"LoudOutputEnabled", &A::LoudOutputEnabled),
  };
  return fields;
}

void AudioConfig::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

bool AudioConfig::FromJson(const JSON::Value& source) {
  Fields().Read(source, *this);
  return true;
}

// Unlike the window and audio records, a missing key here clears the held value to an empty text.
const Storage::RecordFields<DeviceState>& DeviceState::Fields() {
  static const Storage::RecordFields<DeviceState> fields{
      Member(L"guid", &DeviceState::guid).WhenMissing(L"")};
  return fields;
}

void DeviceState::ToJson(JSON::Value& target) const { Fields().Write(*this, target); }

bool DeviceState::FromJson(const JSON::Value& source) {
  Fields().Read(source, *this);
  return true;
}

}  // namespace CrvDesktop
