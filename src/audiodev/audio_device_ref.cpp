/*
 * Converts audio device states, types and driver types to and from their text names, and reads and
 * writes AudioDeviceRef as JSON with those names. Each enum has one table that serves both
 * directions. Writing a value outside its table gives an empty name. Reading an unknown name logs
 * one line and falls back to a default, so a bad name alone does not fail the read.
 */
#include "audiodev/audio_device_ref.h"

#include <map>
#include <memory>

#include "base/process_log.h"
#include "core/record_fields.h"
#include "json/value.h"

namespace media {

namespace {

// Holds each row twice, by value and by name, so both directions are map lookups. Since emplace
// keeps the first entry, a repeated value or name in the rows would be ignored without notice.
template <class E>
struct Vocabulary {
  std::map<E, std::wstring> names;
  std::map<std::wstring, E> values;
  Vocabulary(std::initializer_list<std::pair<E, const wchar_t*>> rows) {
    for (const auto& [value, name] : rows) {
      names.emplace(value, name);
      values.emplace(name, value);
    }
  }
  // An empty result is the only sign of a value that has no row; nothing is logged here.
  std::wstring ToString(E value) const {
    auto it = names.find(value);
    return it == names.end() ? std::wstring() : it->second;
  }
};

// The function-local static is built on the first call, so code that runs during static
// initialization can also use the table.
const Vocabulary<AudioDeviceState>& States() {
  static const Vocabulary<AudioDeviceState> table{{AudioDeviceState::Created, L"Created"},
                                                  {AudioDeviceState::Initialized, L"Initialized"},
                                                  {AudioDeviceState::Started, L"Started"},
                                                  {AudioDeviceState::Draining, L"Draining"},
                                                  {AudioDeviceState::Recovery, L"Recovery"}};
  return table;
}
// Undefined has a row of its own, so the text "Undefined" reads back without a log line, unlike a
// missing or misspelled type.
const Vocabulary<AudioDeviceType>& Types() {
  static const Vocabulary<AudioDeviceType> table{{AudioDeviceType::Undefined, L"Undefined"},
                                                 {AudioDeviceType::Capture, L"Capture"},
                                                 {AudioDeviceType::Playback, L"Playback"}};
  return table;
}
const Vocabulary<AudioDeviceDriverType>& DriverTypes() {
  static const Vocabulary<AudioDeviceDriverType> table{
      {AudioDeviceDriverType::Platform, L"Platform"},     {AudioDeviceDriverType::ASIO, L"ASIO"},
      {AudioDeviceDriverType::Dravlink, L"Dravlink"},     {AudioDeviceDriverType::Router, L"Router"},
      {AudioDeviceDriverType::NullDevice, L"NullDevice"}, {AudioDeviceDriverType::Emulation, L"Emulation"},
      {AudioDeviceDriverType::Internet, L"Internet"}};
  return table;
}
// Built before main, so lookups never race the construction.
const bool g_built = (States(), Types(), DriverTypes(), true);

// Without a process log the text is dropped. The local shared_ptr keeps the log alive during the
// write even if another one is installed meanwhile.
void LogAlways(const std::wstring& text) {
  if (std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog()) log->WriteAlways(text);
}

// The match is exact, including case: "capture" is not "Capture", so with the default Undefined it
// logs "Set def value Undefined" and returns Undefined. The argument what only completes the log
// text.
template <class E>
E FromName(const Vocabulary<E>& table, const std::wstring& name, E def, const wchar_t* what) {
  auto it = table.values.find(name);
  if (it != table.values.end()) return it->second;
  LogAlways(std::wstring(L"ERROR: Can't read JSON audio ") + what + L". Set def value " +
            table.ToString(def));
  return def;
}

}  // namespace

std::wstring AudioDeviceStateToString(AudioDeviceState state) { return States().ToString(state); }
std::wstring AudioDeviceTypeToString(AudioDeviceType type) { return Types().ToString(type); }
std::wstring AudioDriverTypeToString(AudioDeviceDriverType type) { return DriverTypes().ToString(type); }

AudioDeviceState AudioDeviceStateFromString(const std::wstring& name) {
  return FromName(States(), name, AudioDeviceState::Created, L"device state");
}
AudioDeviceType AudioDeviceTypeFromString(const std::wstring& name) {
  return FromName(Types(), name, AudioDeviceType::Undefined, L"device type");
}
// The caller picks the fallback, because driver types have no fixed default at this level; the
// JSON reader passes Platform.
AudioDeviceDriverType AudioDriverTypeFromString(const std::wstring& name, AudioDeviceDriverType def) {
  return FromName(DriverTypes(), name, def, L"driver type");
}

namespace {

// A missing or non-text name reads as the empty name, which is outside the tables.
const Storage::RecordFields<AudioDeviceRef>& RefFields() {
  using R = AudioDeviceRef;
  // One field table drives both ToJson and FromJson, so a field added here is written and read
  // under the same key.
  static const Storage::RecordFields<R> fields{
      Storage::OrEmpty(L"Name", &R::Name),
      Storage::Member(L"Type", &R::Type)
          .Item(Storage::NamedBy<AudioDeviceType>(AudioDeviceTypeToString, AudioDeviceTypeFromString)),
      Storage::Member(L"DriverType", &R::DriverType)
          .Item(Storage::NamedBy<AudioDeviceDriverType>(AudioDriverTypeToString,
                                                        [](const std::wstring& name) {
                                                          // NamedBy is given a converter that takes the name
                                                          // alone, so the lambda binds the second argument,
                                                          // the fallback Platform.
                                                          return AudioDriverTypeFromString(
                                                              name, AudioDeviceDriverType::Platform);
                                                        })),
  };
  return fields;
}

}  // namespace

void AudioDeviceRef::ToJson(JSON::Value& json) const { RefFields().Write(*this, json); }
bool AudioDeviceRef::FromJson(const JSON::Value& json) { return RefFields().Read(json, *this); }

}  // namespace media
